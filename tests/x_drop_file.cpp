// Drops a file on an X window as a file manager does, through the XDND protocol: enter,
// position, drop, then the file's URI handed over as text/uri-list when the window asks.
// Usage: x-drop-file WINDOW_ID (decimal) PATH, on the display in $DISPLAY. Ends with 0 once
// the window says it has finished with the drop, 1 when it does not within five seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// main() sets these before the first call of atom() or send(), which both rely on them.
Display* display = nullptr;
Window source = 0, target = 0;

// False makes the server create a name it does not know yet, so the atom can be used even if no
// other client has interned it.
Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

// Each message carries the source window in l[0], which tells the target whom to answer. Xlib
// takes format 32 data as longs, even where a long has 64 bits. The flush sends the queued event
// at once.
void send(const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x-drop-file WINDOW_ID PATH\n");
        return 2;
    }
    // Text without a leading number gives 0, which the check below refuses along with a literal 0.
    target = std::strtoul(argv[1], nullptr, 10);
    const std::string uri_list = "file://" + std::string(argv[2]) + "\r\n";
    display = XOpenDisplay(nullptr);
    if (!display || target == 0) {
        std::fprintf(stderr, "x-drop-file: no display or no window\n");
        return 2;
    }
    // This window is never mapped. It exists to own the selection and to receive the target's
    // replies.
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom uri_type = atom("text/uri-list");
    // Ownership comes before the first message, so that the target's request for the data reaches
    // this program as a SelectionRequest.
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);

    // The version is the lower of the window's and ours (5).
    long version = 5;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* aware = nullptr;
    // A window without the property still gives Success, but with a count of 0, hence the extra
    // tests. Xlib returns format 32 items as longs, which is why the value is read through a long
    // pointer below.
    if (XGetWindowProperty(display, target, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &aware) != Success ||
        !aware || count == 0) {
        std::fprintf(stderr, "x-drop-file: the window takes no drops\n");
        return 1;
    }
    // A window that announces 3 is spoken to in version 3; one that announces 6 gets 5.
    if (*reinterpret_cast<long*>(aware) < version)
        version = *reinterpret_cast<long*>(aware);
    XFree(aware);

    XWindowAttributes where;
    XGetWindowAttributes(display, target, &where);
    int x = 0, y = 0;
    Window child;
    // The position message needs root coordinates. For a 640 x 400 window whose corner is at
    // 100,50 on the root, the middle comes out as 420,250.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), where.width / 2,
                          where.height / 2, &x, &y, &child);
    // The version sits in the top byte, so 5 becomes 0x05000000. The lowest bit stays clear: there
    // are at most three types, and they are all in this message.
    send("XdndEnter", version << 24, static_cast<long>(uri_type), None, None);
    // Root x goes in the upper 16 bits and y in the lower: 420,250 is sent as 27525370.
    send("XdndPosition", 0, (x << 16) | y, CurrentTime, static_cast<long>(atom("XdndActionCopy")));

    // One limit covers the whole exchange, not each step of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // Xlib may already hold events it has read from the socket, so poll() is used only when
        // none are pending. Its 50 ms limit brings the loop back to check the deadline.
        if (!XPending(display)) {
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The drop is sent once, after the first status message; later ones match no branch and
        // are ignored.
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") &&
            !dropped) {
            // Bit 0 of l[1] is set when the target accepts a drop at this position.
            if (!(event.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "x-drop-file: the window refuses the drop\n");
                return 1;
            }
            send("XdndDrop", 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == atom("XdndFinished")) {
            return 0;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion failed. It stays for any target but
            // text/uri-list, and is replaced only after the data has been stored.
            reply.xselection.property = None;
            if (request.target == uri_type) {
                XChangeProperty(display, request.requestor, request.property, uri_type, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri_list.data()),
                                static_cast<int>(uri_list.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
    std::fprintf(stderr, "x-drop-file: the window did not finish the drop\n");
    return 1;
}
