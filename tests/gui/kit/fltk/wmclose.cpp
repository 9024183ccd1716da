// kit_wmclose WINDOW-ID: sends the window the WM_DELETE_WINDOW message of the
// window-manager protocol, as a window manager's close command does. Exit 0
// when sent, 1 when the display or the id is unusable.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_wmclose WINDOW-ID\n");
    return 1;
  }
  char* end = nullptr;
  unsigned long id = std::strtoul(argv[1], &end, 0);
  if (!end || *end || id == 0) return 1;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
