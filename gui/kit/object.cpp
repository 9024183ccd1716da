/*
 * Keeps the object tree and its ownership consistent. Linking goes through attach and unlinking
 * through remove, remove_support or the destructor, which keep parent_ and the parent's two lists
 * in step. Setters compare first and call changed only on a real difference, and changed passes it
 * to the back-end. Windows are found by climbing parent_, so the order of unlinking and notifying
 * matters.
 */
#include "gui/kit/object.h"

#include <algorithm>

#include "gui/kit/app.h"
#include "gui/kit/window.h"

namespace kit {

namespace {

// 54 cells become 540, while 540 mini-cells stay 540.
int tenths(int n, bool minicells) { return minicells ? n : cells(n); }

}  // namespace

Object::Object(int left, int top, int width, int height, bool minicells)
    : region_{tenths(left, minicells), tenths(top, minicells), tenths(width, minicells),
              tenths(height, minicells)},
      minicells_(minicells) {}

Object::~Object() {
  // Children and helpers first, each told it has no parent any more so that
  // it does not unhook itself from the lists being emptied here.
  std::vector<Object*> all = children_;
  all.insert(all.end(), support_.begin(), support_.end());
  children_.clear();
  support_.clear();
  for (Object* c : all) {
    c->parent_ = nullptr;
    delete c;
  }
  if (parent_) {
    Object* p = parent_;
    // This comes before parent_ is cleared, because window() climbs through it.
    if (Window* w = window()) w->forget(this);
    std::erase(p->children_, this);
    std::erase(p->support_, this);
    // The derived part of this object is already destroyed here, so an override may compare the
    // pointer but must not use the object as its derived type.
    p->child_removed(this);
    parent_ = nullptr;
  }
  // Objects without a parent get here too, including the children detached above, so each one is
  // dropped from the queue and the back-end.
  if (Application* app = application()) {
    app->event_manager().forget(this);
    app->window_manager().forget(this);
    app->backend().destroyed(*this);
  }
}

int Object::handle_event(const Event& event) {
  if ((event.code == ev::click || event.code == ev::dclick) && !has(state::disabled))
    return call_user(event);
  return event.code;
}

void Object::set_region(const Rect& r) {
  if (r == region_) return;
  region_ = r;
  changed();
}

// Only the place is summed: a button at 30 in a group at 20 in a window at 100 gives 150. The size
// stays as it is.
Rect Object::screen_region() const {
  Rect r = region_;
  for (const Object* p = parent_; p; p = p->parent_) {
    r.left += p->region_.left;
    r.top += p->region_.top;
  }
  return r;
}

void Object::set_state(unsigned s, bool on) {
  unsigned next = on ? (states_ | s) : (states_ & ~s);
  if (next == states_) return;
  states_ = next;
  changed();
}

void Object::set_text(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  changed();
}

int Object::call_user(const Event& event) {
  if (!user_) return event.code;
  UserFunction f = user_;  // the function may replace itself
  return f(*this, event);
}

Window* Object::window() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  // Gives null when the topmost object is not a Window.
  return dynamic_cast<Window*>(o);
}

bool Object::is_within(const Object* ancestor) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void Object::attach(Object* child, std::vector<Object*>& list) {
  // Refuses null, the object itself and any of its ancestors: such a link would close a loop that
  // window() could never climb out of. The refused child keeps its old parent.
  if (!child || child == this || is_within(child)) return;
  if (child->parent_) {
    Object* old = child->parent_;
    // The child may sit in either list of its old parent, so the second is tried when the first
    // fails. Adding a child again to the same parent moves it to the end.
    old->remove(child) || old->remove_support(child);
  }
  child->parent_ = this;
  list.push_back(child);
  changed();
}

void Object::add(Object* child) { attach(child, children_); }

void Object::add_support(Object* helper) { attach(helper, support_); }

bool Object::remove(Object* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  if (Window* w = window()) w->forget(child);
  children_.erase(it);
  child->parent_ = nullptr;
  child_removed(child);
  changed();
  return true;
}

bool Object::remove_support(Object* helper) {
  auto it = std::find(support_.begin(), support_.end(), helper);
  if (it == support_.end()) return false;
  if (Window* w = window()) w->forget(helper);
  support_.erase(it);
  helper->parent_ = nullptr;
  changed();
  return true;
}

void Object::clear_children() {
  // Each delete erases the child from children_, so the loop runs over a copy.
  std::vector<Object*> all = children_;
  for (Object* c : all) delete c;
}

// Searches depth first, children before support objects. Numbers start at 0, so find(0) returns
// this object itself if it was never numbered.
Object* Object::find(int id) {
  if (number_ == id) return this;
  for (Object* c : children_)
    if (Object* f = c->find(id)) return f;
  for (Object* s : support_)
    if (Object* f = s->find(id)) return f;
  return nullptr;
}

void Object::child_chosen(Object*) {}
void Object::child_removed(Object*) {}

// Does nothing while there is no application, so objects can be built and changed before one
// exists.
void Object::changed() {
  if (Application* app = application()) app->backend().changed(*this);
}

}  // namespace kit
