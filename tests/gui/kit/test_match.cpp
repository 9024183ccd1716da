// Wildcard matching, text order, sorted lists, fields and bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/kit.h"

namespace {

TEST(KitWildcard, MatchesAsFileNamesDoOnTheOriginalPlatform) {
  struct Case {
    const char* pattern;
    const char* name;
    int match;
  } cases[] = {
      {"*.*", "README", 1},   // a final ".*" also takes a name without a dot
      {"*.*", "a.txt", 1},
      {"*.*", ".profile", 1},
      {"*.TXT", "a.txt", 1},  // case ignored
      {"*.txt", "a.txt.bak", 0},
      {"*.txt", "README", 0},
      {"a?c", "abc", 1},
      {"a?c", "ac", 0},
      {"a?c", "abbc", 0},
      {"a?c.*", "abc", 1},
      {"a?c.*", "abc.d", 1},
      {"a.*", "ab", 0},
      {"*", "", 1},
      {nullptr, "x", 1},
  };
  // A final ".*" may match nothing, but what stands before it must then cover the whole name:
  // "a?c.*" takes "abc", while "a.*" leaves the b of "ab" over and fails. A null pattern matches
  // too.
  for (const Case& c : cases)
    EXPECT_EQ(kit::wildcard_match(c.pattern, c.name), c.match)
        << (c.pattern ? c.pattern : "(none)") << " " << c.name;
}

TEST(KitCompare, LettersWithoutCaseThenBytes) {
  EXPECT_LT(kit::compare_text("apple", "Banana"), 0);
  EXPECT_GT(kit::compare_text("banana", "Apple"), 0);
  // 'D' is 0x44 and 'd' is 0x64, so the capital comes first.
  EXPECT_LT(kit::compare_text("Data", "data"), 0);  // equal without case: by bytes
  EXPECT_EQ(kit::compare_text("same", "same"), 0);
  EXPECT_LT(kit::compare_text(nullptr, "a"), 0);
}

TEST(KitList, SortedListsAreStableAndKeepTheirCurrentItem) {
  kit::List list(0, 0, 20, 10, [](const kit::Object& a, const kit::Object& b) {
    return kit::compare_text(a.text().c_str(), b.text().c_str());
  });
  // Holds the items in the order they were added, so items[2] and items[5] are the two "beta" ones
  // whatever place the list gives them.
  std::vector<kit::Button*> items;
  for (const char* t : {"zeta", "Alpha", "beta", "alpha", "Beta", "beta"}) {
    items.push_back(new kit::Button(0, 0, 20, t, kit::ButtonKind::item));
    list.add(items.back());
  }
  std::vector<std::string> order;
  for (const kit::Object* o : list.children()) order.push_back(o->text());
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "alpha", "Beta", "beta", "beta", "zeta"}));
  // The two "beta" items keep the order they were added in.
  EXPECT_EQ(list.children()[3], items[2]);
  EXPECT_EQ(list.children()[4], items[5]);

  items[1]->press(kit::Event(kit::ev::click, items[1]));
  EXPECT_EQ(list.current_item(), items[1]);
  EXPECT_TRUE(items[1]->has(kit::state::selected | kit::state::current));
  // Pressing another item moves the selection, so items[1] loses it and items[0] becomes the
  // current item, which is deleted next. The list must then report none instead of a dangling
  // pointer.
  items[0]->press(kit::Event(kit::ev::click, items[0]));
  EXPECT_FALSE(items[1]->has(kit::state::selected));
  delete items[0];
  EXPECT_EQ(list.current_item(), nullptr);
  list.clear();
  EXPECT_TRUE(list.children().empty());
}

TEST(KitButton, KindsAndValues) {
  struct Case {
    kit::ButtonKind kind;
    bool checked_after;
  } cases[] = {{kit::ButtonKind::push, false},
               {kit::ButtonKind::check, true},
               {kit::ButtonKind::toggle, true},
               {kit::ButtonKind::item, false}};
  for (const Case& c : cases) {
    kit::Button b(0, 0, 10, "b", c.kind);
    std::vector<int> calls;
    // Reads checked() at the moment of the call, which shows whether the button changed its state
    // before or after calling the function.
    b.set_user_function([&](kit::Object& o, const kit::Event& e) {
      calls.push_back(static_cast<kit::Button&>(o).checked() ? 1 : 0);
      return e.code;
    });
    b.handle_event(kit::Event(kit::ev::click, &b));
    EXPECT_EQ(b.checked(), c.checked_after);
    EXPECT_EQ(calls, (std::vector<int>{c.checked_after ? 1 : 0}));  // the state changes first
    // A disabled button ignores the click, so the count of calls stays at 1.
    b.set_state(kit::state::disabled, true);
    b.handle_event(kit::Event(kit::ev::click, &b));
    EXPECT_EQ(calls.size(), 1u);
  }
  // A derived button receives its own value first.
  struct Opener : kit::Button {
    Opener() : kit::Button(0, 0, 10, "open") { set_value(10000); }
    // The base handler turns a click into the button's value and sends it back through this
    // virtual method, so one click passes here twice: first as click, then as 10000.
    int handle_event(const kit::Event& e) override {
      if (e.code == 10000) return ++opened, 10000;
      return kit::Button::handle_event(e);
    }
    int opened = 0;
  } opener;
  EXPECT_EQ(opener.handle_event(kit::Event(kit::ev::click, &opener)), 10000);
  EXPECT_EQ(opener.opened, 1);
}

TEST(KitStringField, TheLimitCutsTypedText) {
  kit::StringField f(0, 0, 10, "", 5);
  f.handle_event(kit::Event(kit::ev::type, &f, "abcdefgh"));
  EXPECT_EQ(f.text(), "abcde");
  // Built without a limit, the field keeps the 600 characters uncut.
  kit::StringField open(0, 0, 10);
  open.set_text(std::string(600, 'x'));
  EXPECT_EQ(open.text().size(), 600u);
}

TEST(KitBitmap, SixteenColoursAndTransparency) {
  // Two rows of three palette indexes. Each pixel becomes four bytes, so 6 pixels give 24; index 4
  // turns into AA 00 00 with full alpha, and 255 into four zero bytes.
  const unsigned char px[] = {0, 15, 255, 4, 14, 99};
  kit::Bitmap b(3, 2, px);
  EXPECT_EQ(b.pixel(1, 0), 15);
  // A position outside the 3 x 2 bitmap reads as 255, the transparent index, as does the bitmap
  // without pixel data below.
  EXPECT_EQ(b.pixel(5, 5), 255);
  const std::vector<std::uint8_t> rgba = b.rgba();
  ASSERT_EQ(rgba.size(), 24u);
  const std::vector<std::uint8_t> expect = {
      0x00, 0x00, 0x00, 255, 0xFF, 0xFF, 0xFF, 255, 0, 0, 0, 0,
      0xAA, 0x00, 0x00, 255, 0xFF, 0xFF, 0x55, 255, 0, 0, 0, 0,  // 99 is taken as transparent
  };
  EXPECT_EQ(rgba, expect);
  kit::Bitmap empty(4, 4, nullptr);
  EXPECT_EQ(empty.pixel(0, 0), 255);
}

TEST(KitWaitCursor, NestedCursorsKeepItUp) {
  EXPECT_FALSE(kit::WaitCursor::shown());
  {
    kit::WaitCursor outer;
    {
      kit::WaitCursor inner;
    }
    // The inner cursor has ended, yet the outer one still holds the cursor up; it goes away with
    // the last of them.
    EXPECT_TRUE(kit::WaitCursor::shown());
  }
  EXPECT_FALSE(kit::WaitCursor::shown());
}

}  // namespace
