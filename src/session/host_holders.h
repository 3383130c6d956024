// Scoped holders for what the host hands out: an opened database object is
// closed, a new object never added to a database deleted, and a document lock
// released, on every path out of the scope that holds them.
//
// Thread safety: main thread only, as the host objects they hold.
#pragma once

#include "arx/dbobject.h"
#include "arx/docman.h"

#include <memory>

// An object opened with acdbOpenObject (or added to a database and left open
// by it), closed when the holder goes.
template <class T>
class OpenObject {
 public:
  OpenObject() = default;
  // Takes over an object that is open already.
  explicit OpenObject(T* object) : m_object(object) {}
  ~OpenObject() { close(); }
  OpenObject(const OpenObject&) = delete;
  OpenObject& operator=(const OpenObject&) = delete;

  // Opens `id` as a T, closing what was held before; the open's status.
  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode) {
    close();
    return acdbOpenObject(m_object, id, mode);
  }
  void close() {
    if (m_object != nullptr) m_object->close();
    m_object = nullptr;
  }
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;  // the open object, or null
};

// A new object before it belongs to a database: deleted unless handed on.
template <class T>
using NewObject = std::unique_ptr<T>;

// A lock of one document, released when the holder goes.
class DocumentLock {
 public:
  DocumentLock(AcApDocument* document, AcAp::DocLockMode mode) {
    AcApDocManager* documents = acDocManagerPtr();
    if (documents != nullptr && document != nullptr &&
        documents->lockDocument(document, mode, nullptr, nullptr, true) == Acad::eOk)
      m_document = document;
  }
  ~DocumentLock() {
    if (m_document == nullptr) return;
    if (AcApDocManager* documents = acDocManagerPtr()) documents->unlockDocument(m_document);
  }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;
  bool locked() const { return m_document != nullptr; }

 private:
  AcApDocument* m_document = nullptr;  // the locked document, or null when the lock was refused
};
