// The application object of the kit, its event manager, window manager,
// timers and the back-end interface that a toolkit (or a test script)
// implements.
//
// A windowed program's main builds one Application with the arguments as
// exec gave them and the back-end it runs on, starts it, and calls the
// program's own main function:
//
//   int main(int argc, char** argv) {
//     kit::Application app(argc, argv, kit::fltk::make_backend());
//     if (app.start() != kit::started) return 1;   // e.g. no display
//     return ProgramMain(app);
//   }
//
// ProgramMain shows its windows and runs the standard loop (or `app.run()`):
//
//   kit::Event e;
//   int code;
//   do { app.event_manager().get(e); code = app.window_manager().dispatch(e); }
//   while (code != kit::ev::exit && code != kit::ev::closed);
//
// Only one Application exists at a time; kit objects reach it through
// kit::application() (and the shortcuts event_manager(), window_manager()).
// Objects can be built and used without one (in unit tests): nothing is
// shown and queued events go nowhere.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/event.h"
#include "gui/kit/object.h"
#include "gui/kit/window.h"

namespace kit {

class Application;
class EventManager;

// Start statuses of Application::start.
constexpr int started = 0;
constexpr int no_display = 1;  // the back-end found no display to open

// A timer: while on, it sends ev::tick to each recipient once per interval.
// ev::timer_on and ev::timer_off sent to it switch it; a timer switched on
// again ticks one full interval later. The event manager owns the timers
// handed to it.
class Timer {
 public:
  explicit Timer(int interval_ms, bool on = true);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // ev::timer_on / ev::timer_off switch the timer; others are ignored.
  // Returns the event's code.
  int handle_event(const Event& event);
  int interval() const { return interval_; }
  bool on() const { return on_; }
  void switch_on(bool on);

  void add_recipient(Object* o);
  void remove_recipient(Object* o);
  const std::vector<Object*>& recipients() const { return recipients_; }

  // One tick: ev::tick (source: none, value: the interval) to every
  // recipient's handler, in the order they were added. Returns the last
  // handler's result.
  int fire();

 private:
  int interval_;
  bool on_;
  std::vector<Object*> recipients_;
};

// What a toolkit (or a test script) provides. The kit tells it what changed;
// it tells the kit what the user did by putting input events into the queue.
class Backend {
 public:
  virtual ~Backend();
  // Opens the display: kit::started, or kit::no_display.
  virtual int open() = 0;
  // Blocks until at least one event was put into the queue. False when no
  // input will ever come again (a script has ended).
  virtual bool wait(EventQueue& queue) = 0;

  // Size of the screen in cells (for centring).
  virtual int screen_width() const { return 80; }
  virtual int screen_height() const { return 25; }

  // Notices: a window was put on the screen, taken off it; an object's look
  // changed; an object is being deleted (no virtual call may be made on it).
  virtual void shown(Window&) {}
  virtual void hidden(Window&) {}
  virtual void changed(Object&) {}
  virtual void destroyed(Object&) {}
  virtual void timer_switched(Timer&) {}
  virtual void wait_cursor(bool) {}
};

// Takes events out of the queue, asking the back-end for input when the
// queue is empty; owns the timers.
class EventManager {
 public:
  explicit EventManager(Application* app) : app_(app) {}
  ~EventManager();

  EventQueue& queue() { return queue_; }
  void put(const Event& e) { queue_.put(e); }
  void put_front(const Event& e) { queue_.put_front(e); }

  // The next event. With an empty queue it waits for input; with nothing on
  // the screen it does not wait and gives ev::none; once the input has ended
  // (a script ran out while the program waited) it gives ev::exit.
  void get(Event& e);
  bool input_ended() const { return ended_; }

  // Takes ownership of the timer.
  void add(Timer* t);
  const std::vector<Timer*>& timers() const { return timers_; }
  // Drops the events that name the object (queued or held by a modal
  // loop) and the object from every timer's recipients.
  void forget(const Object* o);
  // Drops a timer's ticks.
  void forget(const Timer* t);
  // A modal loop registers the events it holds back, so that they are
  // dropped with the objects they name.
  void hold(std::vector<Event>* held) { holds_.push_back(held); }
  void unhold(std::vector<Event>* held) { std::erase(holds_, held); }

 private:
  Application* app_;
  EventQueue queue_;
  std::vector<std::vector<Event>*> holds_;
  std::vector<Timer*> timers_;
  bool ended_ = false;
};

// The windows on the screen, front (current) first.
class WindowManager {
 public:
  explicit WindowManager(Application* app) : app_(app) {}
  ~WindowManager();

  // Puts the window on the screen in front and makes it current; centres it
  // when asked, lays it out. A window already on the screen is made current.
  void add(Window* w);
  // Takes the window off the screen (not deleted) and sends it ev::off_screen.
  // Nothing for a window that is not on the screen.
  void remove(Window* w);
  void make_current(Window* w);
  Window* current() const { return windows_.empty() ? nullptr : windows_.front(); }
  const std::vector<Window*>& windows() const { return windows_; }
  bool on_screen(const Window* w) const;

  // Delivers one event and returns:
  //   ev::exit for the exit event;
  //   ev::closed when the screen is empty afterwards (the last window closed);
  //   otherwise the handler's result (the kit's own codes return themselves).
  // The target is the event's target, else the window of an input event's
  // source, else the current window. ev::make_current and the close event
  // are the window manager's: closing takes the window off the screen and
  // deletes it, unless its owner deletes it or it is a running dialog (whose
  // loop then ends with ev::closed). A tick from a timer (source: the timer)
  // goes to the timer's recipients.
  int dispatch(const Event& e);
  // The object that receives the event under the rule above; none when
  // there is neither a target nor a current window.
  Object* target_of(const Event& e) const;
  // Closes a window as the close event does.
  void close(Window* w);
  // Forgets a window that is being deleted.
  void forget(const Object* w);

 private:
  Application* app_;
  std::vector<Window*> windows_;
};

class Application {
 public:
  Application(int argc, char** argv, std::unique_ptr<Backend> backend);
  Application(std::vector<std::string> args, std::unique_ptr<Backend> backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Opens the back-end: kit::started or kit::no_display.
  int start();
  bool is_started() const { return started_; }

  // Arguments as exec gave them; argument 0 is the program.
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return argv_.data(); }
  const std::vector<std::string>& args() const { return args_; }

  EventManager& event_manager() { return events_; }
  WindowManager& window_manager() { return windows_; }
  Backend& backend() { return *backend_; }
  // Ends the application's windows and timers early (the destructor does it
  // otherwise): windows on the screen that their owner does not delete are
  // deleted.
  void shutdown();

  // The standard loop: get and dispatch until ev::exit or ev::closed;
  // returns that code.
  int run();

  // Every dispatched event is passed to the monitor first (for logs).
  void set_monitor(std::function<void(const Event&)> m) { monitor_ = std::move(m); }
  const std::function<void(const Event&)>& monitor() const { return monitor_; }

 private:
  void set_argv();

  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::unique_ptr<Backend> backend_;
  EventManager events_;
  WindowManager windows_;
  std::function<void(const Event&)> monitor_;
  bool started_ = false;
};

// The application that exists now, or none.
Application* application();
// Its event manager and window manager, none without an application.
EventManager* event_manager();
WindowManager* window_manager();
// Puts an event into the queue (dropped without an application).
void put_event(const Event& e);
void put_event_front(const Event& e);

}  // namespace kit
