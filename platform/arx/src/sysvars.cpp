/*
 * Answers system variable reads and writes for the current drawing and handles the result buffers
 * they travel in. acedGetVar and acedSetVar upper-case the name, walk a chain of comparisons and
 * end in RTERROR for a name they do not handle. Settings of the session come first and need no
 * drawing; the rest go through currentDatabase and fail when there is none. Strings come from
 * malloc and buffers from new, and the release functions at the end rely on that split.
 */
#include "acedads.h"
#include "acutads.h"
#include "acutmem.h"

#include "dbmain.h"
#include "acdocman.h"
#include "arx/host_views.h"
#include "dblayout.h"
#include "database_state.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "host_services.h"
#include "object_slot.h"
#include "undo_log.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using arx_host::ObjectAccess;

namespace {

short g_backgroundPlot = 2;  // BACKGROUNDPLOT: bit 1 plots, bit 2 publishes in the background

// The copy includes the terminating null, hence size() + 1. The caller owns the result.
ACHAR* newString(const std::wstring& text) {
  // Freed by acutDelBuffer, which cannot know the type: malloc and free.
  auto* copy = static_cast<ACHAR*>(std::malloc((text.size() + 1) * sizeof(ACHAR)));
  if (copy == nullptr) throw std::bad_alloc();
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The cast narrows without a range check, which is why UNDOGROUPS is clamped to 32767 before it
// gets here: 40000 would arrive as -25536.
void setShort(resbuf* result, int value) {
  result->restype = RTSHORT;
  result->resval.rint = static_cast<short>(value);
}
void setReal(resbuf* result, double value) {
  result->restype = RTREAL;
  result->resval.rreal = value;
}
void setPoint(resbuf* result, int type, double x, double y, double z = 0) {
  result->restype = static_cast<short>(type);
  result->resval.rpoint[0] = x;
  result->resval.rpoint[1] = y;
  result->resval.rpoint[2] = z;
}
// Overwrites the pointer without freeing an earlier string, so a buffer being reused must have its
// old string released first.
void setString(resbuf* result, const std::wstring& text) {
  result->restype = RTSTR;
  result->resval.rstring = newString(text);
}

// An integer value of a buffer: RTSHORT, or RTLONG within the short range.
bool integerOf(const resbuf* value, int& out) {
  if (value->restype == RTSHORT) {
    out = value->resval.rint;
    return true;
  }
  // A long of 40000 is refused rather than wrapped, and `out` then keeps its former value.
  if (value->restype == RTLONG && value->resval.rlong >= -32768 && value->resval.rlong <= 32767) {
    out = value->resval.rlong;
    return true;
  }
  return false;
}

// Takes 2D and 3D points alike and drops z. `out` is already written when a NaN or infinite
// coordinate makes the result false, so use it only after true.
bool pointOf(const resbuf* value, AcGePoint2d& out) {
  if (value->restype != RTPOINT && value->restype != RT3DPOINT) return false;
  out = AcGePoint2d(value->resval.rpoint[0], value->resval.rpoint[1]);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

AcDbDatabase* currentDatabase() {
  AcApDocument* document = arx_host::services().documents.curDocument();
  return document != nullptr ? document->database() : nullptr;
}

}  // namespace

int acedGetVar(const ACHAR* name, resbuf* result) {
  if (name == nullptr || result == nullptr) return RTERROR;
  auto& host = arx_host::services();
  std::wstring key = arx_host::upper(name);
  // The lookup uses the upper-cased key, so a name must be entered in upper case to make its reads
  // fail.
  if (host.failingSysVars.count(key) != 0) return RTERROR;
  // The answer is one buffer, not a list. Clearing the link keeps acutRelRb from following a stale
  // pointer out of `result`.
  result->rbnext = nullptr;
  if (key == L"BACKGROUNDPLOT") {
    setShort(result, g_backgroundPlot);
    return RTNORM;
  }
  if (key == L"CMDACTIVE") {
    // Bit 1 means a command is running and bit 2 that a transparent one is among them, so a plain
    // command gives 1 and a transparent one inside it gives 3.
    int active = host.commandStack.empty() ? 0 : 1;
    for (bool transparent : host.transparentStack)
      if (transparent) active |= 2;
    setShort(result, active);
    return RTNORM;
  }
  if (key == L"CMDNAMES") {
    std::wstring joined;
    // Nested names are joined by an apostrophe, outermost first: LINE with ZOOM inside reads
    // LINE'ZOOM.
    for (const std::wstring& command : host.commandStack) joined += (joined.empty() ? L"" : L"'") + command;
    setString(result, joined);
    return RTNORM;
  }
  AcDbDatabase* db = currentDatabase();
  if (db == nullptr) return RTERROR;
  if (key == L"SCREENSIZE") {
    AcGeVector2d pixels = arx_host::currentViewportPixels(db);
    setPoint(result, RTPOINT, pixels.x, pixels.y);
  } else if (key == L"VIEWCTR") {
    arx_host::View view = arx_host::currentView(db);
    setPoint(result, RT3DPOINT, view.center.x, view.center.y, 0);
  } else if (key == L"VIEWSIZE") {
    setReal(result, arx_host::currentView(db).height);
  } else if (key == L"TILEMODE") {
    setShort(result, db->tilemode() ? 1 : 0);
  } else if (key == L"CVPORT") {
    setShort(result, arx_host::currentViewportNumber(db));
  } else if (key == L"EXTMIN" || key == L"EXTMAX") {
    AcGePoint3d p = key == L"EXTMIN" ? db->extmin() : db->extmax();
    setPoint(result, RT3DPOINT, p.x, p.y, p.z);
  } else if (key == L"LIMMIN" || key == L"LIMMAX") {
    AcGePoint2d p = key == L"LIMMIN" ? db->limmin() : db->limmax();
    setPoint(result, RTPOINT, p.x, p.y);
  } else if (key == L"CLAYER") {
    auto* layer = AcDbLayerTableRecord::cast(ObjectAccess::object(db->clayer()));
    // A current layer that cannot be resolved reads as an empty string and still counts as
    // success.
    setString(result, layer != nullptr ? layer->name() : L"");
  } else if (key == L"DBMOD") {
    setShort(result, arx_host::dbmod(db));
  } else if (key == L"UNDOGROUPS") {
    // A test variable: the undo groups recorded.
    setShort(result, std::min(arx_host::undoGroupCount(db), 32767));
  } else if (key == L"DWGNAME") {
    // curDocument() is not null here, since currentDatabase() got its database from that document.
    setString(result, host.documents.curDocument()->docTitle());
  } else {
    return RTERROR;
  }
  return RTNORM;
}

int acedSetVar(const ACHAR* name, const resbuf* value) {
  if (name == nullptr || value == nullptr) return RTERROR;
  std::wstring key = arx_host::upper(name);
  int integer = 0;
  if (key == L"BACKGROUNDPLOT") {
    // Two bits allow 0 to 3. The check comes before the assignment, so a refused value leaves the
    // setting alone.
    if (!integerOf(value, integer) || integer < 0 || integer > 3) return RTERROR;
    g_backgroundPlot = static_cast<short>(integer);
    return RTNORM;
  }
  AcDbDatabase* db = currentDatabase();
  if (db == nullptr) return RTERROR;
  if (key == L"TILEMODE") {
    if (!integerOf(value, integer) || (integer != 0 && integer != 1)) return RTERROR;
    // Setting the value already in force succeeds without switching layouts.
    if ((integer == 1) == db->tilemode()) return RTNORM;
    // Back to the paper layout shown last.
    auto* last = AcDbLayout::cast(ObjectAccess::object(ObjectAccess::state(db).currentLayout));
    Acad::ErrorStatus status = integer == 1 ? arx_host::setModel(db)
                               : last != nullptr ? arx_host::setLayout(db, last->layoutName(), false)
                                                 : Acad::eKeyNotFound;
    return status == Acad::eOk ? RTNORM : RTERROR;
  }
  if (key == L"CVPORT") {
    if (!integerOf(value, integer)) return RTERROR;
    // In the model tab only 2 is accepted and it changes nothing. In a layout, 1 means paper space
    // itself and other numbers must match a floating viewport.
    if (db->tilemode()) return integer == 2 ? RTNORM : RTERROR;
    if (integer == 1) return arx_host::setPaperSpace(db) == Acad::eOk ? RTNORM : RTERROR;
    // Find the floating viewport of that number in the current layout.
    auto* block = AcDbBlockTableRecord::cast(ObjectAccess::object(arx_host::currentLayoutBlockId(db)));
    if (block == nullptr) return RTERROR;
    for (AcDbObjectId id : block->entityIds()) {
      auto* viewport = AcDbViewport::cast(ObjectAccess::object(id));
      if (viewport != nullptr && viewport->number() == integer)
        return arx_host::setModelSpaceViewport(db, id) == Acad::eOk ? RTNORM : RTERROR;
    }
    return RTERROR;
  }
  AcGePoint2d point;
  if (key == L"LIMMIN" || key == L"LIMMAX") {
    if (!pointOf(value, point)) return RTERROR;
    (key == L"LIMMIN" ? db->setLimmin(point) : db->setLimmax(point));
    return RTNORM;
  }
  if (key == L"CLAYER") {
    if (value->restype != RTSTR || value->resval.rstring == nullptr) return RTERROR;
    auto* layers = AcDbLayerTable::cast(ObjectAccess::object(db->layerTableId()));
    AcDbObjectId layer;
    // The layer must already exist in the table; an unknown name is an error and creates nothing.
    if (layers == nullptr || layers->getAt(value->resval.rstring, layer) != Acad::eOk) return RTERROR;
    return db->setClayer(layer) == Acad::eOk ? RTNORM : RTERROR;
  }
  // VIEWCTR, VIEWSIZE, SCREENSIZE, CMDACTIVE, CMDNAMES, EXTMIN, EXTMAX,
  // DWGNAME, DBMOD and UNDOGROUPS are read-only; anything else is unknown.
  return RTERROR;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable frees
// nothing.
void acutDelBuffer(void*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

resbuf* acutNewRb(int type) {
  auto* buffer = new resbuf();
  // Zeroing the whole buffer leaves rbnext null and the value empty, so it can go to acutRelRb
  // before anything is filled in.
  std::memset(buffer, 0, sizeof *buffer);
  buffer->restype = static_cast<short>(type);
  return buffer;
}

// Frees the whole chain, and a null list is fine. The restype decides whether a string is freed,
// so it must match what resval holds, and that string must come from malloc.
int acutRelRb(resbuf* list) {
  while (list != nullptr) {
    // Read the link before the delete; afterwards the buffer is gone.
    resbuf* next = list->rbnext;
    if (list->restype == RTSTR) std::free(list->resval.rstring);
    delete list;
    list = next;
  }
  return RTNORM;
}
