/*
 * Turns input events into widget state, user function calls and queued values. A click makes a
 * button or field tell its parent through child_chosen before its own user function runs, so a
 * list or combo box has already updated its current item by then. Current items are plain pointers
 * to children, cleared through child_removed when the child goes away.
 */
#include "gui/kit/widgets.h"

#include <algorithm>

#include "gui/kit/app.h"
#include "gui/kit/window.h"

namespace kit {

// ---- Button ----

Button::Button(int left, int top, int width, const std::string& caption, ButtonKind kind,
               bool minicells, int height)
    : Object(left, top, width, minicells && height == 1 ? 10 : height, minicells), kind_(kind) {
  // Set directly, so the constructor reports no change. A height of 1 given with minicells was
  // taken above as 10, one full cell.
  text_ = caption;
}

// A check or toggle button flips first, so the parent and the user function see the new state. The
// button is still used after the user function returns, so that function must not delete it. If
// the button has a value, the result of sending it replaces the user function's result.
int Button::press(const Event& cause) {
  if (has(state::disabled)) return cause.code;
  if (kind_ == ButtonKind::check || kind_ == ButtonKind::toggle) set_checked(!checked());
  if (Object* p = parent()) p->child_chosen(this);
  int result = call_user(cause);
  if (has_value_) result = handle_event(Event(value_, this));
  return result;
}

int Button::handle_event(const Event& event) {
  if (event.code == ev::click || event.code == ev::dclick) return press(event);
  // Only an event without a target is forwarded. The queued copy carries the window as target, so
  // it is not matched and queued a second time if it comes back here.
  if (has_value_ && event.code == value_ && event.source == this && !event.target) {
    // The value of a press: it travels through the queue to the window.
    Event sent(value_, this);
    sent.target = window();
    put_event(sent);
    return value_;
  }
  return event.code;
}

// ---- List ----

List::List(int left, int top, int width, int height, Compare compare, bool minicells)
    : Object(left, top, width, height, minicells), compare_(std::move(compare)) {}

void List::add(Object* item) {
  Object::add(item);
  // Object::add may refuse the item, and then the last child is not the new one and must not be
  // popped.
  if (!compare_ || item->parent() != this) return;
  // Stable: the new item goes after every item it does not sort before.
  auto& kids = child_list();
  kids.pop_back();
  // The search relies on the other items being in order already. With keys 1, 3, 3, a new 3 goes
  // to the end and a new 2 goes to index 1.
  auto at = std::upper_bound(kids.begin(), kids.end(), item,
                             [this](Object* a, Object* b) { return compare_(*a, *b) < 0; });
  kids.insert(at, item);
}

// Null clears the choice; an item of another parent is ignored.
void List::set_current(Object* item) {
  if (item && item->parent() != this) return;
  if (current_ == item) return;
  if (current_) current_->set_state(state::current | state::selected, false);
  current_ = item;
  if (current_) current_->set_state(state::current | state::selected, true);
  changed();
}

void List::child_chosen(Object* child) { set_current(child); }

void List::clear() {
  // Reset before the items are deleted, so current_ never points at a deleted one.
  current_ = nullptr;
  clear_children();
  changed();
}

void List::child_removed(Object* child) {
  if (current_ == child) current_ = nullptr;
}

// ---- ComboBox ----

ComboBox::ComboBox(int left, int top, int width, int height, bool minicells)
    : Object(left, top, width, height, minicells) {}

int ComboBox::handle_event(const Event& event) {
  if (event.code == ev::type && !has(state::disabled)) {
    // Typing replaces the text but leaves current_ on the item chosen before.
    set_text(event.text);
    return event.code;
  }
  return Object::handle_event(event);
}

void ComboBox::set_current(Object* item) {
  if (item && item->parent() != this) return;
  // Unlike in List, choosing the current item again does not return early: if "Red" was chosen and
  // then typed over, choosing it again puts "Red" back.
  if (current_ && current_ != item) current_->set_state(state::current | state::selected, false);
  current_ = item;
  if (current_) {
    current_->set_state(state::current | state::selected, true);
    set_text(current_->text());
  }
  changed();
}

void ComboBox::child_chosen(Object* child) { set_current(child); }

void ComboBox::clear() {
  current_ = nullptr;
  clear_children();
  changed();
}

void ComboBox::child_removed(Object* child) {
  if (current_ == child) current_ = nullptr;
}

// ---- StringField ----

StringField::StringField(int left, int top, int width, const std::string& text, int limit,
                         bool minicells)
    : Object(left, top, width, minicells ? 10 : 1, minicells), limit_(limit < 0 ? 0 : limit) {
  // Goes through this class's set_text so that the limit also holds for the initial text.
  set_text(text);
}

// The limit counts bytes, and 0 means none: with limit 3, "abcd" is stored as "abc".
void StringField::set_text(const std::string& t) {
  if (limit_ > 0 && t.size() > static_cast<std::size_t>(limit_))
    Object::set_text(t.substr(0, limit_));
  else
    Object::set_text(t);
}

int StringField::handle_event(const Event& event) {
  if (has(state::disabled)) return event.code;
  // Typed text is stored without calling the user function; only clicks reach it.
  if (event.code == ev::type) {
    set_text(event.text);
    return event.code;
  }
  if (event.code == ev::click || event.code == ev::dclick) {
    if (Object* p = parent()) p->child_chosen(this);
    return call_user(event);
  }
  return event.code;
}

int StringField::entered(const Event& cause) {
  if (!enter_) return cause.code;
  // Called through a copy, so the function may replace enter_ while it runs.
  UserFunction f = enter_;
  return f(*this, cause);
}

// ---- the others ----

Prompt::Prompt(int left, int top, int width, const std::string& caption, bool minicells)
    : Object(left, top, width, minicells ? 10 : 1, minicells) {
  text_ = caption;
}

Group::Group(int left, int top, int width, int height, const std::string& title, bool minicells)
    : Object(left, top, width, height, minicells) {
  text_ = title;
}

ScrollBar::ScrollBar(bool vertical) : Object(0, 0, 0, 0), vertical_(vertical) {}

TextBox::TextBox(int left, int top, int width, int height, const std::string& text,
                 bool read_only, bool minicells)
    : Object(left, top, width, height, minicells), read_only_(read_only) {
  text_ = text;
}

Icon::Icon(int left, int top, Image image) : Object(left, top, 4, 2), image_(image) {}

Icon::Icon(int left, int top, const Bitmap* bitmap) : Object(left, top, 4, 2), bitmap_(bitmap) {}

// A maximum below the minimum is raised to it, since std::clamp needs ordered bounds: minimum 10
// and maximum 5 give the range 10 to 10. value_ reads min_ and max_, so they must be declared
// before it.
ProgressBar::ProgressBar(int left, int top, int width, int height, int minimum, int maximum,
                         int value)
    : Object(left, top, width, height),
      min_(minimum),
      max_(maximum < minimum ? minimum : maximum),
      value_(std::clamp(value, min_, max_)) {}

void ProgressBar::set_value(int v) {
  // Clamping before the comparison avoids needless redraws: 120 on a full 0 to 100 bar changes
  // nothing.
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  changed();
}

}  // namespace kit
