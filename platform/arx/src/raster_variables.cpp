/*
 * Gives a drawing one object for its raster image settings, kept in the named objects dictionary
 * under a fixed key. Opening looks the object up, creates and stores it when it is absent, and
 * then opens it in the mode the caller asked for. The frame setting is held to the same range
 * whether it comes from the setter or from a file.
 */
#include "imgvars.h"

#include "dbmain.h"
#include "dbdict.h"
#include "dbfiler.h"
#include "object_slot.h"

using arx_host::ObjectAccess;

namespace {
constexpr const ACHAR* kVariablesName = L"ACAD_IMAGE_VARS";
}

ACRX_CONS_DEFINE_MEMBERS(AcDbRasterVariables, AcDbObject, 1)

AcDbRasterVariables* AcDbRasterVariables::openRasterVariables(AcDb::OpenMode mode, AcDbDatabase* database) {
  if (database == nullptr) database = acdbHostApplicationServices()->workingDatabase();
  if (database == nullptr) return nullptr;
  auto* named = AcDbDictionary::cast(ObjectAccess::object(database->namedObjectsDictionaryId()));
  if (named == nullptr) return nullptr;
  AcDbObjectId id;
  if (named->getAt(kVariablesName, id) != Acad::eOk || id.isErased()) {
    // Created on first use, as the real program does.
    AcDbDictionary* writable = nullptr;
    // Creation needs the dictionary for write even when the caller asks for read, so a first call
    // can return null where later ones succeed.
    if (database->getNamedObjectsDictionary(writable, AcDb::kForWrite) != Acad::eOk) return nullptr;
    auto* variables = new AcDbRasterVariables();
    if (writable->setAt(kVariablesName, variables, id) != Acad::eOk) {
      delete variables;
      writable->close();
      return nullptr;
    }
    // Closed here so that a new object and an existing one both go through the same open below, in
    // the caller's mode.
    variables->close();
    writable->close();
  }
  AcDbRasterVariables* variables = nullptr;
  return acdbOpenObject(variables, id, mode) == Acad::eOk ? variables : nullptr;
}

Acad::ErrorStatus AcDbRasterVariables::setImageFrame(FrameSettings frame) {
  if (frame < kImageFrameOff || frame > kImageFrameOnNoPlot) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_frame = frame;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterVariables::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeInt32(m_frame);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbRasterVariables::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  // Read into a plain integer and checked before the cast, so m_frame keeps its old value when the
  // number is out of range.
  Adesk::Int32 frame = 0;
  if (filer->readInt32(frame) != Acad::eOk) return filer->filerStatus();
  if (frame < kImageFrameOff || frame > kImageFrameOnNoPlot) return Acad::eInvalidInput;
  m_frame = static_cast<FrameSettings>(frame);
  return Acad::eOk;
}
