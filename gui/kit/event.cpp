/*
 * Sorts input events from the other codes, turns events and objects into log lines, and implements
 * taking events out of the queue. An event's line is put together from its parts, with the short
 * names of its source and target coming from the overload for objects.
 */
#include "gui/kit/event.h"

#include <algorithm>
#include <cstdio>

#include "gui/kit/object.h"

namespace kit {

bool ev::is_input(int code) {
  return code == click || code == dclick || code == type || code == enter;
}

namespace {

// Null for ev::none and for a program's own codes, whose log line then shows the number alone.
const char* code_name(int code) {
  switch (code) {
    case ev::exit: return "exit";
    case ev::closed: return "closed";
    case ev::close: return "close";
    case ev::close_alias: return "close";
    case ev::off_screen: return "off-screen";
    case ev::make_current: return "make-current";
    case ev::tick: return "tick";
    case ev::timer_on: return "timer-on";
    case ev::timer_off: return "timer-off";
    case ev::yes: return "yes";
    case ev::no: return "no";
    case ev::ok: return "ok";
    case ev::click: return "click";
    case ev::dclick: return "dclick";
    case ev::type: return "type";
    case ev::enter: return "enter";
    default: return nullptr;
  }
}

}  // namespace

std::string describe(const Object* o) {
  if (!o) return "none";
  std::string s = o->class_name();
  if (!o->text().empty())
    s += " \"" + o->text() + "\"";
  else if (o->number() != 0)
    s += " #" + std::to_string(o->number());
  return s;
}

std::string describe(const Event& e) {
  std::string s = std::to_string(e.code);
  if (const char* n = code_name(e.code)) s += std::string(" ") + n;
  if (e.source) s += " from " + describe(e.source);
  if (e.target) s += " to " + describe(e.target);
  if (e.timer) s += " from a timer";
  // A type event shows its text even when it is empty, so that clearing a field can be seen in the
  // log.
  if (!e.text.empty() || e.code == ev::type) s += " text \"" + e.text + "\"";
  return s;
}

bool EventQueue::get(Event& event) {
  if (q_.empty()) return false;
  event = std::move(q_.front());
  q_.pop_front();
  return true;
}

void EventQueue::drop(const Object* object) {
  // Without this test a null argument would match events that merely have no source or no target,
  // and drop them.
  if (!object) return;
  std::erase_if(q_, [object](const Event& e) { return e.source == object || e.target == object; });
}

void EventQueue::drop(const Timer* timer) {
  if (!timer) return;
  std::erase_if(q_, [timer](const Event& e) { return e.timer == timer; });
}

}  // namespace kit
