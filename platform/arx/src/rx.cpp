#include "rxdict.h"
#include "rxobject.h"

#include "host_services.h"

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent, Constructor constructor)
    : m_name(name), m_parent(parent), m_constructor(constructor) {}

AcRxClass* AcRxClass::desc() {
  static AcRxClass* theClass = new AcRxClass(L"AcRxClass", AcRxObject::desc(), nullptr);
  return theClass;
}
AcRxClass* AcRxClass::isA() const { return AcRxClass::desc(); }

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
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
bool AcRxObject::isKindOf(const AcRxClass* aClass) const { return isA()->isDerivedFrom(aClass); }

ACRX_NO_CONS_DEFINE_MEMBERS(AcRxDictionary, AcRxObject)

AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
  if (key == nullptr) return nullptr;
  auto found = m_entries.find(key);
  return found != m_entries.end() ? found->second : nullptr;
}

AcRxObject* AcRxDictionary::atPut(const ACHAR* key, AcRxObject* object) {
  if (key == nullptr) return nullptr;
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

bool AcRxDictionary::has(const ACHAR* key) const { return key != nullptr && m_entries.count(key) != 0; }
Adesk::UInt32 AcRxDictionary::numEntries() const { return static_cast<Adesk::UInt32>(m_entries.size()); }

AcRxDictionary* acrxSysRegistry() { return &arx_host::services().registry; }

AcRxDictionary* acrxClassDictionary() {
  return AcRxDictionary::cast(acrxSysRegistry()->at(L"ClassDictionary"));
}
