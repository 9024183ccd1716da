/*
 * Turns plain integers into the kit's geometry objects and runs a callback over a tree of objects.
 * WalkObject handles one object together with its children and support objects, while
 * WalkObjectList goes through a list and hands windows back to WalkObject, so the two recurse into
 * each other. SetStateByNumber uses that walk, passing its request through the untyped argument.
 */
#include "gui/yesnobox/z5utils.h"

namespace {

// A number outside 1 to 3 gives left, so 0 and 7 have the same effect.
kit::Side side_of(int side) {
  switch (side) {
    case 1: return kit::Side::top;
    case 2: return kit::Side::right;
    case 3: return kit::Side::bottom;
    default: return kit::Side::left;
  }
}

kit::RelativeConstraint::Kind kind_of(int kind) {
  switch (kind) {
    case 1: return kit::RelativeConstraint::Kind::height;
    case 2: return kit::RelativeConstraint::Kind::left;
    case 3: return kit::RelativeConstraint::Kind::top;
    default: return kit::RelativeConstraint::Kind::width;
  }
}

// The id and the wanted state travel together (the id keeps all its bits).
struct StateRequest {
  int id;
  bool set;
};

// The result is 0 even after a match, so the walk goes on and several objects sharing the number
// are all switched.
int switch_state(kit::Object* object, void* argument) {
  const auto* request = static_cast<const StateRequest*>(argument);
  if (object->number() == request->id) object->set_state(kit::state::disabled, request->set);
  return 0;
}

// Objects whose children are items of their own rather than a window's tree.
bool has_items(const kit::Object* object) { return !object->children().empty(); }

}  // namespace

kit::Attachment* MakeAttachment(kit::Object* object, int side, int offset) {
  return new kit::Attachment(object, side_of(side), offset, false);
}

kit::Attachment* MakeStretchAttachment(kit::Object* object, int side, int offset) {
  return new kit::Attachment(object, side_of(side), offset, true);
}

kit::Attachment* MakeAttachmentTo(kit::Object* object, kit::Object* reference, int side,
                                  bool stretch, int offset) {
  return new kit::Attachment(object, side_of(side), offset, stretch, reference);
}

kit::RelativeConstraint* MakeRelativeConstraint(kit::Object* object, int kind,
                                                kit::Object* reference, int numerator,
                                                int denominator) {
  return new kit::RelativeConstraint(object, kind_of(kind), reference, numerator, denominator);
}

int WalkObjectList(const std::vector<kit::Object*>& list, WalkFunction function, void* argument,
                   int flags) {
  // A copy: a callback may not change the list under the walk.
  const std::vector<kit::Object*> objects = list;
  for (kit::Object* object : objects) {
    // WalkObject makes the callback for the window itself, so the continue keeps the window from
    // getting it twice.
    if (kit::as<kit::Window>(object) != nullptr) {
      if (int r = WalkObject(object, function, argument, flags); r != 0) return r;
      continue;
    }
    // Here 1 lets the walk go on and -1 ends it, whereas for a window both end it.
    if (int r = function(object, argument); r < 0) return r;
    if ((flags & WALK_ITEMS) != 0 && has_items(object)) {
      if (int r = WalkObjectList(object->children(), function, argument, flags); r != 0) return r;
    }
  }
  return 0;
}

int WalkObject(kit::Object* object, WalkFunction function, void* argument, int flags) {
  if (object == nullptr) return 0;
  if (int r = function(object, argument); r != 0) return r;
  if ((flags & WALK_CHILDREN) != 0) {
    if (int r = WalkObjectList(object->children(), function, argument, flags); r != 0) return r;
  }
  if ((flags & WALK_SUPPORT) != 0) {
    if (int r = WalkObjectList(object->support(), function, argument, flags); r != 0) return r;
  }
  return 0;
}

int SetStateByNumber(kit::Object* root, int id, bool set) {
  StateRequest request{id, set};
  // The request lives on this stack frame, which is enough because the walk finishes before the
  // return.
  WalkObject(root, switch_state, &request, WALK_CHILDREN | WALK_SUPPORT | WALK_ITEMS);
  return 0;
}
