// The FLTK back-end on a virtual display of its own: a test window driven by
// xdotool and a close message gives the same kit events as the scripted run
// of the same steps; its screenshot shows the window; no display is a
// failed start.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/kit/fltk/fltkkit.h"
#include "gui/kit/kit.h"
#include "tests/support/envguard.h"
#include "tests/support/kitsample.h"
#include "tests/support/scriptkit.h"
#include "tests/support/xdisplay.h"

extern char** environ;

namespace {

// Runs a shell script in the background; wait() gives its exit status.
class Driver {
 public:
  explicit Driver(const std::string& script) {
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
  }
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Driver() { wait(); }

 private:
  pid_t pid_ = -1;
};

// Where a click on an object of the sample window lands: its middle, in
// window pixels.
std::string spot(const kit::Object* o) {
  const kit::Rect& r = o->region();
  int x = (r.left + r.width / 2) * kit::fltk::cell_width() / 10;
  int y = (r.top + r.height / 2) * kit::fltk::cell_height() / 10;
  return std::to_string(x) + " " + std::to_string(y);
}

void give_up(void*) { kit::put_event(kit::Event(kit::ev::exit)); }

// FLTK opens one display per process: the tests of this program share one
// virtual display (ctest runs each test in a process of its own anyway).
const tvrtest::XDisplay& display() {
  static tvrtest::XDisplay x;
  return x;
}

// First in this file: once FLTK holds a display, the process keeps it.
TEST(KitFltk, WithoutADisplayTheStartFails) {
  tvrtest::EnvGuard vars;
  vars.unset("DISPLAY");
  kit::Application app({"kittest"}, kit::fltk::make_backend());
  EXPECT_EQ(app.start(), kit::no_display);
  vars.set("DISPLAY", ":none");
  kit::Application again({"kittest"}, kit::fltk::make_backend());
  EXPECT_EQ(again.start(), kit::no_display);
}

TEST(KitFltk, ADrivenWindowGivesTheEventsOfTheScriptedRun) {
  const tvrtest::XDisplay& x = display();
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  tvrtest::EnvGuard vars;
  vars.set("DISPLAY", x.name());
  const std::filesystem::path shots = std::filesystem::path(TVR_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  const std::string ppm = (shots / "kit_sample.ppm").string();
  const std::string png = (shots / "kit_sample.png").string();
  std::filesystem::remove(ppm);

  std::vector<std::string> seen;
  std::vector<std::string> notes;
  int window_w = 0, window_h = 0;
  {
    kit::Application app({"kittest"}, kit::fltk::make_backend());
    ASSERT_EQ(app.start(), kit::started);
    ASSERT_GT(kit::fltk::cell_width(), 0);
    app.set_monitor([&](const kit::Event& e) { seen.push_back(kit::describe(e)); });
    auto* w = new tvrtest::SampleWindow;
    w->set_owner_deletes(true);
    app.window_manager().add(w);
    window_w = w->region().width * kit::fltk::cell_width() / 10;
    window_h = w->region().height * kit::fltk::cell_height() / 10;

    // The steps of tvrtest::kSampleSteps, by mouse and keyboard; the
    // screenshot is taken before OK opens the error box.
    const std::string script =
        "set -e\n"
        "W=$(xdotool search --sync --onlyvisible --name '^Kit test$' | head -n 1)\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $W " + spot(w->name) + " click 1\n"
        "sleep 0.1\n"
        "xdotool type --delay 40 abc\n"
        "xdotool key Return\n"
        "xdotool mousemove --window $W " + spot(w->show_files) + " click 1\n"
        "sleep 0.3\n"
        "xwd -silent -id $W | xwdtopnm > '" + ppm + "' 2>/dev/null\n"
        "xdotool mousemove --window $W " + spot(w->ok) + " click 1\n"
        "B=$(xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)\n"
        "sleep 0.2\n"
        "xdotool mousemove --window $B 10 10 key Escape\n"
        "sleep 0.2\n"
        TVR_WMCLOSE " $W\n";
    Driver driver(script);
    Fl::add_timeout(30.0, give_up);  // a driver that fails must not hang the test
    EXPECT_EQ(app.run(), kit::ev::closed);
    Fl::remove_timeout(give_up);
    EXPECT_EQ(driver.wait(), 0);
    notes = w->notes;
    delete w;
  }

  tvrtest::ScriptedApp scripted({"kittest"}, tvrtest::kSampleSteps);
  auto* sw = new tvrtest::SampleWindow;
  sw->set_owner_deletes(true);
  scripted.app().window_manager().add(sw);
  EXPECT_EQ(scripted.app().run(), kit::ev::closed);
  EXPECT_EQ(seen, scripted.events());
  EXPECT_EQ(notes, sw->notes);
  delete sw;

  tvrtest::Screenshot shot = tvrtest::read_ppm(ppm);
  ASSERT_TRUE(shot.ok()) << "no screenshot";
  EXPECT_EQ(shot.width, window_w);
  EXPECT_EQ(shot.height, window_h);
  EXPECT_GT(shot.colours, 1);
  EXPECT_EQ(std::system(("pnmtopng '" + ppm + "' > '" + png + "' 2>/dev/null").c_str()), 0);
}

TEST(KitFltk, ReturnPressesTheDefaultButtonOfTheBoxInFront) {
  const tvrtest::XDisplay& x = display();
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  tvrtest::EnvGuard vars;
  vars.set("DISPLAY", x.name());
  kit::Application app({"kittest"}, kit::fltk::make_backend());
  ASSERT_EQ(app.start(), kit::started);
  auto* w = new tvrtest::SampleWindow;
  w->set_owner_deletes(true);
  w->set_title("Kit box test");
  app.window_manager().add(w);
  Driver driver(
      "set -e\n"
      "W=$(xdotool search --sync --onlyvisible --name '^Kit box test$' | head -n 1)\n"
      "sleep 0.3\n"
      "xdotool mousemove --window $W " + spot(w->ok) + " click 1\n"
      "B=$(xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)\n"
      "sleep 0.2\n"
      "xdotool mousemove --window $B 10 10 key Return\n"
      "sleep 0.2\n"
      TVR_WMCLOSE " $W\n");
  Fl::add_timeout(30.0, give_up);
  EXPECT_EQ(app.run(), kit::ev::closed);
  Fl::remove_timeout(give_up);
  EXPECT_EQ(driver.wait(), 0);
  EXPECT_EQ(w->notes, (std::vector<std::string>{"box gave -2996", "off screen"}));
  delete w;
}

TEST(KitFltk, TimersTickThroughTheToolkitsTimeouts) {
  const tvrtest::XDisplay& x = display();
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  tvrtest::EnvGuard vars;
  vars.set("DISPLAY", x.name());
  kit::Application app({"kittest"}, kit::fltk::make_backend());
  ASSERT_EQ(app.start(), kit::started);
  // After two ticks the timer is switched off and on again by events, after
  // four the window is closed.
  struct Ticked : kit::Window {
    Ticked() : kit::Window(1, 1, 20, 4, "Timer test") {}
    int handle_event(const kit::Event& e) override {
      if (e.code != kit::ev::tick) return kit::Window::handle_event(e);
      ++ticks;
      if (ticks == 2) {
        timer->handle_event(kit::Event(kit::ev::timer_off));
        timer->handle_event(kit::Event(kit::ev::timer_on));
      }
      if (ticks == 4) {
        kit::Event c(kit::ev::close);
        c.target = this;
        kit::put_event(c);
        timer->remove_recipient(this);
      }
      return e.code;
    }
    kit::Timer* timer = nullptr;
    int ticks = 0;
  };
  auto* w = new Ticked;
  w->set_owner_deletes(true);
  w->timer = new kit::Timer(20);
  w->timer->add_recipient(w);
  app.event_manager().add(w->timer);
  app.window_manager().add(w);
  Fl::add_timeout(10.0, give_up);
  EXPECT_EQ(app.run(), kit::ev::closed);
  Fl::remove_timeout(give_up);
  EXPECT_EQ(w->ticks, 4);
  EXPECT_TRUE(w->timer->on());
  delete w;
}

}  // namespace
