// Dictionaries: objects of the database under names.
//
// Names compare without regard to case. Entries keep the order in which
// they were set; iterators walk that order and skip erased objects.
// Changing a dictionary needs it open for write. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class AcDbDictionaryIterator;

class AcDbDictionary : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbDictionary);
  AcDbDictionary();
  ~AcDbDictionary() override;

  // eOk with the entry's id, or eKeyNotFound.
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObject*& object, AcDb::OpenMode mode) const;
  // The name under which `id` is an entry; false when it is none.
  bool nameAt(AcDbObjectId id, std::wstring& name) const;
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  Adesk::UInt32 numEntries() const;

  // Puts `object` under `name`. A new object is added to the dictionary's
  // database, owned by the dictionary, and stays open for write; an object
  // of the database is owned by the dictionary from now on. An earlier entry
  // of that name is replaced; its object stays in the database, unowned.
  Acad::ErrorStatus setAt(const ACHAR* name, AcDbObject* object, AcDbObjectId& id);
  // Takes an entry out; its object is neither erased nor deleted.
  Acad::ErrorStatus remove(const ACHAR* name);
  Acad::ErrorStatus remove(const ACHAR* name, AcDbObjectId& removedId);
  Acad::ErrorStatus remove(AcDbObjectId id);

  AcDbDictionaryIterator* newIterator() const;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  friend class AcDbDictionaryIterator;
  std::vector<std::pair<std::wstring, AcDbObjectId>> m_entries;  // (name, id), in the order set
};

// Walks a dictionary's entries as they were when it was made, skipping
// entries since removed and objects erased. Owned by the caller (delete it).
class AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(const AcDbDictionary* dictionary);
  bool done() const;
  bool next();
  const ACHAR* name() const;
  AcDbObjectId objectId() const;
  Acad::ErrorStatus getObject(AcDbObject*& object, AcDb::OpenMode mode) const;

 private:
  void skipGone();
  const AcDbDictionary* m_dictionary;                             // the dictionary walked; not owned
  std::vector<std::pair<std::wstring, AcDbObjectId>> m_entries;   // the entries when made
  std::size_t m_index = 0;                                        // the current entry
};
