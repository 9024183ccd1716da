// The layout helpers: attachments checked through the geometry manager, the
// walk order over a small tree and its stopping rules, the state setter.
#include "gui/yesnobox/z5utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Z5Attachments, TheMakersAsTheGeometryManagerAppliesThem) {
  struct Case {
    const char* name;
    // One table serves three functions, so each row names its maker and leaves unused fields at a
    // neutral value.
    int maker;  // 0 MakeAttachment, 1 MakeStretchAttachment, 2 MakeAttachmentTo
    // 0 is the left side, 1 the top, 2 the right and 3 the bottom, as the wanted regions show.
    int side;
    int offset;
    // The rows for MakeStretchAttachment leave this false although their attachments do stretch;
    // the check on stretch() below allows for that.
    bool stretch;  // for MakeAttachmentTo
    kit::Rect want;  // the object's region afterwards, tenths of a cell
  };
  // Client area 50 x 8; the object starts at 10,4 size 5x1; the reference at 30,2 size 6x2.
  const Case cases[] = {
      {"moved to the right edge", 0, 2, 10, false, {350, 40, 50, 10}},
      {"moved to the bottom", 0, 3, 1, false, {100, 60, 50, 10}},
      {"moved to the left", 0, 0, 2, false, {20, 40, 50, 10}},
      {"moved to the top", 0, 1, 0, false, {100, 0, 50, 10}},
      {"right edge stretched", 1, 2, 1, false, {100, 40, 390, 10}},
      {"bottom stretched", 1, 3, 0, false, {100, 40, 50, 40}},
      {"right to the reference's left, stretched", 2, 2, 0, true, {100, 40, 200, 10}},
      {"right to the reference's left, moved", 2, 2, 1, false, {240, 40, 50, 10}},
      {"left to the reference's right, moved", 2, 0, 0, false, {360, 40, 50, 10}},
      {"top to the reference's bottom, moved", 2, 1, 1, false, {100, 50, 50, 10}},
  };
  // Moving keeps the size: a right offset of 10 puts the left edge at 50 - 10 - 5 = 35, which is
  // 350 in tenths. Stretching keeps the opposite edge: with offset 1 the right edge goes to 49
  // while the left stays at 10, so the width is 39. Against the reference, the right side meets
  // its left edge at 30 and the left side meets its right edge at 30 + 6 = 36.
  for (const Case& c : cases) {
    // Each row gets a new window, because layout() changes the object's region and the next row
    // needs the starting place again.
    kit::Window w(0, 0, 50, 8);
    auto* o = new kit::Button(10, 4, 5, "o");
    // The last argument is the height. Two rows make the reference's bottom lie at 4, so the top
    // attachment with offset 1 lands at 5.
    auto* ref = new kit::Button(30, 2, 6, "ref", kit::ButtonKind::push, false, 2);
    w.add(o);
    w.add(ref);
    auto* gm = new kit::GeometryManager;
    kit::Attachment* a = c.maker == 0   ? MakeAttachment(o, c.side, c.offset)
                         : c.maker == 1 ? MakeStretchAttachment(o, c.side, c.offset)
                                        : MakeAttachmentTo(o, ref, c.side, c.stretch, c.offset);
    EXPECT_EQ(static_cast<int>(a->side()), c.side) << c.name;
    EXPECT_EQ(a->offset(), c.offset) << c.name;
    EXPECT_EQ(a->stretch(), c.maker == 1 || (c.maker == 2 && c.stretch)) << c.name;
    // An attachment to the window's own edge has no reference object.
    EXPECT_EQ(a->reference(), c.maker == 2 ? ref : nullptr) << c.name;
    // The constraint has to be in the manager and the manager in the window before layout() runs,
    // since that call is what applies it.
    gm->add_constraint(a);
    w.add_support(gm);
    w.layout();
    EXPECT_EQ(o->region(), c.want) << c.name;
  }
}

TEST(Z5Attachments, ARelativeConstraintKeepsItsTwoSettings) {
  kit::Window w(0, 0, 50, 8);
  auto* ref = new kit::Button(0, 0, 20, "ref");
  auto* o = new kit::Button(0, 2, 5, "o");
  w.add(ref);
  w.add(o);
  // The second argument, 0, selects the width. The object starts 5 cells wide, so the 150 tenths
  // at the end can come only from the constraint.
  kit::RelativeConstraint* r = MakeRelativeConstraint(o, 0, ref, 3, 4);
  EXPECT_EQ(r->kind(), kit::RelativeConstraint::Kind::width);
  EXPECT_EQ(r->reference(), ref);
  EXPECT_EQ(r->numerator(), 3);
  EXPECT_EQ(r->denominator(), 4);
  auto* gm = new kit::GeometryManager;
  gm->add_constraint(r);
  w.add_support(gm);
  w.layout();
  EXPECT_EQ(o->region().width, 150);  // 3/4 of 20 cells
}

// A small tree: a window with a frame, a button, a list of two items and an
// inner window with one button.
struct Tree {
  Tree() : w(0, 0, 40, 10, "outer") {
    // Border and title make the two FramePart objects that the walks see. The inner window
    // switches its frame off and adds none, so both belong to the outer one.
    w.set_frame({.border = true, .system = false, .title = true});
    w.set_number(1);
    auto* b = new kit::Button(0, 0, 5, "b");
    b->set_number(2);
    list = new kit::List(0, 1, 10, 4);
    list->set_number(3);
    // Items are a kind of their own in the walk: flag 1 alone passes them over, and the full walk
    // with 7 reaches them.
    auto* i1 = new kit::Button(0, 0, 5, "i1", kit::ButtonKind::item);
    i1->set_number(4);
    auto* i2 = new kit::Button(0, 0, 5, "i2", kit::ButtonKind::item);
    i2->set_number(5);
    list->add(i1);
    list->add(i2);
    auto* inner = new kit::Window(0, 6, 10, 3, "inner");
    inner->set_frame({.border = false, .system = false, .title = false});
    inner->set_number(6);
    auto* ib = new kit::Button(0, 0, 5, "ib");
    // The number 2 is used twice on purpose, at two depths, so that the tests can tell "the first
    // with this number" from "every object with it".
    ib->set_number(2);
    inner->add(ib);
    // The order of these calls fixes the walk order and the indexes 0, 1 and 2 by which the state
    // test picks its children.
    w.add(b);
    w.add(list);
    w.add(inner);
  }
  kit::Window w;
  // Points into the window's children, so it is good only as long as the tree.
  kit::List* list;
};

struct Visit {
  std::vector<std::string> seen;
  // No object in the tree has the number -1, so the default lets visit return 0 throughout.
  int stop_at = -1;  // number id whose callback returns result
  int result = 0;
};

int visit(kit::Object* o, void* arg) {
  auto* v = static_cast<Visit*>(arg);
  // Frame parts carry no number and are noted by class name instead. The visit is recorded before
  // the result is chosen, so the object that stops a walk is still the last entry.
  v->seen.push_back(o->number() != 0 ? "#" + std::to_string(o->number()) : o->class_name());
  return o->number() == v->stop_at ? v->result : 0;
}

TEST(Z5Walk, OrderAndStoppingRules) {
  struct Case {
    const char* name;
    int flags;
    int stop_at;
    int result;
    int want_result;
    std::vector<std::string> want;
  };
  // Depth first: an object comes before its children, and the window's frame parts come after the
  // whole tree of children.
  const std::vector<std::string> all = {"#1", "#2", "#3", "#4", "#5", "#6", "#2",
                                        "FramePart", "FramePart"};
  const Case cases[] = {
      {"the window alone", 0, -1, 0, 0, {"#1"}},
      {"children, no items", 1, -1, 0, 0, {"#1", "#2", "#3", "#6", "#2"}},
      {"support only", 2, -1, 0, 0, {"#1", "FramePart", "FramePart"}},
      {"everything", 7, -1, 0, 0, all},
      {"a positive result of a button goes on", 7, 2, 5, 0, all},
      {"a negative result of an item stops", 7, 4, -7, -7, {"#1", "#2", "#3", "#4"}},
      {"a positive result of the inner window stops", 7, 6, 9, 9,
       {"#1", "#2", "#3", "#4", "#5", "#6"}},
      {"a positive result of the root stops", 7, 1, 3, 3, {"#1"}},
  };
  // A positive result stops the walk when a window gives it, but not when a button does; there it
  // is dropped and the walk returns 0. A negative one stops it even from an item. Where the inner
  // window stops the walk, its own button is not reached.
  for (const Case& c : cases) {
    Tree t;
    Visit v;
    v.stop_at = c.stop_at;
    v.result = c.result;
    EXPECT_EQ(WalkObject(&t.w, visit, &v, c.flags), c.want_result) << c.name;
    EXPECT_EQ(v.seen, c.want) << c.name;
  }
  // A list walked from its first object: a window in it is walked whole.
  Tree t;
  Visit v;
  std::vector<kit::Object*> list = {t.list, &t.w};
  EXPECT_EQ(WalkObjectList(list, visit, &v, 1), 0);
  // The list object shows up twice: once as the first entry given and once as a child of the
  // window. Its items are missing because flag 1 leaves them out.
  EXPECT_EQ(v.seen, (std::vector<std::string>{"#3", "#1", "#2", "#3", "#6", "#2"}));
}

TEST(Z5State, SetStateByNumberSwitchesEveryObjectWithTheId) {
  Tree t;
  kit::Object* outer_b = t.w.children()[0];
  // This button sits one window deeper, so it shows that the setter goes down into inner windows.
  kit::Object* inner_b = t.w.children()[2]->children()[0];
  EXPECT_EQ(SetStateByNumber(&t.w, 2, true), 0);
  EXPECT_TRUE(outer_b->has(kit::state::disabled));
  EXPECT_TRUE(inner_b->has(kit::state::disabled));
  EXPECT_FALSE(t.list->has(kit::state::disabled));
  // Switching back on also prepares the last part, where both buttons must start enabled.
  EXPECT_EQ(SetStateByNumber(&t.w, 2, false), 0);
  EXPECT_FALSE(outer_b->has(kit::state::disabled));
  EXPECT_FALSE(inner_b->has(kit::state::disabled));
  // An id with high bits is compared whole.
  outer_b->set_number(0x8002);
  SetStateByNumber(&t.w, 2, true);
  EXPECT_FALSE(outer_b->has(kit::state::disabled));
  EXPECT_TRUE(inner_b->has(kit::state::disabled));
}

}  // namespace
