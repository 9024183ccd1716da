// The event queue, the window manager's dispatch, modal loops and timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/kit.h"
#include "tests/support/scriptkit.h"

namespace {

using tvrtest::ScriptedApp;

// A window that notes the codes its handler receives.
class NotingWindow : public kit::Window {
 public:
  NotingWindow(const std::string& title, std::vector<int>* seen)
      : kit::Window(0, 0, 30, 10, title), seen_(seen) {}
  // Reports the deletion through a flag kept outside the window, so it can still be read once the
  // window is gone. deleted_ stays null in tests that do not ask for the report, which the check
  // allows for.
  ~NotingWindow() override {
    if (deleted_) *deleted_ = true;
  }
  int handle_event(const kit::Event& e) override {
    seen_->push_back(e.code);
    return kit::Window::handle_event(e);
  }
  bool* deleted_ = nullptr;

 private:
  std::vector<int>* seen_;
};

TEST(KitQueue, FrontEventsComeOutLastPutFirstThenOlderOnes) {
  kit::EventQueue q;
  q.put(kit::Event(6001));
  q.put(kit::Event(6002));
  q.put_front(kit::Event(kit::ev::close));
  // Put last, so it comes out first: the close put in front before it moves to second place, ahead
  // of 6001 and 6002, which keep the order they were put in.
  q.put_front(kit::Event(kit::ev::make_current));
  std::vector<int> out;
  kit::Event e;
  while (q.get(e)) out.push_back(e.code);
  EXPECT_EQ(out, (std::vector<int>{-400, -11, 6001, 6002}));
}

// Queued events hold plain pointers to objects, so an event that outlived its object would lead
// the dispatch into freed memory. 7001 names the button as its target and 7002 through the second
// constructor argument; both have to go, while 7003 names a button that still exists.
TEST(KitQueue, DeletingAnObjectDropsTheEventsThatNameIt) {
  ScriptedApp run({"t"}, "");
  auto* w = new kit::Window(0, 0, 20, 5, "w");
  auto* gone = new kit::Button(1, 1, 8, "gone");
  auto* kept = new kit::Button(1, 2, 8, "kept");
  w->add(gone);
  w->add(kept);
  kit::Event to_gone(7001);
  to_gone.target = gone;
  run.app().event_manager().put(to_gone);
  run.app().event_manager().put(kit::Event(7002, gone));
  run.app().event_manager().put(kit::Event(7003, kept));
  delete gone;
  const auto& left = run.app().event_manager().queue().events();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().code, 7003);
  delete w;
  EXPECT_TRUE(run.app().event_manager().queue().empty());
}

TEST(KitDispatch, ClosingTheLastWindowEmptiesTheScreen) {
  ScriptedApp run({"t"}, "");
  std::vector<int> seen_a, seen_b;
  bool a_deleted = false;
  auto* a = new NotingWindow("a", &seen_a);
  a->deleted_ = &a_deleted;
  auto* b = new NotingWindow("b", &seen_b);
  kit::WindowManager& wm = run.app().window_manager();
  wm.add(a);
  wm.add(b);
  EXPECT_EQ(wm.current(), b);

  kit::Event close_a(kit::ev::close);
  close_a.target = a;
  EXPECT_EQ(wm.dispatch(close_a), kit::ev::close);  // b is still up
  EXPECT_TRUE(a_deleted);
  // The close code itself is not in the list: the window manager carries out the close and tells
  // the handler just that the window went off screen. seen_a belongs to the test, so it outlasts
  // the window.
  EXPECT_EQ(seen_a, (std::vector<int>{kit::ev::off_screen}));

  EXPECT_EQ(wm.dispatch(kit::Event(kit::ev::close_alias)), kit::ev::closed);  // the current one, b
  EXPECT_TRUE(wm.windows().empty());
  // With no window up, an ordinary event still gives closed, so a loop that dispatches it can end;
  // exit keeps its own result.
  EXPECT_EQ(wm.dispatch(kit::Event(6001)), kit::ev::closed);
  EXPECT_EQ(wm.dispatch(kit::Event(kit::ev::exit)), kit::ev::exit);
}

TEST(KitDispatch, AnOwnerDeletedWindowSurvivesItsCloseAndIsToldItIsOffScreen) {
  ScriptedApp run({"t"}, "");
  std::vector<int> seen;
  bool deleted = false;
  NotingWindow w("chooser", &seen);
  w.deleted_ = &deleted;
  // The window is on the stack, so the window manager must not delete it at the close; without
  // this call it would, as it does with window a in the test before.
  w.set_owner_deletes(true);
  kit::WindowManager& wm = run.app().window_manager();
  wm.add(&w);
  // Cancel's way out: make current, then close, both put at the front.
  kit::Event c(kit::ev::close), m(kit::ev::make_current);
  c.target = m.target = &w;
  run.app().event_manager().put(kit::Event(6009));
  run.app().event_manager().put_front(c);
  run.app().event_manager().put_front(m);
  std::vector<int> results;
  kit::Event e;
  // Two rounds take the make_current and the close from the front and leave 6009 queued. The
  // second result is closed because no other window is up.
  for (int i = 0; i < 2; ++i) {
    run.app().event_manager().get(e);
    results.push_back(wm.dispatch(e));
  }
  EXPECT_EQ(results, (std::vector<int>{kit::ev::make_current, kit::ev::closed}));
  EXPECT_FALSE(deleted);
  EXPECT_EQ(seen, (std::vector<int>{kit::ev::off_screen}));
  EXPECT_FALSE(wm.on_screen(&w));
  // The older event is still queued, for a window no longer shown.
  ASSERT_EQ(run.app().event_manager().queue().size(), 1u);
}

TEST(KitDispatch, TheDispatchReturnsTheHandlersResult) {
  struct Answering : kit::Window {
    Answering() : kit::Window(0, 0, 10, 5) {}
    int handle_event(const kit::Event& e) override { return e.code == 20000 ? 20000 : -1; }
  };
  ScriptedApp run({"t"}, "");
  auto* w = new Answering;
  run.app().window_manager().add(w);
  EXPECT_EQ(run.app().window_manager().dispatch(kit::Event(20000)), 20000);
  EXPECT_EQ(run.app().window_manager().dispatch(kit::Event(5)), -1);
}

// A dialog with two ending buttons and a button that opens a nested box.
struct Ask {
  // The dialog is a member and goes with Ask, so closing it must leave it undeleted; the buttons
  // are made by new and pass to the dialog through add.
  kit::Dialog dialog{0, 0, 40, 8, "Ask"};
  kit::Button* yes = new kit::Button(2, 5, 10, "YES");
  kit::Button* no = new kit::Button(14, 5, 10, "NO");
  kit::Button* info = new kit::Button(26, 5, 10, "Info");
  int nested = 0;
  Ask() {
    yes->set_value(kit::ev::yes);
    yes->set_ends_dialog(true);
    yes->set_default(true);
    no->set_value(kit::ev::no);
    no->set_ends_dialog(true);
    // Captures this, so an Ask must stay where it was built. show() returns once the box is
    // answered or closed; until then the outer loop is held inside this handler.
    info->set_user_function([this](kit::Object&, const kit::Event&) {
      nested = kit::MessageWindow::show("Note", "nested");
      return 0;
    });
    dialog.add(yes);
    dialog.add(no);
    dialog.add(info);
  }
};

TEST(KitModal, TheLoopEndsWithThePressedButtonsValueOrClosed) {
  struct Case {
    const char* script;
    int result;
  } cases[] = {
      {"click NO\n", kit::ev::no},
      {"click YES\n", kit::ev::yes},
      {"key Enter\n", kit::ev::yes},  // the default button
      {"close\n", kit::ev::closed},
      {"key Escape\n", kit::ev::closed},
      {"", kit::ev::closed},  // the script ends while the dialog waits
  };
  // Each case gets a new application and dialog, so no queued event or window carries over. Ask is
  // built after the application and destroyed before it.
  for (const Case& c : cases) {
    ScriptedApp run({"t"}, c.script);
    Ask ask;
    EXPECT_EQ(ask.dialog.run(), c.result) << c.script;
    EXPECT_TRUE(run.app().window_manager().windows().empty()) << c.script;
    EXPECT_TRUE(run.errors().empty()) << c.script;
  }
}

TEST(KitModal, AMessageBoxInsideAHandlerRunsNested) {
  // Info opens the box from inside a handler, so the box's own loop reads the dump and the ack.
  // The ack ends it with ok, and control returns to the dialog's loop, which reads the last click.
  ScriptedApp run({"t"}, "click Info\ndump\nack\nclick NO\n");
  Ask ask;
  EXPECT_EQ(ask.dialog.run(), kit::ev::no);
  EXPECT_EQ(ask.nested, kit::ev::ok);
  // While the box was up, it stood in front of the dialog.
  const std::string& out = run.output();
  EXPECT_LT(out.find("MessageWindow \"Note\""), out.find("Dialog \"Ask\"")) << out;
  EXPECT_NE(out.find("log: box \"Note\": nested"), std::string::npos) << out;
}

TEST(KitModal, EventsForOtherWindowsWaitAndTheirInputIsIgnored) {
  ScriptedApp run({"t"}, "click Other\nclick NO\n");
  std::vector<int> seen;
  auto* other = new NotingWindow("other", &seen);
  int other_pressed = 0;
  auto* b = new kit::Button(1, 1, 8, "Other");
  b->set_user_function([&](kit::Object&, const kit::Event&) { return ++other_pressed; });
  other->add(b);
  run.app().window_manager().add(other);
  kit::Event later(7100);
  later.target = other;
  // Queued before the dialog runs, so it is already waiting when the modal loop starts. It is
  // addressed to another window and must be neither dispatched nor lost; the checks below find
  // 7100 still there.
  run.app().event_manager().put(later);
  Ask ask;
  EXPECT_EQ(ask.dialog.run(), kit::ev::no);
  EXPECT_EQ(other_pressed, 0);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(run.app().event_manager().queue().size(), 1u);
  EXPECT_EQ(run.app().event_manager().queue().events().front().code, 7100);
}

TEST(KitModal, TheEndOfInputEndsEveryLoop) {
  ScriptedApp run({"t"}, "click Info\n");  // no ack: the box waits for ever
  Ask ask;
  EXPECT_EQ(ask.dialog.run(), kit::ev::closed);
  // A single end of input unwinds both loops from the inside out: show() gives closed to the Info
  // handler, then the dialog's run() gives closed too.
  EXPECT_EQ(ask.nested, kit::ev::closed);
  EXPECT_NE(run.output().find("script ended while waiting"), std::string::npos);
  EXPECT_EQ(run.app().run(), kit::ev::exit);  // the exit stays queued for the outer loop
}

// A recipient that counts its ticks.
struct Counter : kit::Object {
  Counter() : kit::Object(0, 0, 0, 0) {}
  int handle_event(const kit::Event& e) override {
    if (e.code == kit::ev::tick) ++ticks;
    return e.code;
  }
  int ticks = 0;
};

TEST(KitTimer, OnOffAndTicksToTheRecipientsThatAreLeft) {
  ScriptedApp run({"t"}, "tick 2\ndump\ntick\ntick 3\ndump\n");
  auto* timer = new kit::Timer(1000);
  Counter a, b;
  timer->add_recipient(&a);
  timer->add_recipient(&b);
  run.app().event_manager().add(timer);
  auto* w = new kit::Window(0, 0, 10, 5);
  run.app().window_manager().add(w);
  // Between the ticks the program acts: after two ticks b leaves, after the
  // third the timer is switched off, so the last three ticks reach nobody.
  kit::Event e;
  int handled = 0;
  while (true) {
    run.app().event_manager().get(e);
    // Dispatching first means the recipients have had the tick before it is counted: b gets ticks
    // 1 and 2 and leaves, a gets 1 to 3 before the timer goes off. The exit at the end of the
    // script leaves the loop.
    if (run.app().window_manager().dispatch(e) == kit::ev::exit) break;
    if (e.code != kit::ev::tick) continue;
    if (++handled == 2) timer->remove_recipient(&b);
    if (handled == 3) timer->handle_event(kit::Event(kit::ev::timer_off));
  }
  EXPECT_EQ(a.ticks, 3);
  EXPECT_EQ(b.ticks, 2);
  EXPECT_FALSE(timer->on());
  const std::string& out = run.output();
  EXPECT_NE(out.find("log: timer 1000 ms on\nlog: tick\nlog: tick\n"), std::string::npos) << out;
  EXPECT_NE(out.find("log: tick\nlog: timer 1000 ms off\nlog: tick (no timer on)\n"
                     "log: tick (no timer on)\nlog: tick (no timer on)\n"),
            std::string::npos)
      << out;
  timer->handle_event(kit::Event(kit::ev::timer_on));
  EXPECT_TRUE(timer->on());
}

TEST(KitTimer, ARecipientThatIsDeletedIsDropped) {
  ScriptedApp run({"t"}, "");
  auto* timer = new kit::Timer(500);
  run.app().event_manager().add(timer);
  auto* gone = new Counter;
  Counter kept;
  timer->add_recipient(gone);
  timer->add_recipient(&kept);
  // The timer has to forget the deleted recipient by itself; a pointer left in its list would make
  // fire() call a dead object.
  delete gone;
  EXPECT_EQ(timer->recipients(), (std::vector<kit::Object*>{&kept}));
  timer->fire();
  EXPECT_EQ(kept.ticks, 1);
}

TEST(KitTimer, SwitchingDropsAQueuedTick) {
  ScriptedApp run({"t"}, "");
  auto* timer = new kit::Timer(1000);
  run.app().event_manager().add(timer);
  kit::Event tick(kit::ev::tick);
  // The tick names its timer, which ties it to the switching below. Left in the queue, it would
  // reach the recipients early.
  tick.timer = timer;
  run.app().event_manager().put(tick);
  timer->switch_on(false);
  timer->switch_on(true);  // ticks again one whole interval from now
  EXPECT_TRUE(run.app().event_manager().queue().empty());
}

// A dialog that counts down on a timer and closes itself at 0 through the
// queue; PAUSE switches the timer off while it is pressed in.
class Countdown : public kit::Dialog {
 public:
  explicit Countdown(int seconds) : kit::Dialog(0, 0, 50, 8, "Countdown") {
    // The bar runs from 0 to seconds and starts full; its value is the countdown itself, so no
    // separate counter has to be kept in step.
    bar = new kit::ProgressBar(10, 4, 24, 1, 0, seconds, seconds);
    pause = new kit::Button(34, 4, 6, "PAUSE", kit::ButtonKind::toggle);
    pause->set_value(10001);
    auto* yes = new kit::Button(10, 6, 10, "YES");
    yes->set_value(kit::ev::yes);
    yes->set_ends_dialog(true);
    add(bar);
    add(pause);
    add(yes);
    timer = new kit::Timer(1000);
    timer->add_recipient(this);
    kit::event_manager()->add(timer);
  }
  // The timer stays with the event manager and can outlive the dialog, so the dialog takes itself
  // off the list. The application must still exist at this point.
  ~Countdown() override { timer->remove_recipient(this); }
  int handle_event(const kit::Event& e) override {
    if (e.code == kit::ev::tick) {
      bar->set_value(bar->value() - 1);
      // Queued without a target, so it closes the current window. run() ends when the loop takes
      // the event, after this handler has returned.
      if (bar->value() == 0) kit::put_event(kit::Event(kit::ev::close_alias));
      return e.code;
    }
    if (e.code == 10001) {
      // The button has changed its state before its value arrives here: the first press finds it
      // checked and stops the timer, the second finds it unchecked and starts it again.
      timer->handle_event(kit::Event(pause->checked() ? kit::ev::timer_off : kit::ev::timer_on));
      return e.code;
    }
    return kit::Dialog::handle_event(e);
  }
  kit::ProgressBar* bar;
  kit::Button* pause;
  kit::Timer* timer;
};

TEST(KitModal, ACountdownClosesTheDialogAndPauseHoldsIt) {
  struct Case {
    const char* script;
    int result;
    int bar;  // where the count stood at the end
  } cases[] = {
      {"tick 5\n", kit::ev::closed, 0},
      {"tick 2\nclick PAUSE\ntick 10\nclick YES\n", kit::ev::yes, 3},
      {"tick 2\nclick PAUSE\ntick 10\nclick PAUSE\ntick 3\n", kit::ev::closed, 0},
      {"tick 4\nclose\n", kit::ev::closed, 1},
  };
  // From 5, five ticks reach 0 and close the dialog. Two ticks leave 3; while PAUSE is in, ten
  // more count for nothing, so YES ends at 3, and a second press lets three further ticks reach 0.
  // Four ticks and a close leave 1.
  for (const Case& c : cases) {
    ScriptedApp run({"t"}, c.script);
    Countdown d(5);
    EXPECT_EQ(d.run(), c.result) << c.script;
    EXPECT_EQ(d.bar->value(), c.bar) << c.script;
    EXPECT_TRUE(run.errors().empty()) << c.script;
    EXPECT_EQ(run.output().find("script ended"), std::string::npos) << c.script;
  }
}

TEST(KitApplication, ArgumentsAndAFailedStart) {
  // The null entry ends the array and is not counted in argc, so argv()[3] can be read and is
  // null.
  const char* argv[] = {"yesnobox", "-q", "two words", nullptr};
  kit::Application app(3, const_cast<char**>(argv),
                       std::make_unique<tvrtest::ScriptKit>("", /*fail_start=*/true));
  EXPECT_EQ(app.argc(), 3);
  EXPECT_STREQ(app.argv()[2], "two words");
  EXPECT_EQ(app.argv()[3], nullptr);
  EXPECT_EQ(app.start(), kit::no_display);
  EXPECT_FALSE(app.is_started());
  // Without a started kit a dialog does not wait and a box goes to stderr.
  kit::Dialog d(0, 0, 10, 5);
  EXPECT_EQ(d.run(), kit::ev::closed);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::MessageWindow::show("Error", "no display"), kit::ev::closed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: no display\n");
}

}  // namespace
