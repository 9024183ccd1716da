// The kit's controls: buttons, lists, combo boxes, fields, prompts, groups,
// scroll bars, multi-line texts, icons and progress bars.
//
// Every control is an Object placed in cells (or mini-cells, see object.h).
// Input reaches a control as the events of event.h: a click presses a button
// or chooses a list item, `ev::type` fills a field, Enter in a field calls
// its Enter function. Program code runs from the kit loop, never from inside
// the toolkit.
#pragma once

#include <functional>
#include <string>

#include "gui/kit/bitmap.h"
#include "gui/kit/object.h"

namespace kit {

// What a button does when pressed.
enum class ButtonKind {
  push,    // sends its value (when it has one)
  check,   // a check box: the checked state flips, then the user function runs
  toggle,  // pressed in / released: the checked state flips, then it sends its value
  item,    // an item of a list or combo box: becomes the current item, then the user function runs
};

// A button. Pressing it (a click, or Enter when it is its window's default
// button) runs, in this order: the state change of its kind, the choice of
// the item in its list, the user function, and when it has a value the
// value event: first to the button's own handler (so a derived button can
// act on its own value), whose default puts the event into the queue for the
// button's window. A button that ends its dialog makes the dialog's modal
// loop return its value.
//
//   auto* yes = new kit::Button(10, 6, 10, "YES");
//   yes->set_value(kit::ev::yes);
//   yes->set_ends_dialog(true);
//   yes->set_default(true);        // Enter presses it
class Button : public Object {
 public:
  // One cell high unless a height is given; the width is in the object's units.
  Button(int left, int top, int width, const std::string& caption,
         ButtonKind kind = ButtonKind::push, bool minicells = false, int height = 1);
  const char* class_name() const override { return "Button"; }
  int handle_event(const Event& event) override;

  ButtonKind kind() const { return kind_; }
  void set_kind(ButtonKind k) { kind_ = k; changed(); }

  // The value sent when pressed; a button without value sends nothing.
  bool has_value() const { return has_value_; }
  int value() const { return value_; }
  void set_value(int v) { value_ = v; has_value_ = true; }
  void clear_value() { has_value_ = false; }

  bool ends_dialog() const { return ends_; }
  void set_ends_dialog(bool e) { ends_ = e; }

  // The default button of a window is pressed by Enter.
  bool is_default() const { return default_; }
  void set_default(bool d) { default_ = d; changed(); }

  // Items show an icon (not owned; the icon's owner keeps it alive) and a
  // number telling what kind of item it is (free for the program, shown by
  // dumps). The item's indentation is its left edge in cells.
  const Bitmap* icon() const { return icon_; }
  int icon_type() const { return icon_type_; }
  void set_icon(const Bitmap* icon, int type) { icon_ = icon; icon_type_ = type; changed(); }
  int indent() const { return region().left / 10; }

  // Checked state for check boxes, pressed in for toggles.
  bool checked() const { return has(state::checked); }
  void set_checked(bool c) { set_state(state::checked, c); }

  // Presses the button as the user would.
  int press(const Event& cause);

 private:
  ButtonKind kind_;
  bool has_value_ = false;
  int value_ = 0;
  bool ends_ = false;
  bool default_ = false;
  const Bitmap* icon_ = nullptr;
  int icon_type_ = 0;
};

// Order of two items of a sorted list: negative, 0 or positive.
using Compare = std::function<int(const Object& a, const Object& b)>;

// A vertical list of items (buttons of kind item, or any objects). With a
// compare function the items are kept sorted; equal items keep the order
// in which they were added. One item at most is current (and selected).
// A scroll bar is attached as a support object.
class List : public Object {
 public:
  List(int left, int top, int width, int height, Compare compare = nullptr, bool minicells = false);
  const char* class_name() const override { return "List"; }

  void set_compare(Compare c) { compare_ = std::move(c); }
  // Inserts in sorted order (after its equals), or appends without compare.
  void add(Object* item) override;

  Object* current_item() const { return current_; }
  // Makes the item current and selected (none: no current item).
  void set_current(Object* item);
  void child_chosen(Object* child) override;
  // Deletes every item.
  void clear();

 protected:
  void child_removed(Object* child) override;

 private:
  Compare compare_;
  Object* current_ = nullptr;
};

// A field with a drop-down list of items. Its text is the chosen item's
// text, or what was typed into it. Choosing an item (a click on it) makes it
// current, copies its text and runs the item's own handling.
class ComboBox : public Object {
 public:
  // height: the number of rows of the dropped list, in the object's units.
  ComboBox(int left, int top, int width, int height, bool minicells = false);
  const char* class_name() const override { return "ComboBox"; }
  int handle_event(const Event& event) override;

  Object* current_item() const { return current_; }
  void set_current(Object* item);
  void child_chosen(Object* child) override;
  // Deletes every item.
  void clear();

 protected:
  void child_removed(Object* child) override;

 private:
  Object* current_ = nullptr;
};

// A one-line text field. Typed text longer than the limit is cut to it.
// Enter in the field calls its Enter function (else Enter presses the
// window's default button).
class StringField : public Object {
 public:
  // limit: the most characters the field takes; 0 for no limit.
  StringField(int left, int top, int width, const std::string& text = "", int limit = 0,
              bool minicells = false);
  const char* class_name() const override { return "StringField"; }
  int handle_event(const Event& event) override;
  void set_text(const std::string& t) override;

  int limit() const { return limit_; }
  void set_enter_function(UserFunction f) { enter_ = std::move(f); }
  bool has_enter_function() const { return static_cast<bool>(enter_); }
  // Runs the Enter function; the event's code when there is none.
  int entered(const Event& cause);

 private:
  int limit_;
  UserFunction enter_;
};

// A caption that labels other objects; takes no input.
class Prompt : public Object {
 public:
  Prompt(int left, int top, int width, const std::string& caption, bool minicells = false);
  const char* class_name() const override { return "Prompt"; }
};

// A framed group of objects, with an optional title.
class Group : public Object {
 public:
  Group(int left, int top, int width, int height, const std::string& title = "",
        bool minicells = false);
  const char* class_name() const override { return "Group"; }
};

// A scroll bar; lists scroll themselves, so it only marks that the list
// scrolls.
class ScrollBar : public Object {
 public:
  explicit ScrollBar(bool vertical = true);
  const char* class_name() const override { return "ScrollBar"; }
  bool vertical() const { return vertical_; }

 private:
  bool vertical_;
};

// A multi-line text, shown wrapped at its width.
class TextBox : public Object {
 public:
  TextBox(int left, int top, int width, int height, const std::string& text,
          bool read_only = true, bool minicells = false);
  const char* class_name() const override { return "TextBox"; }
  bool read_only() const { return read_only_; }

 private:
  bool read_only_;
};

// The kit's standard images.
enum class Image { none = 0, information = 1, warning = 2, error = 3, question = 4 };

// A picture: one of the standard images or a bitmap (not owned).
class Icon : public Object {
 public:
  Icon(int left, int top, Image image);
  Icon(int left, int top, const Bitmap* bitmap);
  const char* class_name() const override { return "Icon"; }
  Image image() const { return image_; }
  const Bitmap* bitmap() const { return bitmap_; }

 private:
  Image image_ = Image::none;
  const Bitmap* bitmap_ = nullptr;
};

// A bar showing how far a value stands between a minimum and a maximum.
class ProgressBar : public Object {
 public:
  ProgressBar(int left, int top, int width, int height, int minimum, int maximum, int value);
  const char* class_name() const override { return "ProgressBar"; }
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int value() const { return value_; }
  // Kept within minimum and maximum.
  void set_value(int v);

 private:
  int min_, max_, value_;
};

}  // namespace kit
