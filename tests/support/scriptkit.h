// A window-kit back-end without a display, driven by a script, for tests of
// the windowed programs.
//
// Script lines (blank lines and lines starting with "//" are skipped):
//   click TARGET     a click on the target (a button is pressed, an item chosen, a field focused)
//   dclick TARGET    a double click: a click, then the double click, as a mouse gives them
//   type TEXT        types TEXT into the current window's focused field, one character at a time
//   key Enter        Enter in the current window
//   key Escape       Escape: the close event for the current window
//   close            the window's close command: the close event for the current window
//   ack              acknowledges the message box in front (presses its default button)
//   tick [N]         N (default 1) intervals of the timers: every timer that is on ticks,
//                    one round at a time, the program running between rounds
//   dump             writes the screen and the log since the last dump to the output
// TARGET is "#N" for a number id, else an object's text (caption, item text
// or field text), searched in the current window first, then in the other
// windows on the screen.
//
// Every line is taken when the program waits for input. A script that ends
// while the program waits notes "script ended while waiting" and ends the
// kit's loops (the event manager then gives the exit event).
//
//   tvrtest::ScriptedApp run({"yesnobox"}, "click YES\ndump\n");
//   int code = QuestionMain(run.app());
//   EXPECT_EQ(run.output(), "...");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/kit/kit.h"

namespace tvrtest {

class ScriptKit : public kit::Backend {
 public:
  // fail_start: open() reports kit::no_display (a machine without display).
  explicit ScriptKit(const std::string& script, bool fail_start = false);

  int open() override;
  bool wait(kit::EventQueue& queue) override;
  void shown(kit::Window& w) override;
  void timer_switched(kit::Timer& t) override;
  void wait_cursor(bool on) override;

  // The dumps and notes written so far.
  const std::string& output() const { return out_; }
  // Mistakes of the script (a target not found, an unknown line).
  const std::vector<std::string>& errors() const { return errors_; }
  bool ended_while_waiting() const { return ended_; }

  // The screen as a dump writes it: every window, front first, with its tree.
  static std::string screen();
  // One object and its tree, indented by depth.
  static std::string tree(const kit::Object& o, int depth = 0);

 private:
  bool step(kit::EventQueue& queue);
  void note(const std::string& line) { log_.push_back(line); }
  kit::Object* find_target(const std::string& what);

  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  int ticks_left_ = 0;
  bool fail_start_;
  bool ended_ = false;
  int dumps_ = 0;
  std::vector<std::string> log_;
  std::vector<std::string> errors_;
  std::string out_;
};

// An application over a ScriptKit, started.
class ScriptedApp {
 public:
  ScriptedApp(std::vector<std::string> args, const std::string& script, bool fail_start = false);
  kit::Application& app() { return *app_; }
  ScriptKit& kit() { return *kit_; }
  const std::string& output() const { return kit_->output(); }
  const std::vector<std::string>& errors() const { return kit_->errors(); }
  // Every dispatched event, described (kit::describe), in order.
  const std::vector<std::string>& events() const { return events_; }
  int start_status() const { return status_; }

 private:
  ScriptKit* kit_;
  std::unique_ptr<kit::Application> app_;
  std::vector<std::string> events_;
  int status_;
};

}  // namespace tvrtest
