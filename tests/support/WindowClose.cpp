/*
 * Sends an X client message that asks a window to close, through a display connection opened and
 * closed on each call.
 */
#include "WindowClose.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool askWindowToClose(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The id is read as a decimal number.
    Window target = std::strtoul(window.c_str(), nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, target, False, NoEventMask, &event);
    // XSync flushes the event before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}
