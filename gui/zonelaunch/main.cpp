// zonelaunch [program [title [workzone]]]: choose a workzone in a window and
// start a program in it.
#include <cstdio>

#include "gui/common/winmode.h"
#include "gui/kit/fltk/fltkkit.h"
#include "gui/zonelaunch/launcher.h"

int main(int argc, char** argv) {
  windowed_library_mode(true);
  kit::Application app(argc, argv, kit::fltk::make_backend());
  if (app.start() != kit::started) {
    std::fputs("zonelaunch: cannot open the display\n", stderr);
    return -1;
  }
  return LauncherMain(app);
}
