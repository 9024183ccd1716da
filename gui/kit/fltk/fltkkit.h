// The FLTK 1.3 back-end of the window kit.
//
// Kit objects map to FLTK widgets (a window to a double-buffered window,
// buttons, lists, combo boxes, fields, prompts, groups, texts, icons and
// progress bars to their FLTK kin); a cell is sized from the dialog font.
// FLTK callbacks only put kit input events into the queue: the program's
// code runs from the kit's loops. Enter presses the default button (or
// calls the Enter function of the focused field); the window's close command
// and Escape give the close event; timers run on FLTK timeouts.
//
// The display named by DISPLAY is opened and checked before FLTK uses it, so
// a machine without display gives kit::no_display from Application::start
// instead of ending the process. FLTK keeps the display it was given for the
// rest of the process: a later back-end of the same process uses it again.
//
//   kit::Application app(argc, argv, kit::fltk::make_backend());
//   if (app.start() != kit::started) { ...; return 1; }
#pragma once

#include <memory>

#include "gui/kit/app.h"

namespace kit::fltk {

std::unique_ptr<kit::Backend> make_backend();

// Pixels of a cell of the back-end that is open now (0 before it is open).
int cell_width();
int cell_height();
// The X window of a kit window on the screen, 0 when it is not shown.
unsigned long window_id(const kit::Window& w);

}  // namespace kit::fltk
