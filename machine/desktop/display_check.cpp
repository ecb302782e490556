#include "machine/desktop/gpu_check.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#ifdef RIPPLE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace desktop {

bool display_may_have_gpu() {
#ifdef RIPPLE_HAVE_XCB
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true; // not ours to judge; SDL's own connection decides
    }
    // All three asked at once: one round trip.
    const char* const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int i = 0; i < 3; i++)
        cookies[i] = xcb_query_extension(
            connection, static_cast<uint16_t>(std::strlen(extensions[i])), extensions[i]);
    bool found = false;
    for (const xcb_query_extension_cookie_t& cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        if (!reply || reply->present)
            found = true; // an unanswered question counts as a yes
        std::free(reply);
    }
    xcb_disconnect(connection);
    return found;
#else
    return true;
#endif
}

} // namespace desktop
