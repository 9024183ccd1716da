// Events of the window kit and the queue that holds them.
//
// An event is a logical code with an optional text, the object it is about
// (its source: the button pressed, the list item clicked, the timer that
// ticked) and the object whose handler is to receive it (its target; none
// means the current window). Codes below are the kit's own; programs add
// their own codes (positive numbers, or numbers of their own) freely.
//
//   kit::Event e(DSO_OK);                     // for the current window
//   kit::Event c(kit::ev::close); c.target = chooser;
//   queue.put_front(c);
//   kit::Event m(kit::ev::make_current); m.target = chooser;
//   queue.put_front(m);                       // comes out before c
#pragma once

#include <deque>
#include <string>

namespace kit {

class Object;
class Timer;

namespace ev {
// Codes that the kit's loops and managers act on.
constexpr int none = 0;             // nothing happened (an empty screen with nothing queued)
constexpr int exit = 1000;          // ends every loop: dispatch returns it
constexpr int closed = -3;          // dispatch: the screen is empty; modal loop: closed without an answer
constexpr int close = -11;          // closes the target window (also known by the code -32)
constexpr int close_alias = -32;    // the same close event under its other number
constexpr int off_screen = -20;     // sent to a window when it is taken off the screen
constexpr int make_current = -400;  // makes the target window the current one
constexpr int tick = -3520;         // a timer's tick, sent to each of its recipients
constexpr int timer_on = -3001;     // sent to a timer: start ticking
constexpr int timer_off = -3000;    // sent to a timer: stop ticking

// Answer values of the kit's standard buttons.
constexpr int yes = -2998;
constexpr int no = -2997;
constexpr int ok = -2996;

// Input events. The back-ends put these into the queue; the kit hands them
// to the source object, which reacts as the user expects (a button is
// pressed, a list item chosen, a field filled).
constexpr int click = -4101;   // a single click (mouse or activation) on the source object
constexpr int dclick = -4102;  // a double click on the source object
constexpr int type = -4103;    // the source field now holds the event's text
constexpr int enter = -4104;   // Enter pressed; source = the window's current object, target = the window

// True for the input events above.
bool is_input(int code);
// True for both numbers of the close event.
inline bool is_close(int code) { return code == close || code == close_alias; }
}  // namespace ev

struct Event {
  Event() = default;
  explicit Event(int c) : code(c) {}
  Event(int c, Object* src) : code(c), source(src) {}
  Event(int c, Object* src, std::string t) : code(c), text(std::move(t)), source(src) {}

  int code = ev::none;
  std::string text;
  Object* source = nullptr;
  Object* target = nullptr;  // none: the current window
  int value = 0;             // a number that goes with the code (free for programs)
  Timer* timer = nullptr;    // the timer of a tick put by a back-end
};

// One line describing an event for logs: its code, a name for the kit's own
// codes, its source and target (class, then caption or number id) and its
// text. The same event gives the same line under every back-end.
std::string describe(const Event& event);
// A short name of an object for logs and dumps: class name and caption in
// quotes, or "#id" when it has no caption.
std::string describe(const Object* object);

// Events waiting for delivery, oldest first. Putting at the front makes an
// event the next one out (so two put at the front come out last-put first).
class EventQueue {
 public:
  void put(const Event& event) { q_.push_back(event); }
  void put_front(const Event& event) { q_.push_front(event); }
  // The oldest event, taken out; false when there is none.
  bool get(Event& event);
  bool empty() const { return q_.empty(); }
  std::size_t size() const { return q_.size(); }
  // Drops every event whose source or target is the object.
  void drop(const Object* object);
  // Drops the ticks of a timer.
  void drop(const Timer* timer);
  void clear() { q_.clear(); }
  const std::deque<Event>& events() const { return q_; }

 private:
  std::deque<Event> q_;
};

}  // namespace kit
