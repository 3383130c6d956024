// A database object opened through acdbOpenObject (or made new and added),
// closed when the holder goes.
//
// Thread safety: main thread only, like the objects it holds.
#pragma once

#include "arx/dbobject.h"

template <class T>
class OpenedObject {
 public:
  OpenedObject() = default;
  ~OpenedObject() { close(); }
  OpenedObject(const OpenedObject&) = delete;
  OpenedObject& operator=(const OpenedObject&) = delete;

  // Opens `id`; false (holding nothing) when the host refuses.
  bool open(AcDbObjectId id, AcDb::OpenMode mode) {
    close();
    return acdbOpenObject(m_object, id, mode) == Acad::eOk && m_object != nullptr;
  }
  // Takes over an object that is open already (a new object once added).
  void adopt(T* object) {
    close();
    m_object = object;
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
