// Runtime classes: AcRxClass and the root object AcRxObject.
//
// Every host class has one AcRxClass, reached by its static desc() and by
// the virtual isA() of its objects; classes form a single-inheritance tree
// that isDerivedFrom walks. Classes are created once and never destroyed.
// Thread-safety: classes are immutable after start-up and may be read from
// any thread; objects follow their own class's contract.
#pragma once

#include "acadstrc.h"
#include "adesk.h"
#include "rxboiler.h"

class AcRxClass;

// The root of the host's class tree.
class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
  static AcRxClass* desc();
  virtual AcRxClass* isA() const;
  // A new object equal to this one; null where the class does not copy.
  virtual AcRxObject* clone() const;
  virtual Acad::ErrorStatus copyFrom(const AcRxObject* other);
  virtual Adesk::Boolean isEqualTo(const AcRxObject* other) const;
  bool isKindOf(const AcRxClass* aClass) const;
  // The object itself; every class has its own cast, to its own type, which
  // gives null when the object is not of that class.
  static AcRxObject* cast(const AcRxObject* inPtr) { return const_cast<AcRxObject*>(inPtr); }
};

class AcRxClass : public AcRxObject {
 public:
  using Constructor = AcRxObject* (*)();
  AcRxClass(const ACHAR* name, AcRxClass* parent, Constructor constructor);
  static AcRxClass* desc();
  AcRxClass* isA() const override;
  const ACHAR* name() const { return m_name; }
  AcRxClass* myParent() const { return m_parent; }
  // True for this class itself and for every class below `other`.
  bool isDerivedFrom(const AcRxClass* other) const;
  // A new object of the class; null for abstract classes.
  AcRxObject* create() const { return m_constructor != nullptr ? m_constructor() : nullptr; }

 private:
  const ACHAR* m_name;        // the class name, e.g. L"AcDbRasterImage"
  AcRxClass* m_parent;        // the base class; null for AcRxObject
  Constructor m_constructor;  // makes a new object; null when abstract
};
