// Object ids: stable, pointer-sized names of database objects.
//
// An id names one object of one database for the life of the process; it
// stays comparable (and answers isErased / database) even after its object
// was erased or its database destroyed. Messages print an id as the low 32
// bits of asOldId(). Thread-safety: ids are values and may be copied and
// compared on any thread; database() and isErased() belong to the main thread.
#pragma once

#include "adesk.h"

#include <compare>
#include <cstddef>
#include <functional>

class AcDbDatabase;
class AcRxClass;

namespace arx_host {
struct ObjectSlot;
struct ObjectAccess;
}  // namespace arx_host

class AcDbObjectId {
 public:
  constexpr AcDbObjectId() = default;
  static const AcDbObjectId kNull;

  bool isNull() const { return m_slot == nullptr; }
  void setNull() { m_slot = nullptr; }
  // Names an object whose database still exists.
  bool isValid() const;
  // The object is erased, or gone with its database.
  bool isErased() const;
  // The database of the object; null for the null id and once the database is gone.
  AcDbDatabase* database() const;
  // The runtime class of the object; null when it is gone.
  AcRxClass* objectClass() const;
  // The id's value.
  Adesk::IntDbId asOldId() const { return reinterpret_cast<Adesk::IntDbId>(m_slot); }
  AcDbObjectId& setFromOldId(Adesk::IntDbId oldId) {
    m_slot = reinterpret_cast<arx_host::ObjectSlot*>(oldId);
    return *this;
  }
  // The object's handle in its database (0 for the null id).
  Adesk::UInt64 handle() const;

  bool operator==(const AcDbObjectId& other) const { return m_slot == other.m_slot; }
  std::strong_ordering operator<=>(const AcDbObjectId& other) const {
    return asOldId() <=> other.asOldId();
  }

 private:
  friend struct arx_host::ObjectAccess;
  arx_host::ObjectSlot* m_slot = nullptr;  // the host's record of the object
};

inline constexpr AcDbObjectId AcDbObjectId::kNull{};

template <>
struct std::hash<AcDbObjectId> {
  std::size_t operator()(const AcDbObjectId& id) const noexcept {
    return std::hash<Adesk::IntDbId>()(id.asOldId());
  }
};
