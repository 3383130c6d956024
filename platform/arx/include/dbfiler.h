// Filing of database objects into and out of drawing files.
//
// Objects write their fields in order and read them back in the same order.
// A filer keeps the first error it met; every later call returns it.
// Thread-safety: one filer is used by one thread.
#pragma once

#include "acdb.h"
#include "dbid.h"
#include "acadstrc.h"
#include "gept2d.h"
#include "gept3d.h"
#include "rxobject.h"

#include <optional>
#include <string>

class AcDbDwgFiler : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbDwgFiler);
  virtual Acad::ErrorStatus filerStatus() const = 0;
  // What the fields are filed for; an undo filer keeps what a file drops
  // (erased members of a table or block).
  virtual AcDb::FilerType filerType() const { return AcDb::kFileFiler; }
  // The drawing format being read or written: 1 for drawings that knew no
  // layers' states, extension dictionaries, linework, clip boundaries or
  // viewport freezing, 2 since.
  virtual int drawingFormat() const { return kCurrentDrawingFormat; }
  static constexpr int kCurrentDrawingFormat = 2;

  virtual Acad::ErrorStatus writeBool(bool value) = 0;
  virtual Acad::ErrorStatus writeInt32(Adesk::Int32 value) = 0;
  virtual Acad::ErrorStatus writeDouble(double value) = 0;
  // A text, or none (null) as distinct from the empty text.
  virtual Acad::ErrorStatus writeString(const std::optional<std::wstring>& value) = 0;
  virtual Acad::ErrorStatus writeObjectId(AcDbObjectId value) = 0;
  Acad::ErrorStatus writePoint3d(const AcGePoint3d& p);
  Acad::ErrorStatus writeVector3d(const AcGeVector3d& v);
  Acad::ErrorStatus writePoint2d(const AcGePoint2d& p);

  virtual Acad::ErrorStatus readBool(bool& value) = 0;
  virtual Acad::ErrorStatus readInt32(Adesk::Int32& value) = 0;
  virtual Acad::ErrorStatus readDouble(double& value) = 0;
  virtual Acad::ErrorStatus readString(std::optional<std::wstring>& value) = 0;
  virtual Acad::ErrorStatus readObjectId(AcDbObjectId& value) = 0;
  Acad::ErrorStatus readPoint3d(AcGePoint3d& p);
  Acad::ErrorStatus readVector3d(AcGeVector3d& v);
  Acad::ErrorStatus readPoint2d(AcGePoint2d& p);
};
