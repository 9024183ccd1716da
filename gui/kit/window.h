// Windows of the kit: the plain window, the modal dialog with its own loop,
// the message window, the shared error system and the wait cursor.
//
// A window that is put on the screen and does not have `owner_deletes` set
// belongs to the window manager: it is deleted when it is closed, or when
// the application ends while it is still on the screen. Make such windows
// with new. Dialogs run modally may live anywhere: closing a
// running dialog only ends its loop.
//
// A window's region is its client area (the frame and title lie outside it),
// in cells. Adding a window to the window manager puts it on the screen;
// its children are placed relative to the client area.
//
//   auto* w = new kit::Window(17, 6, 90, 19, "File Service");
//   w->set_frame({.border = true, .system = true});   // the default frame has a title too
//   w->set_owner_deletes(true);          // survives its close; gets ev::off_screen
//   kit::window_manager()->add(w);
//
//   kit::Dialog d(0, 0, 50, 8, "Question");
//   d.set_centred(true);
//   ... add buttons that end the dialog ...
//   int answer = d.run();                // a button's value, or ev::closed
#pragma once

#include <string>

#include "gui/kit/object.h"
#include "gui/kit/widgets.h"

namespace kit {

// Which frame parts a window shows besides its client area.
struct Frame {
  bool border = true;
  bool system = true;    // the system (close) button
  bool minimize = false;
  bool maximize = false;
  bool title = true;     // the title bar, showing the window's title
};

// One part of a window's frame. A window keeps its frame parts among its
// support objects (border, maximize, minimize, system button, title, in this
// order), so that walks over the support list meet them; Window::set_frame
// makes them.
class FramePart : public Object {
 public:
  enum class Kind { border, maximize, minimize, system, title };
  explicit FramePart(Kind kind);
  const char* class_name() const override { return "FramePart"; }
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class Window : public Object {
 public:
  Window(int left, int top, int width, int height, const std::string& title = "",
         bool minicells = false);
  const char* class_name() const override { return "Window"; }
  // Input events go to their source object; others return their code.
  int handle_event(const Event& event) override;

  const std::string& title() const { return text_; }
  void set_title(const std::string& t) { set_text(t); }
  // The title part shows the window's title.
  void set_text(const std::string& t) override;

  // The frame as its parts stand; set_frame replaces the parts.
  Frame frame() const;
  void set_frame(const Frame& f);

  // Centred on the screen when it is added to the window manager.
  bool centred() const { return centred_; }
  void set_centred(bool c) { centred_ = c; }

  // When set, closing the window takes it off the screen without deleting
  // it: its owner deletes it.
  bool owner_deletes() const { return owner_deletes_; }
  void set_owner_deletes(bool o) { owner_deletes_ = o; }

  // The object that has the focus (gets typing and Enter).
  Object* current_object() const { return current_object_; }
  void set_current_object(Object* o);

  // The first button of the tree marked default, none when there is none.
  Button* default_button();

  // Applies the geometry managers among the support objects.
  void layout();

  // Forgets a descendant that is going away.
  void forget(const Object* o);

 private:
  bool centred_ = false;
  bool owner_deletes_ = false;
  Object* current_object_ = nullptr;
};

// A window with a modal loop of its own. `run` shows the dialog, makes it
// current and delivers events until a button that ends the dialog is pressed
// (its value is the result) or the dialog is closed (ev::closed). While it
// runs, events for other windows wait in the queue and are delivered after
// it; input to other windows is ignored. An exit event ends the loop with
// ev::closed and stays queued for the outer loops. A dialog that was not on
// the screen before `run` is taken off it afterwards.
class Dialog : public Window {
 public:
  using Window::Window;
  const char* class_name() const override { return "Dialog"; }
  int handle_event(const Event& event) override;

  int run();
  bool running() const { return running_; }
  // Ends the running loop with the result.
  void end(int result);

 private:
  bool running_ = false;
  bool ending_ = false;
  int result_ = ev::closed;
};

// A modal box with a title, a text and an OK button (or YES and NO).
class MessageWindow : public Dialog {
 public:
  enum class Buttons { ok, yes_no };
  MessageWindow(const std::string& title, const std::string& message, Buttons buttons = Buttons::ok);
  const char* class_name() const override { return "MessageWindow"; }
  const std::string& message() const { return message_; }

  // Shows a box and waits for the answer: ev::ok, ev::yes, ev::no, or
  // ev::closed. Without an application the text goes to standard error and
  // the result is ev::closed.
  static int show(const std::string& title, const std::string& message,
                  Buttons buttons = Buttons::ok);

 private:
  std::string message_;
};

// Reports errors to the user in a modal error box. One error system may be
// installed as the kit's shared one, which every object reports through.
class ErrorSystem {
 public:
  virtual ~ErrorSystem();
  // Shows the text in a box titled "Error" and waits for it to be
  // acknowledged; returns the box's result.
  virtual int report(const std::string& text);
  // The same with a printf format (formatted whole, never cut).
  int reportf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The shared error system (none at start; not owned).
ErrorSystem* error_system();
// Installs one (or none) and returns the one installed before.
ErrorSystem* set_error_system(ErrorSystem* e);

// Shows the wait cursor while it exists; nested ones keep it up until the
// outermost goes.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  static bool shown();
};

}  // namespace kit
