// Small helpers over the window kit: makers of the geometry manager's
// attachments and relative constraints, a walk over a window's tree of
// objects with a callback, and a setter of a state on the objects that bear
// a number id.
//
//   auto* gm = new kit::GeometryManager;
//   gm->add_constraint(MakeStretchAttachment(question, 2, 1));   // right edge, 1 cell in
//   gm->add_constraint(MakeAttachmentTo(bar, pause, 2, true, 0)); // right edge to PAUSE's left
//   gm->add_constraint(MakeAttachment(pause, 2, 10));             // moved, 10 cells in
//   dialog->add_support(gm);
//
// Sides: 0 left, 1 top, 2 right, 3 bottom; offsets in cells, inwards.
#pragma once

#include <vector>

#include "gui/kit/kit.h"

// The object's side tied to the parent's same side at the offset; the whole
// object moves and keeps its size.
kit::Attachment* MakeAttachment(kit::Object* object, int side, int offset);
// The same, stretched: only the tied side moves, the size changes.
kit::Attachment* MakeStretchAttachment(kit::Object* object, int side, int offset);
// The object's side tied to the opposite side of the reference object (a
// right side to the reference's left side, a bottom to its top).
kit::Attachment* MakeAttachmentTo(kit::Object* object, kit::Object* reference, int side,
                                  bool stretch, int offset);
// The object's width (kind 0), height (1), left (2) or top (3) set to
// numerator / denominator of the reference's extent (the parent's client
// area without reference).
kit::RelativeConstraint* MakeRelativeConstraint(kit::Object* object, int kind,
                                                kit::Object* reference, int numerator,
                                                int denominator);

// The callback of the walks: the object and the caller's argument.
using WalkFunction = int (*)(kit::Object* object, void* argument);

// Walk flags.
constexpr int WALK_CHILDREN = 1;  // a window's children
constexpr int WALK_SUPPORT = 2;   // a window's support objects (frame parts, geometry manager)
constexpr int WALK_ITEMS = 4;     // the items of a list, combo box or group

// Over the objects of a list, in order: a window is walked by WalkObject
// (any non-zero result stops the walk); any other object gets the callback,
// and only a negative result stops the walk; then, with WALK_ITEMS, its own
// items are walked the same way. Returns the result that stopped the walk,
// else 0.
int WalkObjectList(const std::vector<kit::Object*>& list, WalkFunction function, void* argument,
                   int flags);
// The callback for the object (a non-zero result is returned at once); then
// with WALK_CHILDREN its children, with WALK_SUPPORT its support objects,
// each by WalkObjectList. Returns the first non-zero result, else 0.
int WalkObject(kit::Object* object, WalkFunction function, void* argument, int flags);

// Switches the disabled state on (set) or off for every object of the tree
// below root (root included, every flag) whose number id is id. Returns 0.
int SetStateByNumber(kit::Object* root, int id, bool set);
