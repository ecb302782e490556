/*
 * Asks the X server two questions over a connection opened and closed within one call. A missing
 * reply counts as true, and the traits also stay true for a driver other than x11, a failed
 * connection or a build without RIPPLE_HAVE_XCB.
 */
#include "machine/desktop/display_check.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#ifdef RIPPLE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace desktop {

#ifdef RIPPLE_HAVE_XCB
namespace {

bool offers_direct_rendering(xcb_connection_t* connection) {
    const char* const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int i = 0; i < 3; i++) // all asked at once: one round trip
        cookies[i] = xcb_query_extension(
            connection, static_cast<uint16_t>(std::strlen(extensions[i])), extensions[i]);
    bool found = false;
    // The loop goes on after a match because xcb holds each reply until it is fetched, and the
    // caller must free it.
    for (const xcb_query_extension_cookie_t& cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        if (!reply || reply->present)
            found = true; // an unanswered question counts as a yes
        std::free(reply);
    }
    return found;
}

// A window manager following EWMH names its check window on the root window.
bool window_manager_announced(xcb_connection_t* connection) {
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    // The 1 is only_if_exists: the server looks the name up without creating it. The length leaves
    // out the terminating zero.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return true;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false; // the name was never made: nobody set it
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property)
        return true;
    // An unset property still gets a reply, with type 0 and no value, which gives false here.
    const bool set = property->type == XCB_ATOM_WINDOW && property->value_len == 1;
    std::free(property);
    return set;
}

} // namespace
#endif

DisplayTraits display_traits() {
    DisplayTraits traits;
#ifdef RIPPLE_HAVE_XCB
    // Null until SDL's video subsystem is initialised; a call before that gets the defaults.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return traits;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) {
        traits.may_have_gpu = offers_direct_rendering(connection);
        traits.has_window_manager = window_manager_announced(connection);
    }
    // xcb returns an object even for a failed connection, and it is released the same way.
    xcb_disconnect(connection);
#endif
    return traits;
}

} // namespace desktop
