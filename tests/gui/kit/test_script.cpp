// A script over the window holding every kind of object: the dumps, the
// program's reactions and the events dispatched.
#include <gtest/gtest.h>

#include "gui/kit/kit.h"
#include "tests/support/kitsample.h"
#include "tests/support/scriptkit.h"

namespace {

using tvrtest::SampleWindow;
using tvrtest::ScriptedApp;

TEST(KitScript, EveryObjectKindDumped) {
  ScriptedApp run({"kittest"},
                  "dump\n"
                  "click #11\n"
                  "type abcdefghijklmnop\n"
                  "key Enter\n"
                  "click Show files\n"
                  "click PAUSE\n"
                  "click alpha\n"
                  "dclick home\n"
                  "click *.*\n"
                  "tick 2\n"
                  "dump\n"
                  "click OK\n"
                  "dump\n"
                  "ack\n"
                  "click Cancel\n"
                  "dump\n");
  auto* w = new SampleWindow;
  // The test reads w->notes after the window has closed, so the window manager must not delete it;
  // the test does so itself at the end.
  w->set_owner_deletes(true);
  auto* timer = new kit::Timer(1000);
  // The window is the timer's recipient, so the script's two ticks reach its handler and take the
  // bar from 4 to 2.
  timer->add_recipient(w);
  run.app().event_manager().add(timer);
  run.app().window_manager().add(w);
  EXPECT_EQ(run.app().run(), kit::ev::closed);
  EXPECT_TRUE(run.errors().empty());

  // The output must equal this text exactly. A dump stands before the log lines of the steps that
  // led to it: the two tick lines follow dump 2, though its bar already shows 2. The 16 typed
  // letters appear as 12, the field's limit. In dump 3 the box comes first because it is in front,
  // and the sample window differs from dump 2 just in its focus, which moved to OK.
  const char* golden = R"(== dump 1
Window "Kit test" 2,2 40x14 frame: border system minimize title owner-deletes
  Prompt "Name:" 1,1 6x1
  StringField #11 8,1 20x1 limit 12
  Button "Show files" 1,3 14x1 check
  Button "PAUSE" 16,3 8x1 toggle value 10001
  Group "Items" 1,5 20x6
    List #13 0,1 18x4 items 3
      Button "/" 0,0 16x1 item indent 0 icon 1
      Button "alpha" 2,0 16x1 item indent 2 icon 3
      Button "home" 1,0 16x1 item indent 1 icon 2
      + ScrollBar 0,0 0x0 vertical
  ComboBox #12 22,5 12x4 items 2
    StringField "*.txt" 0,0 10x1 limit 10
    StringField "*.*" 0,0 10x1 limit 10
  TextBox "Multi-line
text" 22,7 16x2 read-only
  Icon 22,9 4x2 image question
  ProgressBar 1,12 20x1 value 4 of 0..10
  Button "OK" 24,12 6x1 push value 6001 default
  Button "Cancel" 31,12 8x1 push value 6002
log: timer 1000 ms on
== dump 2
Window "Kit test" 2,2 40x14 frame: border system minimize title owner-deletes focus ComboBox "*.*"
  Prompt "Name:" 1,1 6x1
  StringField "abcdefghijkl" #11 8,1 20x1 limit 12
  Button "Show files" 1,3 14x1 [checked] check
  Button "PAUSE" 16,3 8x1 [checked] toggle value 10001
  Group "Items" 1,5 20x6
    List #13 0,1 18x4 items 3 current Button "home"
      Button "/" 0,0 16x1 item indent 0 icon 1
      Button "alpha" 2,0 16x1 item indent 2 icon 3
      Button "home" 1,0 16x1 [current selected] item indent 1 icon 2
      + ScrollBar 0,0 0x0 vertical
  ComboBox "*.*" #12 22,5 12x4 [current] items 2 current StringField "*.*"
    StringField "*.txt" 0,0 10x1 limit 10
    StringField "*.*" 0,0 10x1 [current selected] limit 10
  TextBox "Multi-line
text" 22,7 16x2 read-only
  Icon 22,9 4x2 image question
  ProgressBar 1,12 20x1 value 2 of 0..10
  Button "OK" 24,12 6x1 push value 6001 default
  Button "Cancel" 31,12 8x1 push value 6002
log: wait cursor on
log: wait cursor off
log: tick
log: tick
== dump 3
MessageWindow "Error" 27,10 26x5 frame: border system title focus Button "OK"
  TextBox "OK with 'abcdefghijkl'" 2,1 22x1 read-only
  Button "OK" 8,3 10x1 push value -2996 default ends
Window "Kit test" 2,2 40x14 frame: border system minimize title owner-deletes focus Button "OK"
  Prompt "Name:" 1,1 6x1
  StringField "abcdefghijkl" #11 8,1 20x1 limit 12
  Button "Show files" 1,3 14x1 [checked] check
  Button "PAUSE" 16,3 8x1 [checked] toggle value 10001
  Group "Items" 1,5 20x6
    List #13 0,1 18x4 items 3 current Button "home"
      Button "/" 0,0 16x1 item indent 0 icon 1
      Button "alpha" 2,0 16x1 item indent 2 icon 3
      Button "home" 1,0 16x1 [current selected] item indent 1 icon 2
      + ScrollBar 0,0 0x0 vertical
  ComboBox "*.*" #12 22,5 12x4 items 2 current StringField "*.*"
    StringField "*.txt" 0,0 10x1 limit 10
    StringField "*.*" 0,0 10x1 [current selected] limit 10
  TextBox "Multi-line
text" 22,7 16x2 read-only
  Icon 22,9 4x2 image question
  ProgressBar 1,12 20x1 value 2 of 0..10
  Button "OK" 24,12 6x1 push value 6001 default
  Button "Cancel" 31,12 8x1 push value 6002
log: box "Error": OK with 'abcdefghijkl'
)";
  const std::string out = run.output();
  EXPECT_EQ(out, golden);
  EXPECT_NE(out.find("log: box \"Error\": OK with 'abcdefghijkl'\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("== dump 4"), std::string::npos);  // Cancel closed the window first

  // The double click on home is preceded by a single one. Pressing PAUSE does not stop the timer
  // in this window, so both ticks arrive. The note on the box comes after its ack, and -2996 is
  // the value of the box's OK button.
  EXPECT_EQ(w->notes, (std::vector<std::string>{
                          "entered abcdefghijkl", "show files on", "pause in", "single alpha",
                          "single home", "double home", "filter *.*", "tick, bar at 3", "tick, bar at 2",
                          "box gave -2996", "off screen"}));
  // The window object still exists here, so the empty screen comes from the close and not from a
  // deletion.
  EXPECT_EQ(tvrtest::ScriptKit::screen(), "(empty screen)\n");
  delete w;
}

TEST(KitScript, TheSampleStepsDispatchTheseEvents) {
  // No timer is added in this test, so the events below come from the script's input alone.
  ScriptedApp run({"kittest"}, tvrtest::kSampleSteps);
  auto* w = new SampleWindow;
  w->set_owner_deletes(true);
  run.app().window_manager().add(w);
  EXPECT_EQ(run.app().run(), kit::ev::closed);
  EXPECT_EQ(w->notes, (std::vector<std::string>{"entered abc", "show files on", "box gave -3",
                                                 "off screen"}));
  // Typing sends an event per character, carrying the whole text so far and naming the field as it
  // read before the change: "a", "ab", "abc". Show files has no value and gives just its click; OK
  // has the value 6001, so a second event to the window follows its click. Escape closes the box,
  // which is why the note above reads -3 and not the -2996 of its OK button.
  EXPECT_EQ(run.events(), (std::vector<std::string>{
                              "-4101 click from StringField #11",
                              "-4103 type from StringField #11 text \"a\"",
                              "-4103 type from StringField \"a\" text \"ab\"",
                              "-4103 type from StringField \"ab\" text \"abc\"",
                              "-4104 enter to Window \"Kit test\"",
                              "-4101 click from Button \"Show files\"",
                              "-4101 click from Button \"OK\"",
                              "6001 from Button \"OK\" to Window \"Kit test\"",
                              "-11 close to MessageWindow \"Error\"",  // Escape on the box
                              "-11 close to Window \"Kit test\"",
                          }));
  delete w;
}

TEST(KitScript, MistakesOfTheScriptAreNoted) {
  ScriptedApp run({"kittest"}, "click Nothing\ntype x\nack\nfly\nclose\n");
  // Owned by the window manager, which deletes it at the close, so w must not be used after run()
  // returns.
  auto* w = new SampleWindow;
  run.app().window_manager().add(w);
  EXPECT_EQ(run.app().run(), kit::ev::closed);
  // A faulty line is noted and skipped, so all four are reported and the last line still closes
  // the window. The type line fails because no field was clicked before it.
  EXPECT_EQ(run.errors(), (std::vector<std::string>{"click Nothing: no such target",
                                                     "type x: no field has the focus",
                                                     "ack: no message box in front",
                                                     "fly: unknown line"}));
}

}  // namespace
