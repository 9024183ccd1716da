/*
 * Asks one yes/no question in a modal dialog and turns the answer into an exit code or a response
 * file. QuestionMain reads the options, loads texts into the shared table, looks up the question
 * and captions there and runs the dialog. With a time limit, the dialog counts a progress bar down
 * on timer ticks, and its pause button switches the timer off and on. A dialog that ends as closed
 * counts as the default answer.
 */
#include "gui/yesnobox/question.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "gui/yesnobox/z5utils.h"
#include "platform/platform.h"

namespace {

TextTable g_texts;

// Measures first, then formats into a string of the right size. The measuring pass runs on a copy
// because it uses up the list the second pass still needs. An empty or failed result gives an
// empty string.
std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// strftime in the C locale, whatever the user's locale.
std::string c_time_text(const char* format, const std::tm& tm) {
  // Enough for the two formats used here, which give 11 and 8 characters in the C locale; a longer
  // result would make strftime return 0 and the text empty.
  char buffer[64];
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::size_t n = 0;
  if (c != static_cast<locale_t>(0)) {
    n = strftime_l(buffer, sizeof buffer, format, &tm, c);
    freelocale(c);
  } else {
    n = std::strftime(buffer, sizeof buffer, format, &tm);
  }
  return std::string(buffer, n);
}

}  // namespace

TextTable& QuestionTexts() { return g_texts; }

// Null counts as an empty text. Date and time come from a single clock reading, so they cannot
// fall on different sides of midnight.
std::string SubstituteDateTime(const char* text) {
  std::string out = text != nullptr ? text : "";
  const std::time_t now = static_cast<std::time_t>(platform::now_seconds());
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string date = c_time_text("%d-%b-%Y", tm);
  const std::string time = c_time_text("%H:%M:%S", tm);
  if (out.find("%D") != std::string::npos) {
    // The source text is passed as a separate copy, so it does not point into the string being
    // rewritten.
    const std::string copy = out;
    ReplaceAll(out, copy.c_str(), "%D", date.c_str());
  }
  if (out.find("%T") != std::string::npos) {
    const std::string copy = out;
    ReplaceAll(out, copy.c_str(), "%T", time.c_str());
  }
  return out;
}

// Skips white space, takes an optional sign and reads digits up to the first other character: "
// 12s" gives 12 and "-5" gives -5. Null or a missing digit gives -1, and values outside the int
// range are clamped to it.
int ReadSeconds(const char* text) {
  if (text == nullptr) return -1;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    // Digits are no longer added once value exceeds INT_MAX + 1. This keeps it far from
    // overflowing long long, yet large enough to be clamped below.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

QuestionDialog::QuestionDialog(const std::string& title, const std::string& yes,
                               const std::string& no, const std::string& pause, int flags,
                               int seconds, const char* format, ...)
    : kit::Dialog(0, 0, 50, 8, title) {
  set_frame({.border = true, .system = true, .minimize = true, .maximize = true, .title = true});
  set_centred(true);

  va_list args;
  va_start(args, format);
  const std::string question = vformat(format, args);
  va_end(args);

  auto* gm = new kit::GeometryManager;
  add(new kit::Icon(1, 1, kit::Image::question));
  auto* text = new kit::TextBox(6, 1, 1, 3, question, /*read_only=*/true);
  add(text);
  gm->add_constraint(MakeStretchAttachment(text, 2, 1));

  // Without a time limit none of the countdown objects is made, which is why the event handler and
  // the destructor test the pointers.
  if (seconds >= 1) {
    bar_ = new kit::ProgressBar(10, 4, 1, 1, 0, seconds, seconds);
    add(bar_);
    timer_ = new kit::Timer(1000, /*on=*/true);
    timer_->add_recipient(this);
    if (kit::EventManager* events = kit::event_manager()) {
      events->add(timer_);
    }
    pause_ = new kit::Button(0, 4, 6, pause, kit::ButtonKind::toggle);
    // The button has a value but does not end the dialog, so its event reaches handle_event and
    // the modal loop goes on.
    pause_->set_value(PAUSE_TOGGLED);
    add(pause_);
    gm->add_constraint(MakeAttachmentTo(bar_, pause_, 2, true, 0));
    gm->add_constraint(MakeAttachment(pause_, 2, 10));
  }

  auto* yes_button = new kit::Button(10, 6, 10, yes);
  yes_button->set_value(kit::ev::yes);
  yes_button->set_ends_dialog(true);
  auto* no_button = new kit::Button(30, 6, 10, no);
  no_button->set_value(kit::ev::no);
  no_button->set_ends_dialog(true);
  if ((flags & QUESTION_DEFAULT_YES) != 0) yes_button->set_default(true);
  if ((flags & QUESTION_DEFAULT_NO) != 0) no_button->set_default(true);
  add(yes_button);
  add(no_button);
  // The manager must be a support object before layout() runs, because layout() looks for geometry
  // managers only there.
  add_support(gm);
  layout();
}

QuestionDialog::~QuestionDialog() {
  if (timer_ != nullptr) {
    // With an event manager present the timer is not deleted here, so it is detached and stopped
    // to keep ticks from reaching a destroyed dialog.
    timer_->remove_recipient(this);
    timer_->switch_on(false);
    // A timer that no event manager took is ours.
    if (kit::event_manager() == nullptr) delete timer_;
  }
}

int QuestionDialog::handle_event(const kit::Event& event) {
  if (event.code == kit::ev::tick && bar_ != nullptr) {
    // With 3 seconds the bar goes 3, 2, 1, 0 and the third tick queues ev::close_alias. Later
    // ticks find before at 0 and queue nothing more.
    const int before = bar_->value();
    bar_->set_value(before - 1);
    if (before > 0 && bar_->value() == 0) kit::put_event(kit::Event(kit::ev::close_alias));
    return event.code;
  }
  if (event.code == PAUSE_TOGGLED && timer_ != nullptr && pause_ != nullptr) {
    // The toggle flips its checked state before it sends its value, so checked here means the
    // button has just been pressed in.
    timer_->handle_event(kit::Event(pause_->checked() ? kit::ev::timer_off : kit::ev::timer_on));
    return event.code;
  }
  return kit::Dialog::handle_event(event);
}

int QuestionMain(kit::Application& app) {
  std::string tf = "-tf", ts = "-ts", tt = "-tt", q = "-q", to = "0", def = "Y", rf;
  bool has_rf = false;
  const std::vector<std::string>& args = app.args();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* value = nullptr;
    if (a == "-tf") value = &tf;
    else if (a == "-ts") value = &ts;
    else if (a == "-tt") value = &tt;
    else if (a == "-q") value = &q;
    else if (a == "-to") value = &to;
    else if (a == "-def") value = &def;
    else if (a == "-rf") value = &rf;
    if (value == nullptr) continue;
    // An option at the very end keeps its default. The next argument is taken even if it looks
    // like an option: "-q -to 5" makes "-to" the question's key and ignores the 5.
    if (i + 1 < args.size()) {
      *value = args[++i];
      if (value == &rf) has_rf = true;
    }
    if (a == "-tf") g_texts.Load(tf.c_str());
  }

  // A Y in either case anywhere in the value chooses yes; "N" or an empty value chooses no.
  const bool default_yes = def.find_first_of("Yy") != std::string::npos;
  const int flags = default_yes ? QUESTION_DEFAULT_YES : QUESTION_DEFAULT_NO;
  const int default_answer = default_yes ? kit::ev::yes : kit::ev::no;
  int seconds = ReadSeconds(to.c_str());
  // Unreadable and negative times become 0, which builds the dialog without a countdown.
  if (seconds < 1) seconds = 0;

  // Copies: a lookup's text lives only until the text database changes.
  const std::string question =
      SubstituteDateTime(g_texts.Lookup(ts.c_str(), q.c_str(), true));
  const std::string pause = g_texts.Lookup(ts.c_str(), "PAUSE", true);
  const std::string no = g_texts.Lookup(ts.c_str(), "NO", true);
  const std::string yes = g_texts.Lookup(ts.c_str(), "YES", true);
  const std::string title = g_texts.Lookup(ts.c_str(), tt.c_str(), true);

  int answer;
  {
    // The question goes through "%s" so that percent signs in it are not read as conversions.
    QuestionDialog dialog(title, yes, no, pause, flags, seconds, "%s", question.c_str());
    answer = dialog.run();
  }
  // ev::closed is also what run returns when an exit event ends the loop or the dialog could not
  // run, so those cases take the default too.
  if (answer == kit::ev::closed) answer = default_answer;
  int code = answer == kit::ev::yes ? 0 : 1;

  if (has_rf && !rf.empty()) {
    // With a response file the file carries the answer: created or emptied for yes, removed for
    // no. The code is then 0 for either answer, and -1 when the file cannot be created.
    code = 0;
    if (answer == kit::ev::yes) {
      std::FILE* f = std::fopen(rf.c_str(), "w");
      if (f == nullptr) {
        kit::MessageWindow::show("Internal Error",
                                 "Could not create response file '" + rf + "'");
        code = -1;
      } else {
        std::fclose(f);
      }
    } else {
      // unlink, not remove: a directory named by mistake is never taken.
      ::unlink(rf.c_str());
    }
  }
  return code;
}
