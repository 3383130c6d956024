// The members every class of the runtime class tree declares and defines:
// its class object, its runtime type, and a cast to it.
#pragma once

class AcRxClass;
class AcRxObject;

// Declares isA(), the class object gpDesc, desc(), cast(), rxInit() and
// className(). cast() gives the object as this class when its runtime class
// is this one or derives from it, else null; it casts away const.
#define ACRX_DECLARE_MEMBERS(CLASS_NAME)                                                          \
  AcRxClass* isA() const override;                                                               \
  static AcRxClass* gpDesc;                                                                      \
  static AcRxClass* desc();                                                                      \
  static CLASS_NAME* cast(const AcRxObject* inPtr) {                                             \
    return inPtr == nullptr || !inPtr->isKindOf(CLASS_NAME::desc())                              \
               ? nullptr                                                                         \
               : const_cast<CLASS_NAME*>(static_cast<const CLASS_NAME*>(inPtr));                 \
  }                                                                                              \
  static void rxInit();                                                                          \
  static const ACHAR* className() { return L## #CLASS_NAME; }

// Defines them for a class named by its C++ name, deriving from PARENT_CLASS,
// whose objects the class object makes with `CONSTRUCTOR` (null: abstract).
#define ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, CONSTRUCTOR)                           \
  AcRxClass* CLASS_NAME::gpDesc = nullptr;                                                       \
  AcRxClass* CLASS_NAME::desc() {                                                                \
    static AcRxClass* const theClass = gpDesc =                                                  \
        new AcRxClass(L## #CLASS_NAME, PARENT_CLASS::desc(), CONSTRUCTOR);                       \
    return theClass;                                                                             \
  }                                                                                              \
  [[maybe_unused]] void CLASS_NAME::rxInit() { desc(); }                                                          \
  AcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); }

// An abstract class: its class object makes no objects.
#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS) \
  ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, nullptr)

// A concrete class: its class object makes new objects of it.
#define ACRX_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, VERNO) \
  ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, []() -> AcRxObject* { return new CLASS_NAME(); })
