/*
 * Builds a window whose controls record their use as lines in notes, so that a test can compare
 * what happened with what it expected. Handlers set on single controls write their notes directly,
 * while the values given to PAUSE, OK and Cancel come back as event codes in handle_event. The
 * window installs its own error system for its lifetime, and the OK branch reports through
 * whichever one is current. Numbers, captions and values tie the controls to the script steps and
 * to the switch, so they must be changed together.
 */
#include "tests/support/kitsample.h"

namespace tvrtest {

namespace {

const unsigned char kFolder[] = {
    255, 6, 6, 255, 255, 255,  //
    6,   14, 14, 6, 6, 6,      //
    6,   14, 14, 14, 14, 6,    //
    6,   6,  6,  6,  6,  6,    //
};

}  // namespace

const char* const kSampleSteps =
    "click #11\n"
    "type abc\n"
    "key Enter\n"
    "click Show files\n"
    "click OK\n"
    "key Escape\n"
    "close\n";

// The header declares errors_ ahead of previous_errors_, so it is already constructed when its
// address is installed here.
SampleWindow::SampleWindow()
    : kit::Window(2, 2, 40, 14, "Kit test"), previous_errors_(kit::set_error_system(&errors_)),
      icon_(6, 4, kFolder) {
  set_frame({.border = true, .system = true, .minimize = true, .maximize = false});
  add(new kit::Prompt(1, 1, 6, "Name:"));
  name = new kit::StringField(8, 1, 20, "", 12);
  // The script's "click #11" finds the field by this number.
  name->set_number(11);
  name->set_enter_function([this](kit::Object& o, const kit::Event& e) {
    kit::WaitCursor busy;
    notes.push_back("entered " + o.text());
    return e.code;
  });
  add(name);

  show_files = new kit::Button(1, 3, 14, "Show files", kit::ButtonKind::check);
  show_files->set_user_function([this](kit::Object& o, const kit::Event& e) {
    // The cast holds because this handler is set on show_files, which is a Button.
    notes.push_back(std::string("show files ") + (static_cast<kit::Button&>(o).checked() ? "on" : "off"));
    return e.code;
  });
  add(show_files);
  pause = new kit::Button(16, 3, 8, "PAUSE", kit::ButtonKind::toggle);
  pause->set_value(10001);
  add(pause);

  auto* group = new kit::Group(1, 5, 20, 6, "Items");
  list = new kit::List(0, 1, 18, 4, [](const kit::Object& a, const kit::Object& b) {
    return kit::compare_text(a.text().c_str(), b.text().c_str());
  });
  list->set_number(13);
  // The texts are deliberately out of alphabetical order, so the list's comparison function has
  // something to sort.
  const char* texts[] = {"/", "home", "alpha"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new kit::Button(i, 0, 16, texts[i], kit::ButtonKind::item);
    item->set_icon(&icon_, i + 1);
    item->set_user_function([this](kit::Object& o, const kit::Event& e) {
      notes.push_back((e.code == kit::ev::dclick ? "double " : "single ") + o.text());
      return e.code;
    });
    list->add(item);
  }
  list->add_support(new kit::ScrollBar);
  group->add(list);
  add(group);

  filter = new kit::ComboBox(22, 5, 12, 4);
  filter->set_number(12);
  for (const char* f : {"*.txt", "*.*"}) {
    auto* item = new kit::StringField(0, 0, 10, f, 10);
    item->set_user_function([this](kit::Object& o, const kit::Event& e) {
      notes.push_back("filter " + o.text());
      return e.code;
    });
    filter->add(item);
  }
  add(filter);

  add(new kit::TextBox(22, 7, 16, 2, "Multi-line\ntext"));
  add(new kit::Icon(22, 9, kit::Image::question));
  bar = new kit::ProgressBar(1, 12, 20, 1, 0, 10, 4);
  add(bar);

  ok = new kit::Button(24, 12, 6, "OK");
  ok->set_value(6001);
  ok->set_default(true);
  add(ok);
  cancel = new kit::Button(31, 12, 8, "Cancel");
  cancel->set_value(6002);
  add(cancel);
}

// The earlier error system goes back in before errors_ is destroyed, so no pointer to a dead
// member stays installed.
SampleWindow::~SampleWindow() { kit::set_error_system(previous_errors_); }

int SampleWindow::handle_event(const kit::Event& event) {
  switch (event.code) {
    case 6001: {
      int r = kit::error_system()->reportf("OK with '%s'", name->text().c_str());
      notes.push_back("box gave " + std::to_string(r));
      return event.code;
    }
    case 6002: {
      // Cancel does not close the window directly; it posts a close event with this window as
      // target, the same event code a close would carry.
      kit::Event close(kit::ev::close);
      close.target = this;
      kit::put_event(close);
      return event.code;
    }
    case 10001:
      notes.push_back(std::string("pause ") + (pause->checked() ? "in" : "out"));
      return event.code;
    case kit::ev::tick:
      bar->set_value(bar->value() - 1);
      // The value is read back after being set, so the note shows what the bar holds, not what was
      // asked for.
      notes.push_back("tick, bar at " + std::to_string(bar->value()));
      return event.code;
    case kit::ev::off_screen:
      notes.push_back("off screen");
      return event.code;
    default:
      // Codes not handled above go to the base class; the cases above return without calling it.
      return kit::Window::handle_event(event);
  }
}

}  // namespace tvrtest
