// The inside of a drawing database: its objects, header and view state.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"
#include "arx/host_views.h"
#include "object_slot.h"
#include "undo_log.h"

#include <map>
#include <memory>
#include <vector>

namespace arx_host {

struct DatabaseState {
  explicit DatabaseState(AcDbDatabase* owner) : self(owner) {}

  // Makes `object` resident: a slot, a handle, ownership by the database.
  void adopt(AcDbObject* object, std::uint64_t handle = 0);
  // The object with `handle`, or null id.
  AcDbObjectId idOfHandle(std::uint64_t handle) const;

  AcDbDatabase* self;                                  // the database this is the state of
  std::vector<std::unique_ptr<AcDbObject>> objects;    // resident objects, in the order added
  std::map<std::uint64_t, ObjectSlot*> byHandle;       // slots by handle
  std::uint64_t nextHandle = 0x10;                     // handle for the next object
  bool destroying = false;                             // the database is deleting its objects

  AcDbObjectId blockTable;         // the block table
  AcDbObjectId layerTable;         // the layer table
  AcDbObjectId namedObjects;       // the named object dictionary
  AcDbObjectId layoutDictionary;   // ACAD_LAYOUT
  AcDbObjectId modelSpace;         // *Model_Space
  AcDbObjectId clayer;             // the current layer

  bool tilemode = true;              // model tab current (TILEMODE 1)
  AcDbObjectId currentLayout;        // the paper layout shown while tilemode is false
  AcDbObjectId activeViewport;       // floating viewport active in the layout (MSPACE); null = paper space
  AcGePoint2d limmin{0, 0};          // model limits, lower left
  AcGePoint2d limmax{12, 9};         // model limits, upper right
  View modelView;                    // the model tab's view
  std::map<AcDbObjectId, View> paperViews;  // each paper layout's view, by layout id

  int dbmod = 0;                     // DBMOD: bit 1 once an object changed since the last save
  unsigned saves = 0;                // drawings written from this database
  UndoLog undo;                      // undo groups
};

}  // namespace arx_host
