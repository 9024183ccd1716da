// The question program: one yes/no question in a dialog, answered through
// the exit code or a response file, with an optional countdown that a PAUSE
// button holds.
//
//   kit::Application app(argc, argv, kit::fltk::make_backend());
//   if (app.start() != kit::started) { ...; return 1; }
//   return QuestionMain(app);
//
// Options (each followed by its value): -tf text file, -ts section, -tt title
// key, -q question key ("%D" and "%T" become the date and the time), -to
// seconds of countdown, -def default answer, -rf response file.
#pragma once

#include <string>

#include "gui/common/strtable.h"
#include "gui/kit/kit.h"

// Dialog flags: which button is the default (Enter) and the default answer.
constexpr int QUESTION_DEFAULT_YES = 2;
constexpr int QUESTION_DEFAULT_NO = 4;
// The event of the PAUSE button.
constexpr int PAUSE_TOGGLED = 10001;

// The program's texts (no file loaded until a "-tf" option comes).
TextTable& QuestionTexts();

// Runs the question with the application's arguments and returns the exit
// code: 0 YES, 1 NO; 0 whatever the answer with a response file; -1 when the
// response file cannot be created.
int QuestionMain(kit::Application& app);

// The text with every "%D" replaced by the date ("%d-%b-%Y") and then every
// "%T" by the time ("%H:%M:%S"), local time of the platform clock, English
// month names. The text is kept whole.
std::string SubstituteDateTime(const char* text);

// The "-to" value read as "%d" reads it: leading blanks, a sign and digits,
// trailing text ignored; -1 without digits; saturated to the range of int.
int ReadSeconds(const char* text);

// The question dialog (client area 50 x 8 cells, centred). With a countdown
// of at least one second it has a countdown bar, a PAUSE toggle and a timer
// of 1000 ms; each tick lowers the bar, and at 0 the dialog closes (its modal
// loop ends with kit::ev::closed). YES and NO end it with kit::ev::yes and
// kit::ev::no. The class name stays the base's.
class QuestionDialog : public kit::Dialog {
 public:
  QuestionDialog(const std::string& title, const std::string& yes, const std::string& no,
                 const std::string& pause, int flags, int seconds, const char* format, ...)
      __attribute__((format(printf, 8, 9)));
  ~QuestionDialog() override;
  int handle_event(const kit::Event& event) override;

  kit::Timer* timer() const { return timer_; }
  kit::ProgressBar* bar() const { return bar_; }
  kit::Button* pause() const { return pause_; }

 private:
  kit::Timer* timer_ = nullptr;
  kit::ProgressBar* bar_ = nullptr;
  kit::Button* pause_ = nullptr;
};
