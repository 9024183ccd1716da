// The base of every object of the window kit.
//
// An object has a place and a size inside its parent's client area, a number
// id, a few states, a user function, a list of children and a list of support
// objects (the frame parts and helpers of a window: geometry manager, scroll
// bar of a list). Its virtual event handler receives the events addressed to
// it and returns an int that the dispatcher passes on.
//
// Units: objects are placed in character cells. An object created with
// `minicells` gives its place and size in mini-cells, a tenth of a cell each
// way (a group of 540 x 140 mini-cells is 54 x 14 cells). Internally every
// region is kept in tenths of a cell, so both units mix exactly.
//
// Ownership: an object owns its children and support objects and deletes them
// when it is deleted; `remove` hands one back to the caller. Deleting an
// object also drops the queued events that name it, takes it off the timers'
// recipient lists and, for a window, off the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/kit/event.h"

namespace kit {

class Window;

// A region in tenths of a cell.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

// Tenths of a cell for a number of cells.
constexpr int cells(int n) { return n * 10; }

// States an object can be in (bits).
namespace state {
constexpr unsigned current = 1;   // the object that has the focus in its window / the current item of a list
constexpr unsigned selected = 2;  // a selected list item
constexpr unsigned checked = 4;   // a check box that is checked, a toggle button that is pressed in
constexpr unsigned disabled = 8;  // takes no input
}  // namespace state

class Object;
// A user function: called with the object and the event that made the user
// act on it (a click, a double click, Enter in a field). Its result is the
// result of the object's handling.
using UserFunction = std::function<int(Object& object, const Event& event)>;

class Object {
 public:
  // left, top, width, height in cells, or in mini-cells when `minicells`.
  Object(int left, int top, int width, int height, bool minicells = false);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The class name the object reports; derived classes may keep their
  // base's name or give their own.
  virtual const char* class_name() const { return "Object"; }
  // Receives the events addressed to the object. The base hands input to the
  // user function (click, double click) and returns the event's code.
  virtual int handle_event(const Event& event);

  // Place and size, in tenths of a cell, relative to the parent's client area.
  const Rect& region() const { return region_; }
  void set_region(const Rect& r);
  // The region on the screen: offset by the place of every enclosing object
  // (a window's place is its client area's place on the screen).
  Rect screen_region() const;
  bool minicells() const { return minicells_; }

  int number() const { return number_; }
  void set_number(int id) { number_ = id; }

  bool has(unsigned s) const { return (states_ & s) == s; }
  unsigned states() const { return states_; }
  // Switches states on or off; the back-end shows the change.
  void set_state(unsigned s, bool on);

  // The caption of a button, prompt or group, the content of a field.
  const std::string& text() const { return text_; }
  virtual void set_text(const std::string& t);

  void set_user_function(UserFunction f) { user_ = std::move(f); }
  const UserFunction& user_function() const { return user_; }
  // Calls the user function when there is one; else returns the event's code.
  int call_user(const Event& event);

  // Data of the program's own that travels with the object (not owned).
  void* data() const { return data_; }
  void set_data(void* d) { data_ = d; }

  Object* parent() const { return parent_; }
  // The window at the top of the object's parents (the object itself when it
  // is a window without parent); none for a free object.
  Window* window();
  const Window* window() const { return const_cast<Object*>(this)->window(); }
  // True when the object is this one or lies below it.
  bool is_within(const Object* ancestor) const;

  // Children, in the order added (a sorted list keeps them sorted).
  const std::vector<Object*>& children() const { return children_; }
  // Takes ownership and appends (a list may insert in sorted order).
  virtual void add(Object* child);
  // Hands the child back to the caller (not deleted); false when not a child.
  bool remove(Object* child);
  // Deletes every child.
  void clear_children();

  // Support objects (frame parts, geometry manager, scroll bar), owned.
  const std::vector<Object*>& support() const { return support_; }
  void add_support(Object* helper);
  bool remove_support(Object* helper);

  // The first object of the tree (this one, children, support objects) with
  // the number id; none when there is none.
  Object* find(int id);

  // Called by the kit when a child was chosen by the user (a list or combo
  // box makes it its current item).
  virtual void child_chosen(Object* child);

  // Tells the back-end that the object's look changed.
  void changed();

 protected:
  // Called after a child was removed or deleted (lists forget their current item).
  virtual void child_removed(Object* child);
  // The child list itself, for lists that keep their items in order.
  std::vector<Object*>& child_list() { return children_; }
  std::vector<Object*>& support_list() { return support_; }

  std::string text_;

 private:
  void attach(Object* child, std::vector<Object*>& list);

  Rect region_;
  bool minicells_;
  int number_ = 0;
  unsigned states_ = 0;
  UserFunction user_;
  void* data_ = nullptr;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<Object*> support_;
};

// The object as a T when it is one (a dynamic cast), else none.
template <class T> T* as(Object* o) { return dynamic_cast<T*>(o); }
template <class T> const T* as(const Object* o) { return dynamic_cast<const T*>(o); }

}  // namespace kit
