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

// Makes the class object of an application's class, once, and enters it in
// the class dictionary (rx.cpp).
AcRxClass* arxNewApplicationClass(const wchar_t* name, AcRxClass* parent, AcRxObject* (*constructor)());

// Defines them for a class named by its C++ name, deriving from PARENT_CLASS,
// whose objects the class object makes with `CONSTRUCTOR` (null: abstract).
// An application's class has no class object until the application calls
// its rxInit() (at kInitAppMsg, then acrxBuildClassHierarchy()): desc() is
// null until then, and again after deleteAcRxClass at kUnloadAppMsg. The
// host's own classes (built with ARX_HOST_OWN_CLASSES) exist from their first use.
#ifdef ARX_HOST_OWN_CLASSES
#define ARX_CLASS_DESC(CLASS_NAME, PARENT_CLASS, CONSTRUCTOR)                                     \
  AcRxClass* CLASS_NAME::desc() {                                                                \
    static AcRxClass* const theClass = gpDesc =                                                  \
        new AcRxClass(L## #CLASS_NAME, PARENT_CLASS::desc(), CONSTRUCTOR);                       \
    return theClass;                                                                             \
  }                                                                                              \
  [[maybe_unused]] void CLASS_NAME::rxInit() { desc(); }
#else
#define ARX_CLASS_DESC(CLASS_NAME, PARENT_CLASS, CONSTRUCTOR)                                     \
  AcRxClass* CLASS_NAME::desc() { return gpDesc; }                                               \
  [[maybe_unused]] void CLASS_NAME::rxInit() {                                                   \
    if (gpDesc == nullptr) gpDesc = arxNewApplicationClass(L## #CLASS_NAME, PARENT_CLASS::desc(), CONSTRUCTOR); \
  }
#endif
#define ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, CONSTRUCTOR)                           \
  AcRxClass* CLASS_NAME::gpDesc = nullptr;                                                       \
  ARX_CLASS_DESC(CLASS_NAME, PARENT_CLASS, CONSTRUCTOR)                                          \
  AcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); }

// An abstract class: its class object makes no objects.
#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS) \
  ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, nullptr)

// A concrete class: its class object makes new objects of it.
#define ACRX_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, VERNO) \
  ACRX_DEFINE_MEMBERS_WITH(CLASS_NAME, PARENT_CLASS, []() -> AcRxObject* { return new CLASS_NAME(); })
