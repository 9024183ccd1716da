// A test window that holds one object of every kind of the window kit, with
// handlers that note what the program saw, for the scripted and the display
// tests of the kit.
//
//   Window "Kit test" 40 x 14 cells:
//     Prompt "Name:"            1,1    StringField #11 8,1 (limit 12, Enter notes the text)
//     check box "Show files"    1,3    toggle "PAUSE" 16,3 (value 10001)
//     Group "Items" 1,5 20x6 with a sorted List #13 of three items (icon types 1 to 3) and a scroll bar
//     ComboBox #12 22,5 with the items "*.txt" and "*.*"
//     TextBox 22,7   Icon (question) 22,9   ProgressBar 1,12 (0..10, at 4)
//     "OK" 24,12 (default, value 6001: reports "OK with '<name>'" in the error box)
//     "Cancel" 31,12 (value 6002: closes the window)
//   Enter in the name field runs under the wait cursor; a timer's tick lowers the bar by one.
#pragma once

#include <string>
#include <vector>

#include "gui/kit/kit.h"

namespace tvrtest {

class SampleWindow : public kit::Window {
 public:
  SampleWindow();
  ~SampleWindow() override;
  int handle_event(const kit::Event& event) override;

  // What the handlers saw, one line each.
  std::vector<std::string> notes;

  kit::StringField* name = nullptr;
  kit::Button* show_files = nullptr;
  kit::Button* pause = nullptr;
  kit::List* list = nullptr;
  kit::ComboBox* filter = nullptr;
  kit::ProgressBar* bar = nullptr;
  kit::Button* ok = nullptr;
  kit::Button* cancel = nullptr;

 private:
  kit::ErrorSystem errors_;
  kit::ErrorSystem* previous_errors_;
  kit::Bitmap icon_;
};

// The script lines of the steps both the scripted and the display test take:
// a click into the name field, typing, Enter, the check box, OK (which shows
// the error box), Escape on the box, and the window's close command.
extern const char* const kSampleSteps;

}  // namespace tvrtest
