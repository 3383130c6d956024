/*
 * Provides the runtime class tree, the dictionary that maps names to objects, and the registration
 * of application classes. A class object points to its parent, and kind tests walk that chain
 * upwards. Application classes are entered in the class dictionary and in a pending list, which
 * acrxBuildClassHierarchy checks and empties. Deleting a class takes it out of both before its
 * memory is freed.
 */
#include "rxclass.h"
#include "rxdict.h"
#include "rxobject.h"

#include "host_services.h"

#include <algorithm>
#include <string>
#include <vector>

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent, Constructor constructor)
    : m_name(name), m_parent(parent), m_constructor(constructor) {}

AcRxClass* AcRxClass::desc() {
  // Made on the first call, which also makes the parent, so the order of static initialisation
  // does not matter. Being held by a raw pointer, it is not destroyed at program exit.
  static AcRxClass* theClass = new AcRxClass(L"AcRxClass", AcRxObject::desc(), nullptr);
  return theClass;
}
AcRxClass* AcRxClass::isA() const { return AcRxClass::desc(); }

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  // Starts at this class, so a class counts as derived from itself. A null argument gives false,
  // because the loop ends before comparing null.
  for (const AcRxClass* c = this; c != nullptr; c = c->m_parent)
    if (c == other) return true;
  return false;
}

AcRxClass* AcRxObject::desc() {
  static AcRxClass* theClass = new AcRxClass(L"AcRxObject", nullptr, nullptr);
  return theClass;
}
AcRxClass* AcRxObject::isA() const { return AcRxObject::desc(); }
AcRxObject* AcRxObject::clone() const { return nullptr; }
Acad::ErrorStatus AcRxObject::copyFrom(const AcRxObject*) { return Acad::eNotApplicable; }
Adesk::Boolean AcRxObject::isEqualTo(const AcRxObject* other) const { return other == this; }
// An object of an application class whose class object is not made (or no
// longer) is of no class: isA() is null.
bool AcRxObject::isKindOf(const AcRxClass* aClass) const {
  const AcRxClass* mine = isA();
  return mine != nullptr && aClass != nullptr && mine->isDerivedFrom(aClass);
}

ACRX_NO_CONS_DEFINE_MEMBERS(AcRxDictionary, AcRxObject)

AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
  if (key == nullptr) return nullptr;
  auto found = m_entries.find(key);
  return found != m_entries.end() ? found->second : nullptr;
}

AcRxObject* AcRxDictionary::atPut(const ACHAR* key, AcRxObject* object) {
  if (key == nullptr) return nullptr;
  // For a new key the map inserts a null entry, so the caller gets null back. For a known key it
  // gets the replaced object, which is not deleted here.
  AcRxObject*& slot = m_entries[key];
  AcRxObject* previous = slot;
  slot = object;
  return previous;
}

AcRxObject* AcRxDictionary::remove(const ACHAR* key) {
  if (key == nullptr) return nullptr;
  auto found = m_entries.find(key);
  if (found == m_entries.end()) return nullptr;
  AcRxObject* previous = found->second;
  m_entries.erase(found);
  return previous;
}

// Differs from at() for a key stored with a null object: at() returns null, but has() is true.
bool AcRxDictionary::has(const ACHAR* key) const { return key != nullptr && m_entries.count(key) != 0; }
Adesk::UInt32 AcRxDictionary::numEntries() const { return static_cast<Adesk::UInt32>(m_entries.size()); }

AcRxDictionary* acrxSysRegistry() { return &arx_host::services().registry; }

AcRxDictionary* acrxClassDictionary() {
  return AcRxDictionary::cast(acrxSysRegistry()->at(L"ClassDictionary"));
}

namespace {

// Application classes made by rxInit and not yet linked by acrxBuildClassHierarchy.
std::vector<AcRxClass*>& unlinkedClasses() {
  static std::vector<AcRxClass*> classes;
  return classes;
}

}  // namespace

AcRxClass* arxNewApplicationClass(const wchar_t* name, AcRxClass* parent, AcRxObject* (*constructor)()) {
  auto* made = new AcRxClass(name, parent, constructor);
  // A class of the same name is replaced in the dictionary but not deleted.
  if (AcRxDictionary* classes = acrxClassDictionary()) classes->atPut(name, made);
  unlinkedClasses().push_back(made);
  return made;
}

void acrxBuildClassHierarchy() {
  // Each class made since the last call names its parent by its object; a
  // class whose parent was deleted meanwhile is refused.
  for (AcRxClass* made : unlinkedClasses())
    if (made->myParent() == nullptr) arx_host::reportMisuse(std::wstring(L"class without a parent: ") + made->name());
  unlinkedClasses().clear();
}

void deleteAcRxClass(AcRxClass* pClassObj) {
  if (pClassObj == nullptr) return;
  if (AcRxDictionary* classes = acrxClassDictionary()) {
    // Compares the object as well as the name, so a newer class registered under the same name
    // keeps its entry.
    if (classes->at(pClassObj->name()) == pClassObj) classes->remove(pClassObj->name());
  }
  // Must come before the delete, or the next acrxBuildClassHierarchy would read a freed class.
  std::erase(unlinkedClasses(), pClassObj);
  delete pClassObj;
}
