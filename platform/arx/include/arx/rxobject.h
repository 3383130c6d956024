// Runtime classes: AcRxClass and the root object AcRxObject.
//
// Every host class has one AcRxClass, reached by its static desc() and by
// the virtual isA() of its objects; classes form a single-inheritance tree
// that isDerivedFrom walks. Classes are created once and never destroyed.
// Thread-safety: classes are immutable after start-up and may be read from
// any thread; objects follow their own class's contract.
#pragma once

#include "arx/adesk.h"
#include "arx/error_status.h"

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
  // The object as T when it is one (by its runtime class), else null.
  template <class T>
  static T* cast(AcRxObject* object) {
    return object != nullptr && object->isKindOf(T::desc()) ? static_cast<T*>(object) : nullptr;
  }
  template <class T>
  static const T* cast(const AcRxObject* object) {
    return object != nullptr && object->isKindOf(T::desc()) ? static_cast<const T*>(object) : nullptr;
  }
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

// Declares desc() and isA() of a host class.
#define ARX_RX_DECLARE(CLASS_NAME) \
  static AcRxClass* desc();        \
  AcRxClass* isA() const override

// Defines them: the class is named by its C++ name and derives from PARENT.
#define ARX_RX_DEFINE(CLASS_NAME, PARENT, CONSTRUCTOR)                                   \
  AcRxClass* CLASS_NAME::desc() {                                                        \
    static AcRxClass* theClass = new AcRxClass(L## #CLASS_NAME, PARENT::desc(), CONSTRUCTOR); \
    return theClass;                                                                      \
  }                                                                                       \
  AcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); }

#define ARX_RX_CONCRETE(CLASS_NAME) []() -> AcRxObject* { return new CLASS_NAME(); }
#define ARX_RX_ABSTRACT nullptr
