/*
 * Routes input inside windows, runs modal dialogs and builds message boxes on top of them. A
 * window sends Enter to a field or to its default button, and other input to the event's source
 * object. A pressed button's value event later comes back through the dialog, which records it as
 * the result and lets its loop stop. Error reports by default use the same message box, so they
 * too wait for an answer. The installed error system and the wait cursor's depth are shared by the
 * whole program.
 */
#include "gui/kit/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "gui/kit/app.h"
#include "gui/kit/geometry.h"

namespace kit {

// ---- Window ----

FramePart::FramePart(Kind kind) : Object(0, 0, 0, 0), kind_(kind) {}

Window::Window(int left, int top, int width, int height, const std::string& title, bool minicells)
    : Object(left, top, width, height, minicells) {
  // Set before set_frame, which copies text_ into the title part it creates.
  text_ = title;
  set_frame(Frame{});
}

void Window::set_text(const std::string& t) {
  Object::set_text(t);
  for (Object* s : support())
    if (auto* p = as<FramePart>(s); p && p->kind() == FramePart::Kind::title) p->set_text(t);
}

Frame Window::frame() const {
  // Every flag starts off because Frame's own defaults switch border, system and title on.
  Frame f{false, false, false, false, false};
  for (const Object* s : support()) {
    if (auto* p = as<FramePart>(s)) {
      switch (p->kind()) {
        case FramePart::Kind::border: f.border = true; break;
        case FramePart::Kind::maximize: f.maximize = true; break;
        case FramePart::Kind::minimize: f.minimize = true; break;
        case FramePart::Kind::system: f.system = true; break;
        case FramePart::Kind::title: f.title = true; break;
      }
    }
  }
  return f;
}

void Window::set_frame(const Frame& f) {
  // The parts are gathered first so that nothing is deleted while the support list is being
  // walked.
  std::vector<Object*> old;
  for (Object* s : support())
    if (as<FramePart>(s)) old.push_back(s);
  for (Object* o : old) delete o;
  auto part = [this](bool on, FramePart::Kind k) {
    if (!on) return;
    auto* p = new FramePart(k);
    if (k == FramePart::Kind::title) p->set_text(text_);
    add_support(p);
  };
  part(f.border, FramePart::Kind::border);
  part(f.maximize, FramePart::Kind::maximize);
  part(f.minimize, FramePart::Kind::minimize);
  part(f.system, FramePart::Kind::system);
  part(f.title, FramePart::Kind::title);
  // The frame parts lead the support list.
  std::stable_partition(support_list().begin(), support_list().end(),
                        [](Object* o) { return as<FramePart>(o) != nullptr; });
}

namespace {

// The object that keeps the focus when the user acts on o: a list or combo
// box for its items, else the object itself.
Object* focus_holder(Object* o) {
  if (Object* p = o->parent())
    if (as<List>(p) || as<ComboBox>(p)) return p;
  return o;
}

}  // namespace

// Enter is tried on the event's source, or on the current object when there is no source, and
// counts only for an enabled field of this window that has an Enter function; otherwise the
// enabled default button is pressed. Other input needs an enabled source inside the window. The
// window itself is refused as a source, since forwarding to it would recurse.
int Window::handle_event(const Event& event) {
  if (!ev::is_input(event.code)) return event.code;
  if (event.code == ev::enter) {
    Object* src = event.source ? event.source : current_object_;
    if (auto* field = as<StringField>(src); field && field->is_within(this) &&
                                            field->has_enter_function() &&
                                            !field->has(state::disabled))
      return field->entered(event);
    if (Button* b = default_button(); b && !b->has(state::disabled)) return b->press(event);
    return event.code;
  }
  Object* src = event.source;
  if (!src || src == this || !src->is_within(this)) return event.code;
  if (src->has(state::disabled)) return event.code;
  // The focus moves before the source handles the click, so code run by the click already finds
  // the new current object. A click on a list item focuses the list.
  if (event.code == ev::click || event.code == ev::dclick) set_current_object(focus_holder(src));
  return src->handle_event(event);
}

// Objects outside the window are refused, while null clears the focus. A button can hold the focus
// but is not given state::current here, so the mark is not taken off it either.
void Window::set_current_object(Object* o) {
  if (o && !o->is_within(this)) return;
  if (o == current_object_) return;
  if (current_object_ && !as<Button>(current_object_)) current_object_->set_state(state::current, false);
  current_object_ = o;
  if (o && !as<Button>(o)) o->set_state(state::current, true);
  changed();
}

namespace {

// Searches depth first, the object itself before its children, so the earliest button in tree
// order wins when several are marked default.
Button* find_default(Object* o) {
  if (auto* b = as<Button>(o); b && b->is_default()) return b;
  for (Object* c : o->children())
    if (Button* b = find_default(c)) return b;
  return nullptr;
}

}  // namespace

Button* Window::default_button() { return find_default(this); }

void Window::layout() {
  for (Object* s : support())
    if (auto* gm = as<GeometryManager>(s)) gm->apply(region().width, region().height);
}

void Window::forget(const Object* o) {
  // The pointer is also dropped when the current object lies inside the one going away, as it
  // would otherwise dangle.
  if (current_object_ && (current_object_ == o || current_object_->is_within(o)))
    current_object_ = nullptr;
  for (Object* s : support())
    if (auto* gm = as<GeometryManager>(s)) gm->forget(o);
}

// ---- Dialog ----

int Dialog::handle_event(const Event& event) {
  // Ends the dialog only for an event from a button inside it whose own value equals the code;
  // anything else takes the plain window's path.
  if (!ev::is_input(event.code) && event.source && event.source->is_within(this)) {
    if (auto* b = as<Button>(event.source);
        b && b->ends_dialog() && b->has_value() && b->value() == event.code) {
      end(event.code);
      return event.code;
    }
  }
  return Window::handle_event(event);
}

// Only marks the end: the loop in run leaves once the event in hand has been handled. Without a
// running loop the call has no effect.
void Dialog::end(int result) {
  if (!running_) return;
  ending_ = true;
  result_ = result;
}

int Dialog::run() {
  Application* app = application();
  if (!app || !app->is_started() || running_) return ev::closed;
  WindowManager& wm = app->window_manager();
  EventManager& em = app->event_manager();
  const bool was_on_screen = wm.on_screen(this);
  wm.add(this);
  running_ = true;
  ending_ = false;
  // Stands until end replaces it, so a dialog that is simply taken off the screen yields
  // ev::closed.
  result_ = ev::closed;
  std::vector<Event> held;  // events for other windows, delivered after the loop
  em.hold(&held);
  while (!ending_) {
    Event e;
    em.get(e);
    if (e.code == ev::exit) {
      // Goes back to the front so that an enclosing dialog's loop reads it next and ends too.
      em.put_front(e);
      result_ = ev::closed;
      break;
    }
    if (e.code == ev::none) {
      if (!wm.on_screen(this)) break;
      continue;
    }
    Object* target = wm.target_of(e);
    Window* tw = target ? target->window() : nullptr;
    // Timer events and events without a target window are dispatched even though the dialog is
    // modal. For another window, non-input events are kept for later and input is dropped.
    if (e.timer || !tw || tw == this) {
      wm.dispatch(e);
    } else if (!ev::is_input(e.code)) {
      held.push_back(e);
    } else if (e.source) {
      e.source->changed();  // the toolkit may show the ignored input: show the object as it is
    }
    if (!wm.on_screen(this)) break;  // taken off the screen by a handler
  }
  em.unhold(&held);
  // Walked backwards because each event goes to the front: held A, B, C are put back as C, B, A
  // and read again as A, B, C.
  for (auto it = held.rbegin(); it != held.rend(); ++it) em.put_front(*it);
  running_ = false;
  if (!was_on_screen && wm.on_screen(this)) wm.remove(this);
  return result_;
}

// ---- MessageWindow ----

namespace {

// Gives at least one line: an empty text yields one empty line, and "a\n" yields "a" and an empty
// line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The width in cells, from 26 to 76. The title "Error" with a 40-character line gives the largest
// of 13, 26 and 44, so 44; a 100-character line is held at 76 and wraps in the text box.
int box_width(const std::string& title, const std::vector<std::string>& lines) {
  std::size_t w = std::max<std::size_t>(title.size() + 8, 26);
  for (const std::string& l : lines) w = std::max(w, l.size() + 4);
  return static_cast<int>(std::min<std::size_t>(w, 76));
}

}  // namespace

MessageWindow::MessageWindow(const std::string& title, const std::string& message, Buttons buttons)
    : Dialog(0, 0, box_width(title, lines_of(message)),
             static_cast<int>(lines_of(message).size()) + 4, title),
      message_(message) {
  // The region has ten units to a cell, so this is the width in cells. At w = 26, OK starts at
  // cell 8, or YES at 2 and NO at 14.
  const int w = region().width / 10;
  const int n = static_cast<int>(lines_of(message).size());
  set_centred(true);
  set_frame({.border = true, .system = true});
  // The box is n + 4 rows high: an empty row, n text rows, a gap, the button row and a last empty
  // row. With n = 1 the buttons stand on row 3.
  add(new TextBox(2, 1, w - 4, n, message));
  auto button = [this](int left, int top, const char* caption, int value, bool dflt) {
    auto* b = new Button(left, top, 10, caption);
    b->set_value(value);
    b->set_ends_dialog(true);
    b->set_default(dflt);
    add(b);
    return b;
  };
  if (buttons == Buttons::ok) {
    set_current_object(button((w - 10) / 2, n + 2, "OK", ev::ok, true));
  } else {
    set_current_object(button(w / 2 - 11, n + 2, "YES", ev::yes, true));
    button(w / 2 + 1, n + 2, "NO", ev::no, false);
  }
}

int MessageWindow::show(const std::string& title, const std::string& message, Buttons buttons) {
  Application* app = application();
  if (!app || !app->is_started()) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return ev::closed;
  }
  MessageWindow box(title, message, buttons);
  return box.run();
}

// ---- ErrorSystem ----

namespace {
ErrorSystem* g_errors = nullptr;
}

ErrorSystem::~ErrorSystem() {
  // Clears the pointer only while it still names this object, so destroying a replaced error
  // system leaves its successor installed.
  if (g_errors == this) g_errors = nullptr;
}

int ErrorSystem::report(const std::string& text) { return MessageWindow::show("Error", text); }

int ErrorSystem::reportf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  // The measuring pass uses up ap, so the second pass needs a copy taken beforehand.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string text;
  // When formatting fails or gives nothing, the report still goes out, with an empty text.
  if (n > 0) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return report(text);
}

ErrorSystem* error_system() { return g_errors; }

ErrorSystem* set_error_system(ErrorSystem* e) {
  ErrorSystem* old = g_errors;
  g_errors = e;
  return old;
}

// ---- WaitCursor ----

namespace {
int g_wait_depth = 0;
}

WaitCursor::WaitCursor() {
  // Only the step from 0 to 1 reaches the backend. The depth is counted even without an
  // application, so the destructor's decrement stays matched.
  if (g_wait_depth++ == 0)
    if (Application* app = application()) app->backend().wait_cursor(true);
}

WaitCursor::~WaitCursor() {
  if (--g_wait_depth == 0)
    if (Application* app = application()) app->backend().wait_cursor(false);
}

bool WaitCursor::shown() { return g_wait_depth > 0; }

}  // namespace kit
