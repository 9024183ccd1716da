// The drop-down button and its list: sizes, the title line, the scroll bar,
// the 100-item limit, where the list opens and what a pick sends.
#include "gui/zonelaunch/zdbtnwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scriptkit.h"

namespace {

// Records the events it gets.
struct Target : kit::Object {
  Target() : kit::Object(0, 0, 0, 0) {}
  // Keeps the codes in arrival order, so comparing the whole vector also catches a missing, extra
  // or repeated event.
  int handle_event(const kit::Event& e) override {
    codes.push_back(e.code);
    return e.code;
  }
  std::vector<int> codes;
};

// Builds each list straight from a record, with no button, and compares the measured size with the
// region taken on screen. The title line appears only when at least two items count: "alpha" and
// "be" with "(none)" give 3 lines and width 6, while "alpha" alone gives 1 line and width 5.
TEST(DropDown, ListSizesAsOneTable) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    bool title;
    // width leaves the scroll bar out and stops at 128; lines counts the title line too;
    // shown_height stops at 5 rows.
    int width, lines, shown_height;  // cells
    bool scroll;
  };
  const Case cases[] = {
      {"one item", {"alpha"}, true, 5, 1, 1, false},
      {"two items and a title", {"alpha", "be"}, true, 6, 3, 3, false},
      {"two items without title", {"alpha", "be"}, false, 5, 2, 2, false},
      {"six items", {"a", "b", "c", "d", "e", "f"}, false, 1, 6, 5, true},
      {"a 200-character item", {std::string(200, 'x'), "y"}, false, 128, 2, 2, false},
      {"the list ends at an empty item", {"a", "", "c"}, true, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    DROP_DOWN_LIST_RECORD r;
    r.items = c.items;
    if (c.title) r.title = "(none)";
    DROP_DOWN_LIST list(r);
    EXPECT_EQ(list.Width(), c.width) << c.name;
    EXPECT_EQ(list.Lines(), c.lines) << c.name;
    EXPECT_EQ(list.HasScrollBar(), c.scroll) << c.name;
    // A scroll bar widens the region by 5 cells but not Width(): six one-letter items give Width()
    // 1 and a region of 6 cells.
    EXPECT_EQ(list.region().width, kit::cells(list.Width() + (c.scroll ? 5 : 0))) << c.name;
    EXPECT_EQ(list.region().height, kit::cells(c.shown_height)) << c.name;
    // The inner list holds a child for every line, also for those scrolled out of view: six
    // children for five shown rows.
    EXPECT_EQ(static_cast<int>(list.VtList()->children().size()), c.lines) << c.name;
  }
  // Flag 0: width and count from the record.
  DROP_DOWN_LIST_RECORD r;
  r.items = {"alpha", "beta"};
  r.flag = 0;
  r.width = 30;
  // The record's numbers win over the two real items, and 7 lines exceed the 5 that fit, hence the
  // scroll bar.
  r.count = 7;
  DROP_DOWN_LIST fixed(r);
  EXPECT_EQ(fixed.Width(), 30);
  EXPECT_EQ(fixed.Lines(), 7);
  EXPECT_TRUE(fixed.HasScrollBar());
}

TEST(DropDown, PicksAndWhatTheySend) {
  struct Case {
    const char* script;
    std::vector<std::string> items;
    bool has_selection;
    const char* selected;
  };
  const Case cases[] = {
      {"click beta\n", {"alpha", "beta"}, true, "beta"},
      {"click (none)\n", {"alpha", "beta"}, false, ""},
      {"close\n", {"alpha", "beta"}, false, ""},
      {"", {"only"}, true, "only"},  // one item: no list, the event at once
      {"", {}, false, ""},
  };
  for (const Case& c : cases) {
    tvrtest::ScriptedApp run({"t"}, c.script);
    auto* w = new kit::Window(2, 3, 40, 10, "owner");
    w->set_owner_deletes(true);
    Target target;
    DROP_DOWN_BUTTON_RECORD r;
    r.left = 4;
    r.top = 2;
    r.width = 11;
    r.caption = "Previous";
    r.event = 10001;
    r.target = &target;
    r.items = c.items;
    r.title = "(none)";
    auto* b = new DROP_DOWN_BUTTON(r);
    w->add(b);
    run.app().window_manager().add(w);
    // The pick is over when this call returns, since the next lines read the received codes and
    // the selection at once.
    EXPECT_EQ(b->handle_event(kit::Event(DROP_DOWN_OPEN)), DROP_DOWN_OPEN) << c.script;
    // Exactly one event goes out even after "(none)", after closing the list and with no items at
    // all, so a receiver must ask SelectedText() whether there was a choice.
    EXPECT_EQ(target.codes, std::vector<int>{10001}) << c.script;
    EXPECT_EQ(b->SelectedText().has_value(), c.has_selection) << c.script;
    if (c.has_selection) {
      EXPECT_EQ(*b->SelectedText(), c.selected) << c.script;
    }
    if (c.items.size() > 1) {
      // The list opened right under the button.
      EXPECT_EQ(b->List()->region().left, b->screen_region().left) << c.script;
      EXPECT_EQ(b->List()->region().top, b->screen_region().bottom()) << c.script;
    }
    EXPECT_TRUE(run.errors().empty()) << c.script;
    // Taken out of the manager before the delete, so that the manager is not left with a pointer
    // to a freed window.
    run.app().window_manager().remove(w);
    delete w;
  }
}

TEST(DropDown, SetListAndAButtonWithoutEventOrList) {
  DROP_DOWN_BUTTON_RECORD r;
  DROP_DOWN_BUTTON b(r);
  std::string text;
  // The text runs "d0, d1;d2, d3;", so two different separators take turns and one of them is two
  // characters long.
  for (int i = 0; i < 120; ++i) text += "d" + std::to_string(i) + (i % 2 ? ";" : ", ");
  b.SetList(text.c_str(), ";, ");
  EXPECT_EQ(b.ItemCount(), 100);
  // The first 100 items are kept in order and the other 20 dropped. An empty item between a comma
  // and its blank would use up a place, and the last one would not be "d99".
  EXPECT_EQ(b.List()->VtList()->children().back()->text(), "d99");
  b.SetList(nullptr, ";, ");  // nothing changes
  EXPECT_EQ(b.ItemCount(), 100);

  // No event, no list: pressing it shows nothing and sends nothing.
  tvrtest::ScriptedApp run({"t"}, "");
  DROP_DOWN_BUTTON empty(DROP_DOWN_BUTTON_RECORD{});
  EXPECT_EQ(empty.handle_event(kit::Event(DROP_DOWN_OPEN)), DROP_DOWN_OPEN);
  EXPECT_TRUE(run.app().event_manager().queue().empty());
  EXPECT_TRUE(run.app().window_manager().windows().empty());
  // Without target the event goes into the queue.
  DROP_DOWN_BUTTON_RECORD q;
  q.event = 10001;
  q.items = {"one"};
  DROP_DOWN_BUTTON queued(q);
  queued.PopUp();
  // An assertion that ends the test, because front() on an empty queue is undefined.
  ASSERT_EQ(run.app().event_manager().queue().size(), 1u);
  EXPECT_EQ(run.app().event_manager().queue().events().front().code, 10001);
  EXPECT_EQ(run.app().event_manager().queue().events().front().source, &queued);
  // The queued event points at the local button as its source, and that button is destroyed before
  // the application is.
  run.app().event_manager().queue().clear();
}

}  // namespace
