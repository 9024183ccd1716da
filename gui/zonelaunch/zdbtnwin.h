// A push button that pops up a small list of texts right under itself and,
// once the user has picked one, tells a target object or the event queue.
//
//   DROP_DOWN_BUTTON_RECORD r;
//   r.left = 0; r.width = 11; r.caption = "Previous";
//   r.event = DROP_DOWN_CHOSEN; r.target = owner;
//   r.title = "(none)";
//   auto* b = new DROP_DOWN_BUTTON(r);
//   b->SetList("/work/a;/work/b", ";, ");
//   ... a click opens the list; owner->handle_event gets DROP_DOWN_CHOSEN
//   with the button as its source; b->SelectedText() is the pick.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/kit/kit.h"

constexpr int DROP_DOWN_OPEN = 10000;
constexpr int DROP_DOWN_MAX_ITEMS = 100;

struct DROP_DOWN_LIST_RECORD {
  std::vector<std::string> items;
  std::optional<std::string> title;
  int width = 0;  // cells
  int count = 0;  // visible lines
  int flag = 1;   // 1: width and count from the items; 0: from the record
};

// The modal list window.
class DROP_DOWN_LIST : public kit::Dialog {
 public:
  explicit DROP_DOWN_LIST(const DROP_DOWN_LIST_RECORD& record);
  ~DROP_DOWN_LIST() override;

  void Fill(const std::vector<std::string>& items);
  // More than one item: the current item's text, none when that is the
  // title or nothing was picked; one item: it; none: none.
  std::optional<std::string> SelectedText() const;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  int Width() const { return width_; }
  int Lines() const { return lines_; }
  bool HasScrollBar() const { return scroll_attached_; }
  kit::List* VtList() const { return list_; }

 private:
  DROP_DOWN_LIST_RECORD record_;
  std::vector<std::string> items_;
  kit::List* list_;
  kit::ScrollBar* scroll_;
  bool scroll_attached_ = false;
  int width_ = 0, lines_ = 0;
};

struct DROP_DOWN_BUTTON_RECORD {
  int left = 0, top = 0, width = 20;
  std::string caption;
  int event = -2;                  // -2: none
  kit::Object* target = nullptr;   // none: the event queue
  std::vector<std::string> items;
  std::optional<std::string> title;
};

class DROP_DOWN_BUTTON : public kit::Button {
 public:
  explicit DROP_DOWN_BUTTON(const DROP_DOWN_BUTTON_RECORD& record);
  ~DROP_DOWN_BUTTON() override;
  int handle_event(const kit::Event& event) override;

  // Pops the list up (two items or more) and sends the event.
  void PopUp();
  // Splits text at any of the separators (at most 100 items) and fills the list.
  void SetList(const char* text, const char* separators);
  std::optional<std::string> SelectedText() const { return list_->SelectedText(); }
  int ItemCount() const { return list_->ItemCount(); }
  DROP_DOWN_LIST* List() const { return list_; }

 private:
  DROP_DOWN_LIST* list_;
  int event_;
  kit::Object* target_;
};
