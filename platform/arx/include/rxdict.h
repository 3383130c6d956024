// The host's runtime registry: named host services and the class dictionary.
//
// acrxSysRegistry() holds, under these keys:
//   "DynamicLinker"            the AcRxDynamicLinker
//   "ACAD_REGISTERED_COMMANDS" the AcEdCommandStack
//   "ClassDictionary"          an AcRxDictionary of the registered AcRxClass objects
//   "AcEditor"                 the AcEditor
// Callers check each entry's class before use. A dictionary does not own its
// entries. Thread-safety: main thread only.
#pragma once

#include "rxobject.h"

#include <map>
#include <string>

class AcRxDictionary : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcRxDictionary);
  // The entry under `key`, or null.
  AcRxObject* at(const ACHAR* key) const;
  // Puts `object` under `key`; returns the entry it replaced, or null.
  AcRxObject* atPut(const ACHAR* key, AcRxObject* object);
  // Takes the entry out; returns it, or null when there was none.
  AcRxObject* remove(const ACHAR* key);
  bool has(const ACHAR* key) const;
  Adesk::UInt32 numEntries() const;

 private:
  std::map<std::wstring, AcRxObject*> m_entries;  // entries by key; not owned
};

AcRxDictionary* acrxSysRegistry();
// The "ClassDictionary" entry of the registry.
AcRxDictionary* acrxClassDictionary();
