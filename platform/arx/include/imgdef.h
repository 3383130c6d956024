// Raster image definitions: one image file, loaded into a host copy.
//
// A definition names its file by a source name (as the user gave it) and an
// active name (where it was last found). load() reads the file through the
// host's image loading (arx/host_images.h, through the imaging library's
// registered codecs) into a host-side pixel copy;
// size() is the pixel size of that copy, kept after unload and in the
// drawing file. Definitions live in the image dictionary (ACAD_IMAGE_DICT of
// the named object dictionary). Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"

#include <memory>
#include <optional>
#include <string>

class AcDbDatabase;

namespace arx_host {
struct HostImage;
}

class AcDbRasterImageDef : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbRasterImageDef);
  AcDbRasterImageDef();
  ~AcDbRasterImageDef() override;

  Acad::ErrorStatus setSourceFileName(const ACHAR* path);
  // The source name; null until one is set.
  const ACHAR* sourceFileName() const;
  Acad::ErrorStatus setActiveFileName(const ACHAR* path);
  // The active name; null until set or until a load found the file.
  const ACHAR* activeFileName() const;

  // Reads the file (the active name when it names an existing file, else the
  // source name) through the registered codecs into the host copy, and makes
  // the file read the active name. eOk (also when loaded already);
  // eNotOpenForWrite; eInvalidInput without a file name; eFileNotFound when
  // neither name names a file; eFileAccessErr when no codec recognises the
  // file or its codec fails on it; eOutOfMemory. A failed load leaves the
  // definition as it was.
  Acad::ErrorStatus load();
  // Drops the host copy; size() stays.
  Acad::ErrorStatus unload(Adesk::Boolean modifyDatabase = true);
  Adesk::Boolean isLoaded() const { return m_pixels != nullptr; }
  // Pixel size of the host copy; (0, 0) before the first load.
  AcGeVector2d size() const { return m_size; }

  static const ACHAR* imageDictionaryName() { return L"ACAD_IMAGE_DICT"; }
  // The image dictionary of a database, or null when it has none.
  static AcDbObjectId imageDictionary(AcDbDatabase* database);
  // Creates it (or finds it) in the named object dictionary.
  static Acad::ErrorStatus createImageDictionary(AcDbDatabase* database, AcDbObjectId& dictionaryId);

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  friend struct arx_host::ObjectAccess;
  std::optional<std::wstring> m_sourceName;            // source file name, if set
  std::optional<std::wstring> m_activeName;            // active file name, if set
  AcGeVector2d m_size;                                 // pixel size of the (last) host copy
  std::shared_ptr<const arx_host::HostImage> m_pixels;  // the host copy; null while unloaded
  bool m_loadedWhenSaved = false;                      // read from a drawing file in which it was loaded
};

// Persistent reactor of a definition, owned by one image. While reactors are
// enabled (the process-wide switch), a change or erase of the definition
// marks the owning image for redraw.
class AcDbRasterImageDefReactor : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbRasterImageDefReactor);
  static void setEnable(Adesk::Boolean enable);
  static Adesk::Boolean isEnabled();
  void erased(const AcDbObject* object, Adesk::Boolean erasing = true) override;
  void modified(const AcDbObject* object) override;

 private:
  void touchOwner() const;
};
