/*
 * Runs the event loop: Application::run takes one event at a time from EventManager::get and
 * passes it to WindowManager::dispatch until the answer is exit or closed. get empties the queue
 * before it waits in the backend; dispatch fires a timer, raises or closes a window, or calls the
 * target's handler. Timers and put_event reach the queue through g_app, set by the constructors.
 * Events, timers and windows refer to each other by plain pointers, so whatever is deleted must
 * also be forgotten.
 */
#include "gui/kit/app.h"

#include <algorithm>

namespace kit {

namespace {
Application* g_app = nullptr;
}

Application* application() { return g_app; }
EventManager* event_manager() { return g_app ? &g_app->event_manager() : nullptr; }
WindowManager* window_manager() { return g_app ? &g_app->window_manager() : nullptr; }

void put_event(const Event& e) {
  // Events sent while no application exists are dropped.
  if (g_app) g_app->event_manager().put(e);
}

void put_event_front(const Event& e) {
  if (g_app) g_app->event_manager().put_front(e);
}

// ---- Timer ----

Timer::Timer(int interval_ms, bool on) : interval_(interval_ms < 1 ? 1 : interval_ms), on_(on) {}

Timer::~Timer() {
  if (!g_app) return;
  if (on_) {
    // Cleared first, so that the backend is told of a timer that is already off.
    on_ = false;
    g_app->backend().timer_switched(*this);
  }
  g_app->event_manager().forget(this);
}

int Timer::handle_event(const Event& event) {
  if (event.code == ev::timer_on) switch_on(true);
  if (event.code == ev::timer_off) switch_on(false);
  return event.code;
}

void Timer::switch_on(bool on) {
  // Switching on a running timer changes nothing: a queued tick stays and the backend is not told.
  if (on == on_) return;
  on_ = on;
  if (g_app) {
    g_app->event_manager().queue().drop(this);  // a tick already queued is void
    g_app->backend().timer_switched(*this);
  }
}

void Timer::add_recipient(Object* o) {
  if (o && std::find(recipients_.begin(), recipients_.end(), o) == recipients_.end())
    recipients_.push_back(o);
}

void Timer::remove_recipient(Object* o) { std::erase(recipients_, o); }

int Timer::fire() {
  int result = ev::tick;
  std::vector<Object*> now = recipients_;  // a handler may change the list
  for (Object* r : now) {
    // Skips a recipient that an earlier handler removed, whose pointer may be dead; one added
    // meanwhile waits for the next tick.
    if (std::find(recipients_.begin(), recipients_.end(), r) == recipients_.end()) continue;
    Event e(ev::tick);
    e.target = r;
    e.value = interval_;
    result = r->handle_event(e);
  }
  return result;
}

// ---- Backend ----

Backend::~Backend() = default;

// ---- EventManager ----

EventManager::~EventManager() {
  // A timer's destructor can erase it from timers_, so the loop walks a list of its own.
  std::vector<Timer*> all = std::move(timers_);
  timers_.clear();
  for (Timer* t : all) delete t;
}

void EventManager::get(Event& e) {
  while (true) {
    // Queued events go first, even after the backend has ended; exit comes only once the queue is
    // empty.
    if (queue_.get(e)) return;
    if (ended_) {
      e = Event(ev::exit);
      return;
    }
    if (!app_ || !app_->is_started() || app_->window_manager().windows().empty()) {
      e = Event(ev::none);
      return;
    }
    if (!app_->backend().wait(queue_)) ended_ = true;
  }
}

void EventManager::add(Timer* t) {
  if (!t || std::find(timers_.begin(), timers_.end(), t) != timers_.end()) return;
  timers_.push_back(t);
  if (app_) app_->backend().timer_switched(*t);
}

void EventManager::forget(const Object* o) {
  queue_.drop(o);
  for (auto* held : holds_)
    std::erase_if(*held, [o](const Event& e) { return e.source == o || e.target == o; });
  for (Timer* t : timers_) t->remove_recipient(const_cast<Object*>(o));
}

void EventManager::forget(const Timer* t) {
  queue_.drop(t);
  for (auto* held : holds_) std::erase_if(*held, [t](const Event& e) { return e.timer == t; });
  std::erase(timers_, t);
}

// ---- WindowManager ----

WindowManager::~WindowManager() = default;

bool WindowManager::on_screen(const Window* w) const {
  return std::find(windows_.begin(), windows_.end(), w) != windows_.end();
}

void WindowManager::add(Window* w) {
  if (!w) return;
  if (on_screen(w)) {
    make_current(w);
    return;
  }
  if (w->centred() && app_) {
    Rect r = w->region();
    // Half the free space, rounded down to a multiple of 10: 595 free cells give 595 / 20 * 10 =
    // 290. A window wider than the screen starts at 0.
    r.left = std::max(0, cells(app_->backend().screen_width()) - r.width) / 20 * 10;
    r.top = std::max(0, cells(app_->backend().screen_height()) - r.height) / 20 * 10;
    w->set_region(r);
  }
  w->layout();
  windows_.insert(windows_.begin(), w);
  if (app_) app_->backend().shown(*w);
}

void WindowManager::remove(Window* w) {
  if (!on_screen(w)) return;
  // Taken off the list before the off_screen event is sent, so a second remove of w from its
  // handler returns at once.
  std::erase(windows_, w);
  if (app_) app_->backend().hidden(*w);
  Event off(ev::off_screen);
  off.target = w;
  w->handle_event(off);
}

void WindowManager::make_current(Window* w) {
  auto it = std::find(windows_.begin(), windows_.end(), w);
  if (it == windows_.end() || it == windows_.begin()) return;
  windows_.erase(it);
  windows_.insert(windows_.begin(), w);
  if (app_) app_->backend().shown(*w);
}

void WindowManager::forget(const Object* w) {
  // Only addresses are compared, and unlike in remove neither the backend nor the window is told.
  std::erase_if(windows_, [w](const Window* x) { return static_cast<const Object*>(x) == w; });
}

Object* WindowManager::target_of(const Event& e) const {
  if (e.target) return e.target;
  if (ev::is_input(e.code) && e.source) {
    Object* o = e.source;
    while (o->parent()) o = o->parent();
    return o;
  }
  return current();
}

void WindowManager::close(Window* w) {
  if (auto* d = as<Dialog>(w); d && d->running()) {
    d->end(ev::closed);
    return;
  }
  // Asked before remove takes w off the list; a window that was not on screen is not deleted here.
  const bool was_on_screen = on_screen(w);
  remove(w);
  if (was_on_screen && !w->owner_deletes()) delete w;
}

int WindowManager::dispatch(const Event& e) {
  if (app_ && app_->monitor()) app_->monitor()(e);
  if (e.code == ev::exit) return ev::exit;
  int result = e.code;
  if (e.timer) {
    result = e.timer->fire();
  } else if (Object* t = target_of(e)) {
    auto* w = as<Window>(t);
    if (w && on_screen(w) && e.code == ev::make_current) {
      make_current(w);
    } else if (w && on_screen(w) && ev::is_close(e.code)) {
      close(w);
    } else if (!w || on_screen(w) || !ev::is_input(e.code)) {
      // Input to a window off the screen does not get here, while its other events still reach it.
      result = t->handle_event(e);
    }
  }
  // Tested after the handling, so closing the last window ends run whatever the handler answered.
  if (windows_.empty()) return ev::closed;
  return result;
}

// ---- Application ----

Application::Application(int argc, char** argv, std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), events_(this), windows_(this) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
  set_argv();
  g_app = this;
}

Application::Application(std::vector<std::string> args, std::unique_ptr<Backend> backend)
    : args_(std::move(args)), backend_(std::move(backend)), events_(this), windows_(this) {
  set_argv();
  g_app = this;
}

void Application::set_argv() {
  argv_.clear();
  // The pointers lead into the strings of args_, so args_ must be complete by now and must not
  // change later.
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
}

Application::~Application() {
  // Done while g_app is still set, since the timers use it to forget themselves.
  shutdown();
  if (g_app == this) g_app = nullptr;
}

void Application::shutdown() {
  std::vector<Window*> left = windows_.windows();
  for (Window* w : left) {
    if (!windows_.on_screen(w)) continue;  // deleted with an earlier one
    windows_.forget(w);
    if (!w->owner_deletes()) delete w;
  }
  std::vector<Timer*> timers = events_.timers();
  for (Timer* t : timers) delete t;  // each forgets itself
  events_.queue().clear();
}

int Application::start() {
  if (started_) return kit::started;
  int status = backend_ ? backend_->open() : no_display;
  // A failed open leaves started_ false, so start can be tried again.
  started_ = status == kit::started;
  return status;
}

int Application::run() {
  Event e;
  int code;
  do {
    events_.get(e);
    code = windows_.dispatch(e);
  } while (code != ev::exit && code != ev::closed);
  return code;
}

}  // namespace kit
