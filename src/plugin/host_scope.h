// Scoped holders for what the host hands out and wants back: an opened
// database object (closed), a document lock (unlocked) and a system
// variable's result buffer (its host-allocated string freed). Each gives its
// resource back on every path out of the scope, early returns and
// exceptions included.
//
// Thread safety: host objects belong to the main thread, and so do these
// holders; one holder is never shared between threads.
#pragma once

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutmem.h"
#include "adesk.h"
#include "adscodes.h"
#include "adsdef.h"
#include "dbid.h"
#include "dbmain.h"

#include <utility>

// One database object opened through acdbOpenObject (or handed over already
// open, as an iterator's getEntity does), closed when the holder goes.
template <class T>
class OpenedObject {
 public:
  OpenedObject() = default;
  // Takes over an object that is already open; null holds nothing.
  explicit OpenedObject(T* alreadyOpen) : object(alreadyOpen) {}
  // Opens `id` as a T; check status() or the holder itself.
  OpenedObject(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) { open(id, mode, openErased); }
  ~OpenedObject() { close(); }
  OpenedObject(const OpenedObject&) = delete;
  OpenedObject& operator=(const OpenedObject&) = delete;
  OpenedObject(OpenedObject&& other) noexcept
      : object(std::exchange(other.object, nullptr)), openStatus(other.openStatus) {}
  OpenedObject& operator=(OpenedObject&& other) noexcept {
    if (this != &other) {
      close();
      object = std::exchange(other.object, nullptr);
      openStatus = other.openStatus;
    }
    return *this;
  }

  // Closes what is held, then opens `id`; the host's status of the open.
  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    close();
    openStatus = acdbOpenObject(object, id, mode, openErased);
    return openStatus;
  }
  // Closes what is held and takes over `alreadyOpen`.
  void adopt(T* alreadyOpen) {
    close();
    object = alreadyOpen;
    openStatus = Acad::eOk;
  }
  // Closes the object now; the holder is empty afterwards.
  void close() {
    if (object != nullptr) std::exchange(object, nullptr)->close();
  }

  T* get() const { return object; }
  T* operator->() const { return object; }
  T& operator*() const { return *object; }
  explicit operator bool() const { return object != nullptr; }
  Acad::ErrorStatus status() const { return openStatus; }

 private:
  T* object = nullptr;                         // the open object, or null
  Acad::ErrorStatus openStatus = Acad::eOk;    // result of the last open
};

// A lock of a document, released when the holder goes. A refused lock
// holds nothing: check locked().
class DocumentLock {
 public:
  DocumentLock(AcApDocument* document, AcAp::DocLockMode mode) {
    AcApDocManager* manager = acDocManagerPtr();
    if (manager != nullptr && document != nullptr) {
      lockStatus = manager->lockDocument(document, mode);
      if (lockStatus == Acad::eOk) held = document;
    }
  }
  ~DocumentLock() { unlock(); }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  // Releases the lock now; the holder is empty afterwards.
  void unlock() {
    if (held == nullptr) return;
    if (AcApDocManager* manager = acDocManagerPtr()) manager->unlockDocument(held);
    held = nullptr;
  }
  bool locked() const { return held != nullptr; }
  Acad::ErrorStatus status() const { return lockStatus; }

 private:
  AcApDocument* held = nullptr;                    // the locked document, or null
  Acad::ErrorStatus lockStatus = Acad::eInvalidInput;  // the manager's answer
};

// A result buffer filled by acedGetVar. A string value is the host's
// allocation and is freed with acutDelString when the holder goes.
class ResultBuffer {
 public:
  ResultBuffer() { value.rbnext = nullptr; value.restype = RTNONE; }
  ~ResultBuffer() { release(); }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  // Reads a system variable; true when the host answered RTNORM.
  bool read(const ACHAR* name) {
    release();
    if (acedGetVar(name, &value) == RTNORM) return true;
    value.restype = RTNONE;
    return false;
  }

  // The value as an integer (RTSHORT or RTLONG); false for other types.
  bool asInteger(int& out) const {
    if (value.restype == RTSHORT) out = value.resval.rint;
    else if (value.restype == RTLONG) out = value.resval.rlong;
    else return false;
    return true;
  }
  // The value as a real (RTREAL, RTANG, or an integer); false for other types.
  bool asReal(double& out) const {
    int whole = 0;
    if (value.restype == RTREAL || value.restype == RTANG) out = value.resval.rreal;
    else if (asInteger(whole)) out = whole;
    else return false;
    return true;
  }
  // The x and y of a point value (RTPOINT or RT3DPOINT); false for other types.
  bool asPoint(double& x, double& y) const {
    if (value.restype != RTPOINT && value.restype != RT3DPOINT) return false;
    x = value.resval.rpoint[0];
    y = value.resval.rpoint[1];
    return true;
  }
  // The string value, or null for other types.
  const ACHAR* asString() const { return value.restype == RTSTR ? value.resval.rstring : nullptr; }
  const resbuf& raw() const { return value; }

 private:
  void release() {
    if (value.restype == RTSTR && value.resval.rstring != nullptr) acutDelString(value.resval.rstring);
    value.restype = RTNONE;
  }
  resbuf value;  // the last value read; RTNONE when none
};

// An integer system variable, read in one call; false when it cannot be read
// or is not an integer.
inline bool readIntegerVariable(const ACHAR* name, int& out) {
  ResultBuffer buffer;
  return buffer.read(name) && buffer.asInteger(out);
}

