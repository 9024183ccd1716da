// A geometry manager with attachments and relative constraints.
//
// A geometry manager is a support object of a window. It holds constraints
// and applies them whenever the window is laid out (when it is put on the
// screen, or by Window::layout). Constraints depend on one another (a
// button's edge tied to another button that is itself moved); they are
// applied again and again, in the order added, until nothing moves.
//
//   auto* gm = new kit::GeometryManager;
//   gm->add_constraint(new kit::Attachment(question, kit::Side::right, 1, true));
//   gm->add_constraint(new kit::Attachment(bar, kit::Side::right, 0, true, pause));
//   gm->add_constraint(new kit::Attachment(pause, kit::Side::right, 10, false));
//   dialog->add_support(gm);
#pragma once

#include <vector>

#include "gui/kit/object.h"

namespace kit {

enum class Side { left = 0, top = 1, right = 2, bottom = 3 };

class Constraint {
 public:
  explicit Constraint(Object* object) : object_(object) {}
  virtual ~Constraint() = default;
  Object* object() const { return object_; }
  // Computes the object's region from the parent's client size (tenths of a
  // cell); true when it changed.
  virtual bool apply(int parent_width, int parent_height) = 0;
  // Forgets an object that goes away (the constraint then does nothing).
  virtual void forget(const Object* o);

 protected:
  Object* object_;
};

// Ties one side of an object to the same side of its parent, or to the
// opposite side of a reference object (a right side to the reference's left
// side), at an offset in cells measured inwards. Stretched: only that side
// moves and the size changes; otherwise the whole object moves.
class Attachment : public Constraint {
 public:
  Attachment(Object* object, Side side, int offset, bool stretch, Object* reference = nullptr);
  bool apply(int parent_width, int parent_height) override;
  void forget(const Object* o) override;

  Side side() const { return side_; }
  int offset() const { return offset_; }
  bool stretch() const { return stretch_; }
  Object* reference() const { return reference_; }

 private:
  Side side_;
  int offset_;
  bool stretch_;
  Object* reference_;
};

// Sets the object's width, height, left or top to a fraction (numerator over
// denominator) of the reference object's width or height (of the parent's
// client area when there is no reference).
class RelativeConstraint : public Constraint {
 public:
  enum class Kind { width = 0, height = 1, left = 2, top = 3 };
  RelativeConstraint(Object* object, Kind kind, Object* reference, int numerator, int denominator);
  bool apply(int parent_width, int parent_height) override;
  void forget(const Object* o) override;

  Kind kind() const { return kind_; }
  Object* reference() const { return reference_; }
  int numerator() const { return num_; }
  int denominator() const { return den_; }

 private:
  Kind kind_;
  Object* reference_;
  int num_, den_;
};

class GeometryManager : public Object {
 public:
  GeometryManager();
  ~GeometryManager() override;
  const char* class_name() const override { return "GeometryManager"; }

  // Takes ownership.
  void add_constraint(Constraint* c);
  const std::vector<Constraint*>& constraints() const { return constraints_; }
  // Applies the constraints for a client area of the size (tenths of a cell).
  void apply(int client_width, int client_height);
  void forget(const Object* o);

 private:
  std::vector<Constraint*> constraints_;
};

}  // namespace kit
