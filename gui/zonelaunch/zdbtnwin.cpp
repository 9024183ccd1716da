/*
 * Implements a button with a modal pop-up list. A click reaches the button as DROP_DOWN_OPEN,
 * PopUp runs the list under it, and picking a row ends that run. The button then sends its event,
 * and the receiver asks SelectedText for the result. Fill rebuilds rows, size and scroll bar
 * together, so it can be called again whenever the texts change.
 */
#include "gui/zonelaunch/zdbtnwin.h"

#include <algorithm>
#include <cstring>

DROP_DOWN_LIST::DROP_DOWN_LIST(const DROP_DOWN_LIST_RECORD& record)
    : kit::Dialog(0, 0, 0, 0), record_(record) {
  set_frame({.border = true, .system = false, .minimize = false, .maximize = false, .title = false});
  list_ = new kit::List(0, 0, 0, 0);
  add(list_);
  scroll_ = new kit::ScrollBar(true);
  Fill(record_.items);
}

DROP_DOWN_LIST::~DROP_DOWN_LIST() {
  // While attached the bar is left to list_; only a detached one is still owned here.
  if (!scroll_attached_) delete scroll_;
}

void DROP_DOWN_LIST::Fill(const std::vector<std::string>& items) {
  list_->clear();
  items_.clear();
  for (const std::string& i : items) {
    // The first empty text ends the list: "a", "", "b" shows only "a".
    if (i.empty()) break;
    items_.push_back(i);
  }
  const int n = static_cast<int>(items_.size());
  // With a single item there is nothing to choose, so the title row is left out.
  const bool title_line = n > 1 && record_.title.has_value();
  if (record_.flag == 1) {
    int width = record_.width;
    for (const std::string& i : items_) width = std::max(width, static_cast<int>(i.size()));
    if (title_line) width = std::max(width, static_cast<int>(record_.title->size()));
    // The width is capped at 128 cells: 127 stays, 200 becomes 128.
    if (width > 127) width = 128;
    width_ = width;
    lines_ = title_line ? n + 1 : n;
  } else {
    width_ = record_.width;
    lines_ = record_.count;
  }
  int shown = lines_;
  // Five items plus a title make six lines: five are visible and the bar is attached. The flag
  // keeps a second Fill from attaching it twice.
  if (lines_ >= 6) {
    shown = 5;
    if (!scroll_attached_) {
      list_->add_support(scroll_);
      scroll_attached_ = true;
    }
  } else if (scroll_attached_) {
    list_->remove_support(scroll_);
    scroll_attached_ = false;
  }
  auto add_item = [&](const std::string& text) {
    auto* b = new kit::Button(0, 0, width_, text, kit::ButtonKind::item);
    b->set_user_function([this](kit::Object&, const kit::Event& e) {
      // end is called only during a modal run; a row event at another time just returns its code.
      if (running()) end(kit::ev::ok);
      return e.code;
    });
    list_->add(b);
  };
  if (title_line) add_item(*record_.title);
  for (const std::string& i : items_) add_item(i);
  const int width = width_ + (scroll_attached_ ? 5 : 0);
  list_->set_region({0, 0, kit::cells(width), kit::cells(shown)});
  set_region({region().left, region().top, kit::cells(width), kit::cells(shown)});
}

std::optional<std::string> DROP_DOWN_LIST::SelectedText() const {
  if (items_.size() > 1) {
    const kit::Object* current = list_->current_item();
    if (current == nullptr) return std::nullopt;
    // Compared by text, so an item worded like the title also counts as no choice.
    if (record_.title.has_value() && current->text() == *record_.title) return std::nullopt;
    return current->text();
  }
  if (items_.size() == 1) return items_[0];
  return std::nullopt;
}

DROP_DOWN_BUTTON::DROP_DOWN_BUTTON(const DROP_DOWN_BUTTON_RECORD& record)
    : kit::Button(record.left, record.top, record.width, record.caption),
      event_(record.event),
      target_(record.target) {
  set_value(DROP_DOWN_OPEN);
  DROP_DOWN_LIST_RECORD lr;
  lr.items = record.items;
  lr.title = record.title;
  list_ = new DROP_DOWN_LIST(lr);
}

DROP_DOWN_BUTTON::~DROP_DOWN_BUTTON() {
  if (kit::WindowManager* wm = kit::window_manager()) wm->remove(list_);
  delete list_;
}

int DROP_DOWN_BUTTON::handle_event(const kit::Event& event) {
  if (event.code == DROP_DOWN_OPEN) {
    PopUp();
    return DROP_DOWN_OPEN;
  }
  return kit::Button::handle_event(event);
}

void DROP_DOWN_BUTTON::PopUp() {
  // With no item or one item no window opens, but the event below is still sent. It is also sent
  // when the list closes without a pick, so receivers must check SelectedText.
  if (list_->ItemCount() > 1) {
    // Right under the button, on the screen.
    const kit::Rect r = screen_region();
    kit::Rect at = list_->region();
    at.left = r.left;
    at.top = r.bottom();
    list_->set_region(at);
    list_->run();
  }
  if (event_ == -2) return;
  kit::Event e(event_, this);
  // A target is called directly, before PopUp returns; without one the event waits in the queue.
  if (target_ != nullptr) {
    target_->handle_event(e);
  } else {
    kit::put_event(e);
  }
}

void DROP_DOWN_BUTTON::SetList(const char* text, const char* separators) {
  if (text == nullptr) return;
  std::vector<std::string> items;
  std::string token;
  auto flush = [&] {
    // Empty pieces are dropped, so "a;, b" gives "a" and "b"; Fill would stop at an empty one.
    // Pieces beyond the limit are ignored.
    if (!token.empty() && static_cast<int>(items.size()) < DROP_DOWN_MAX_ITEMS)
      items.push_back(token);
    token.clear();
  };
  for (const char* p = text; *p != 0; ++p) {
    if (separators != nullptr && std::strchr(separators, *p) != nullptr) {
      flush();
    } else {
      token += *p;
    }
  }
  flush();
  list_->Fill(items);
}
