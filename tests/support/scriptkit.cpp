/*
 * Plays a script into a kit program and records what the program shows. The constructor stores the
 * useful lines; wait then calls step until the event queue holds something, and step turns one
 * line into events, output or a recorded mistake. The callbacks for shown message windows, timers
 * and the wait cursor collect notes in a log, which a dump line appends to the output after the
 * screen text. Target lookup and dumps both walk the kit's window manager, so they find nothing
 * while there is none. ScriptedApp builds the application around the back-end, records each event
 * it is told of and starts it.
 */
#include "tests/support/scriptkit.h"

#include <cstdlib>
#include <sstream>

namespace tvrtest {

namespace {

// The sign is written separately because the integer division would lose it for small values: -5
// gives "-0.5", where -5 / 10 is just 0. Whole values get no decimal, so 120 gives "12" and 125
// gives "12.5".
std::string units(int tenths) {
  if (tenths % 10 == 0) return std::to_string(tenths / 10);
  std::string s = tenths < 0 ? "-" : "";
  int a = tenths < 0 ? -tenths : tenths;
  return s + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// The first state found opens the bracket and the later ones add a space, giving for example "
// [current checked]". Without a state the result is empty, so the line gets no empty brackets.
std::string states_of(const kit::Object& o) {
  std::string s;
  auto add = [&s](const char* n) { s += s.empty() ? " [" : " "; s += n; };
  if (o.has(kit::state::current)) add("current");
  if (o.has(kit::state::selected)) add("selected");
  if (o.has(kit::state::checked)) add("checked");
  if (o.has(kit::state::disabled)) add("disabled");
  return s.empty() ? s : s + "]";
}

const char* kind_name(kit::ButtonKind k) {
  switch (k) {
    case kit::ButtonKind::push: return "push";
    case kit::ButtonKind::check: return "check";
    case kit::ButtonKind::toggle: return "toggle";
    case kit::ButtonKind::item: return "item";
  }
  return "?";
}

const char* image_name(kit::Image i) {
  switch (i) {
    case kit::Image::none: return "none";
    case kit::Image::information: return "information";
    case kit::Image::warning: return "warning";
    case kit::Image::error: return "error";
    case kit::Image::question: return "question";
  }
  return "?";
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  // A blank string must leave here, since substr throws when its start is npos.
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Depth first: the object itself, then its children, then its support objects. The first match
// wins, so of two objects with the same text the earlier in this order is taken. An empty text
// never matches, so a line without a target finds nothing.
kit::Object* search(kit::Object* o, const std::string& what, int id, bool by_id) {
  if (by_id ? o->number() == id : (!o->text().empty() && o->text() == what)) return o;
  for (kit::Object* c : o->children())
    if (kit::Object* f = search(c, what, id, by_id)) return f;
  for (kit::Object* c : o->support())
    if (kit::Object* f = search(c, what, id, by_id)) return f;
  return nullptr;
}

}  // namespace

ScriptKit::ScriptKit(const std::string& script, bool fail_start) : fail_start_(fail_start) {
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    // The test comes after the trim, so indented comments and lines holding just a carriage return
    // are skipped too.
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    lines_.push_back(line);
  }
}

int ScriptKit::open() { return fail_start_ ? kit::no_display : kit::started; }

std::string ScriptKit::tree(const kit::Object& o, int depth) {
  std::string s(static_cast<std::size_t>(depth) * 2, ' ');
  s += o.class_name();
  if (!o.text().empty()) s += " \"" + o.text() + "\"";
  if (o.number() != 0) s += " #" + std::to_string(o.number());
  const kit::Rect& r = o.region();
  s += " " + units(r.left) + "," + units(r.top) + " " + units(r.width) + "x" + units(r.height);
  if (o.minicells()) s += " mini";
  s += states_of(o);
  if (auto* w = kit::as<kit::Window>(&o)) {
    const kit::Frame f = w->frame();
    s += " frame:";
    if (f.border) s += " border";
    if (f.system) s += " system";
    if (f.minimize) s += " minimize";
    if (f.maximize) s += " maximize";
    if (f.title) s += " title";
    if (w->owner_deletes()) s += " owner-deletes";
    if (w->current_object()) s += " focus " + kit::describe(w->current_object());
  }
  if (auto* b = kit::as<kit::Button>(&o)) {
    s += std::string(" ") + kind_name(b->kind());
    if (b->kind() == kit::ButtonKind::item) s += " indent " + std::to_string(b->indent());
    if (b->icon() || b->icon_type()) s += " icon " + std::to_string(b->icon_type());
    if (b->has_value()) s += " value " + std::to_string(b->value());
    if (b->is_default()) s += " default";
    if (b->ends_dialog()) s += " ends";
  }
  if (auto* l = kit::as<kit::List>(&o))
    s += " items " + std::to_string(l->children().size()) +
         (l->current_item() ? " current " + kit::describe(l->current_item()) : "");
  if (auto* c = kit::as<kit::ComboBox>(&o))
    s += " items " + std::to_string(c->children().size()) +
         (c->current_item() ? " current " + kit::describe(c->current_item()) : "");
  if (auto* f = kit::as<kit::StringField>(&o); f && f->limit()) s += " limit " + std::to_string(f->limit());
  if (auto* t = kit::as<kit::TextBox>(&o); t && t->read_only()) s += " read-only";
  if (auto* i = kit::as<kit::Icon>(&o)) s += std::string(" image ") + (i->bitmap() ? "bitmap" : image_name(i->image()));
  if (auto* p = kit::as<kit::ProgressBar>(&o))
    s += " value " + std::to_string(p->value()) + " of " + std::to_string(p->minimum()) + ".." +
         std::to_string(p->maximum());
  if (auto* sb = kit::as<kit::ScrollBar>(&o)) s += sb->vertical() ? " vertical" : " horizontal";
  if (auto* gm = kit::as<kit::GeometryManager>(&o))
    s += " constraints " + std::to_string(gm->constraints().size());
  s += "\n";
  for (const kit::Object* c : o.children()) s += tree(*c, depth + 1);
  for (const kit::Object* c : o.support()) {
    if (kit::as<kit::FramePart>(c)) continue;  // shown on the window's line
    std::string sub = tree(*c, depth + 1);
    // The mark goes in after the indentation that tree gave the first line, which is exactly this
    // many spaces. The lines below it in the subtree keep their plain indentation.
    sub.insert(static_cast<std::size_t>(depth + 1) * 2, "+ ");
    s += sub;
  }
  return s;
}

std::string ScriptKit::screen() {
  std::string s;
  kit::WindowManager* wm = kit::window_manager();
  if (!wm || wm->windows().empty()) return "(empty screen)\n";
  for (const kit::Window* w : wm->windows()) s += tree(*w);
  return s;
}

kit::Object* ScriptKit::find_target(const std::string& what) {
  kit::WindowManager* wm = kit::window_manager();
  if (!wm) return nullptr;
  // A lone "#" is looked up as text; it takes at least one more character to make an id, as in
  // "#12".
  bool by_id = what.size() > 1 && what[0] == '#';
  int id = by_id ? std::atoi(what.c_str() + 1) : 0;
  for (kit::Window* w : wm->windows())
    if (kit::Object* f = search(w, what, id, by_id)) return f;
  return nullptr;
}

void ScriptKit::shown(kit::Window& w) {
  if (auto* m = kit::as<kit::MessageWindow>(&w))
    note("box \"" + m->title() + "\": " + m->message());
}

void ScriptKit::timer_switched(kit::Timer& t) {
  note("timer " + std::to_string(t.interval()) + " ms " + (t.on() ? "on" : "off"));
}

void ScriptKit::wait_cursor(bool on) { note(on ? "wait cursor on" : "wait cursor off"); }

bool ScriptKit::wait(kit::EventQueue& queue) {
  // This loops because some lines put no event, such as a dump or a mistake. The wait fails when
  // the queue is still empty and the script has run out.
  while (queue.empty()) {
    if (!step(queue)) {
      ended_ = true;
      out_ += "script ended while waiting\n";
      return false;
    }
  }
  return true;
}

// Runs script lines until one of them has put an event; false at the end.
bool ScriptKit::step(kit::EventQueue& queue) {
  kit::WindowManager* wm = kit::window_manager();
  kit::Window* current = wm ? wm->current() : nullptr;
  // Rounds still owed from a tick line go before the next script line, one round for each call.
  // When a timer is on, the queue fills and wait returns, so the program handles that round before
  // the next. With no timer on, wait goes straight to the next step.
  if (ticks_left_ > 0) {
    --ticks_left_;
    bool any = false;
    if (kit::EventManager* em = kit::event_manager()) {
      for (kit::Timer* t : em->timers()) {
        if (!t->on()) continue;
        kit::Event e(kit::ev::tick);
        e.timer = t;
        queue.put(e);
        any = true;
      }
    }
    note(any ? "tick" : "tick (no timer on)");
    return true;
  }
  if (next_ >= lines_.size()) return false;
  // The position moves on before the line is run, so a line that ends in a mistake is not tried
  // again.
  const std::string line = lines_[next_++];
  std::size_t sp = line.find(' ');
  // For a line without a space sp is npos, and the whole line becomes the verb.
  const std::string verb = line.substr(0, sp);
  const std::string arg = sp == std::string::npos ? "" : trim(line.substr(sp + 1));
  auto mistake = [this, &line](const std::string& why) { errors_.push_back(line + ": " + why); };

  if (verb == "dump") {
    out_ += "== dump " + std::to_string(++dumps_) + "\n" + screen();
    for (const std::string& l : log_) out_ += "log: " + l + "\n";
    log_.clear();
  } else if (verb == "click" || verb == "dclick") {
    kit::Object* t = find_target(arg);
    if (!t) {
      mistake("no such target");
      return true;
    }
    queue.put(kit::Event(kit::ev::click, t));
    if (verb == "dclick") queue.put(kit::Event(kit::ev::dclick, t));
  } else if (verb == "type") {
    kit::Object* f = current ? current->current_object() : nullptr;
    if (!f || !(kit::as<kit::StringField>(f) || kit::as<kit::ComboBox>(f))) {
      mistake("no field has the focus");
      return true;
    }
    // Each event carries the whole text so far, not the single character: typing "cd" into a field
    // holding "ab" puts "abc", then "abcd". The text is built up here because the queued events
    // have not yet reached the field. The argument was trimmed, so outer blanks are not typed.
    std::string text = f->text();
    for (char c : arg) {
      text += c;
      queue.put(kit::Event(kit::ev::type, f, text));
    }
  } else if (verb == "key" && (arg == "Enter" || arg == "Escape")) {
    if (!current) {
      mistake("no window");
      return true;
    }
    kit::Event e(arg == "Enter" ? kit::ev::enter : kit::ev::close);
    e.target = current;
    queue.put(e);
  } else if (verb == "close") {
    if (!current) {
      mistake("no window");
      return true;
    }
    kit::Event e(kit::ev::close);
    e.target = current;
    queue.put(e);
  } else if (verb == "ack") {
    auto* box = kit::as<kit::MessageWindow>(current);
    kit::Button* b = box ? box->default_button() : nullptr;
    if (!b) {
      mistake("no message box in front");
      return true;
    }
    queue.put(kit::Event(kit::ev::click, b));
  } else if (verb == "tick") {
    int n = arg.empty() ? 1 : std::atoi(arg.c_str());
    // This just sets the number of rounds; the ticks come from the following calls of step. A
    // count that is negative or not a number gives none.
    ticks_left_ = n > 0 ? n : 0;
  } else {
    mistake("unknown line");
  }
  return true;
}

ScriptedApp::ScriptedApp(std::vector<std::string> args, const std::string& script, bool fail_start) {
  auto backend = std::make_unique<ScriptKit>(script, fail_start);
  // The plain pointer must be taken before the move below, which leaves backend empty. The
  // application receives the ownership.
  kit_ = backend.get();
  app_ = std::make_unique<kit::Application>(std::move(args), std::move(backend));
  // Set before start, so that events dispatched during the start are recorded too. The lambda
  // holds this, so the ScriptedApp must stay where it was built.
  app_->set_monitor([this](const kit::Event& e) { events_.push_back(kit::describe(e)); });
  status_ = app_->start();
}

}  // namespace tvrtest
