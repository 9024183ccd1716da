// Geometry manager, attachments, relative constraints and mini-cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/kit.h"
#include "tests/support/scriptkit.h"

namespace {

struct Span {
  int left, right;  // in cells
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << s.left << ".." << s.right;
}
Span span(const kit::Object* o) { return {o->region().left / 10, o->region().right() / 10}; }

// The question dialog's layout: client area 50 x 8; the question text tied
// to the right edge less 1, PAUSE moved to 10 cells from the right edge, the
// bar stretched up to PAUSE. The bar's constraint is added first although it
// depends on PAUSE's.
struct QuestionLayout {
  kit::Dialog dialog{0, 0, 50, 8, "Question"};
  kit::TextBox* question = new kit::TextBox(6, 1, 10, 3, "Proceed?");
  kit::ProgressBar* bar = new kit::ProgressBar(10, 4, 10, 1, 0, 5, 5);
  kit::Button* pause = new kit::Button(0, 4, 6, "PAUSE", kit::ButtonKind::toggle);
  kit::Button* yes = new kit::Button(10, 6, 10, "YES");
  kit::GeometryManager* gm = new kit::GeometryManager;
  QuestionLayout() {
    for (kit::Object* o : {static_cast<kit::Object*>(new kit::Icon(1, 1, kit::Image::question)),
                           static_cast<kit::Object*>(question), static_cast<kit::Object*>(bar),
                           static_cast<kit::Object*>(pause), static_cast<kit::Object*>(yes)})
      dialog.add(o);
    gm->add_constraint(new kit::Attachment(question, kit::Side::right, 1, true));
    gm->add_constraint(new kit::Attachment(bar, kit::Side::right, 0, true, pause));
    gm->add_constraint(new kit::Attachment(pause, kit::Side::right, 10, false));
    dialog.add_support(gm);
  }
};

TEST(KitGeometry, TheQuestionDialogLaysOutOnItsAttachments) {
  QuestionLayout q;
  q.dialog.layout();
  EXPECT_EQ(span(q.question), (Span{6, 49}));
  EXPECT_EQ(span(q.pause), (Span{34, 40}));
  EXPECT_EQ(span(q.bar), (Span{10, 34}));
  EXPECT_EQ(span(q.yes), (Span{10, 20}));  // not constrained
  EXPECT_EQ(q.pause->region().top, kit::cells(4));
  // Laying out again changes nothing.
  q.dialog.layout();
  EXPECT_EQ(span(q.bar), (Span{10, 34}));
}

TEST(KitGeometry, AWindowIsLaidOutWhenItIsShown) {
  tvrtest::ScriptedApp run({"t"}, "");
  auto* q = new QuestionLayout;
  q->dialog.set_centred(true);
  run.app().window_manager().add(&q->dialog);
  EXPECT_EQ(span(q->bar), (Span{10, 34}));
  // Centred on the 80 x 25 screen of the scripted back-end.
  EXPECT_EQ(q->dialog.region().left, kit::cells(15));
  EXPECT_EQ(q->dialog.region().top, kit::cells(8));
  delete q;
  EXPECT_TRUE(run.app().window_manager().windows().empty());
}

TEST(KitGeometry, AttachmentsOfEverySide) {
  struct Case {
    kit::Side side;
    int offset;
    bool stretch;
    bool to_reference;
    kit::Rect expect;  // tenths
  } cases[] = {
      // Object at 10,2 size 8x2 in a 40x10 client area; reference at 20,5 size 6x3.
      {kit::Side::left, 3, false, false, {30, 20, 80, 20}},
      {kit::Side::left, 3, true, false, {30, 20, 150, 20}},
      {kit::Side::top, 1, true, false, {100, 10, 80, 30}},
      {kit::Side::right, 2, false, false, {300, 20, 80, 20}},
      {kit::Side::right, 2, true, false, {100, 20, 280, 20}},
      {kit::Side::bottom, 0, false, false, {100, 80, 80, 20}},
      {kit::Side::right, 1, true, true, {100, 20, 90, 20}},    // up to the reference's left, less 1
      {kit::Side::bottom, 0, true, true, {100, 20, 80, 30}},   // down to the reference's top
      {kit::Side::left, 0, false, true, {260, 20, 80, 20}},    // right of the reference
      {kit::Side::top, 2, false, true, {100, 100, 80, 20}},    // below the reference, 2 cells on
  };
  for (const Case& c : cases) {
    kit::Window w(0, 0, 40, 10);
    auto* o = new kit::Object(10, 2, 8, 2);
    auto* ref = new kit::Object(20, 5, 6, 3);
    w.add(o);
    w.add(ref);
    auto* gm = new kit::GeometryManager;
    gm->add_constraint(new kit::Attachment(o, c.side, c.offset, c.stretch, c.to_reference ? ref : nullptr));
    w.add_support(gm);
    w.layout();
    EXPECT_EQ(o->region(), c.expect) << static_cast<int>(c.side) << " " << c.offset << " "
                                     << c.stretch << " " << c.to_reference;
  }
}

TEST(KitGeometry, RelativeConstraintsTakeAFractionOfTheReference) {
  kit::Window w(0, 0, 40, 10);
  auto* o = new kit::Object(0, 0, 5, 1);
  auto* ref = new kit::Object(0, 0, 30, 6);
  w.add(o);
  w.add(ref);
  auto* gm = new kit::GeometryManager;
  gm->add_constraint(new kit::RelativeConstraint(o, kit::RelativeConstraint::Kind::width, ref, 1, 3));
  gm->add_constraint(new kit::RelativeConstraint(o, kit::RelativeConstraint::Kind::top, nullptr, 1, 2));
  gm->add_constraint(new kit::RelativeConstraint(o, kit::RelativeConstraint::Kind::height, ref, 1, 0));
  w.add_support(gm);
  w.layout();
  EXPECT_EQ(o->region(), (kit::Rect{0, 50, 100, 10}));  // a zero denominator does nothing
}

TEST(KitGeometry, AConstraintForgetsAnObjectThatGoesAway) {
  QuestionLayout q;
  delete q.pause;
  q.dialog.layout();  // the bar's reference is gone: it stays as it was
  EXPECT_EQ(span(q.bar), (Span{10, 20}));
  EXPECT_EQ(span(q.question), (Span{6, 49}));
}

TEST(KitFrame, FramePartsAreSupportObjectsInOrder) {
  kit::Window w(0, 0, 50, 8, "Question");
  w.set_frame({.border = true, .system = true, .minimize = true, .maximize = true});
  w.add_support(new kit::GeometryManager);
  std::vector<std::string> parts;
  for (const kit::Object* s : w.support()) {
    if (auto* p = kit::as<kit::FramePart>(s))
      parts.push_back(std::to_string(static_cast<int>(p->kind())) + p->text());
    else
      parts.push_back(s->class_name());
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"0", "1", "2", "3", "4Question", "GeometryManager"}));
  w.set_title("Other");
  EXPECT_EQ(w.support()[4]->text(), "Other");
  // Replacing the frame keeps the other helpers, after the frame parts.
  w.set_frame({.border = false, .system = true, .title = false});
  ASSERT_EQ(w.support().size(), 2u);
  EXPECT_STREQ(w.support()[1]->class_name(), "GeometryManager");
  EXPECT_TRUE(w.frame().system);
  EXPECT_FALSE(w.frame().border);
}

TEST(KitUnits, MiniCellsAreATenthOfACell) {
  // The chooser: a 540 x 140 mini-cell group holds a 53-cell list; the
  // files group starts at 550 and is 330 wide: 54 + 33 cells in a 90-cell
  // window.
  kit::Window w(17, 6, 90, 19);
  auto* dirs = new kit::Group(0, 0, 540, 140, "Directories", true);
  auto* list = new kit::List(0, 1, 53, 12);
  auto* files = new kit::Group(550, 0, 330, 140, "Files:", true);
  dirs->add(list);
  w.add(dirs);
  w.add(files);
  EXPECT_EQ(dirs->region(), (kit::Rect{0, 0, 540, 140}));
  EXPECT_LE(list->region().right(), dirs->region().width);
  EXPECT_EQ(files->region().left, kit::cells(55));
  EXPECT_EQ(files->region().right(), kit::cells(88));
  EXPECT_LE(files->region().right(), w.region().width);
  // On the screen the list lies inside the group inside the window.
  EXPECT_EQ(list->screen_region(), (kit::Rect{170, 70, 530, 120}));
  // A mini-cell button without a height is one cell high.
  kit::Button b(0, 0, 110, "x", kit::ButtonKind::push, true);
  EXPECT_EQ(b.region(), (kit::Rect{0, 0, 110, 10}));
}

}  // namespace
