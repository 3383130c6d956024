/*
 * Holds what is known of one raster image: a source name, an active name, a size and the shared
 * pixels. Loading tries the active name, then the source name, and on success sets pixels, size
 * and active name together, while unloading drops the pixels alone. Filing stores the names, the
 * size and a loaded flag but no pixels, so a definition that has been read back must be loaded
 * again. The static functions find or make the dictionary for images among the named objects of a
 * database.
 */
#include "imgdef.h"

#include "dbmain.h"
#include "dbdict.h"
#include "dbfiler.h"
#include "arx/host_images.h"
#include "object_slot.h"

using arx_host::ObjectAccess;

ACRX_CONS_DEFINE_MEMBERS(AcDbRasterImageDef, AcDbObject, 1)

AcDbRasterImageDef::AcDbRasterImageDef() = default;
AcDbRasterImageDef::~AcDbRasterImageDef() = default;

Acad::ErrorStatus AcDbRasterImageDef::setSourceFileName(const ACHAR* path) {
  if (path == nullptr) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  // Changes the name alone. Pixels that are already loaded stay as they are, and load() returns
  // early while they are present, so a new name takes effect after unload() and load(). An empty
  // string is accepted here and skipped by load().
  m_sourceName = path;
  return Acad::eOk;
}

const ACHAR* AcDbRasterImageDef::sourceFileName() const { return m_sourceName ? m_sourceName->c_str() : nullptr; }

Acad::ErrorStatus AcDbRasterImageDef::setActiveFileName(const ACHAR* path) {
  if (path == nullptr) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_activeName = path;
  return Acad::eOk;
}

const ACHAR* AcDbRasterImageDef::activeFileName() const { return m_activeName ? m_activeName->c_str() : nullptr; }

Acad::ErrorStatus AcDbRasterImageDef::load() {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (isLoaded()) return Acad::eOk;
  std::vector<std::wstring> candidates;
  // The order of the candidates is their priority: with active name "a.png" and source name
  // "b.png", "a.png" comes first in the list.
  if (m_activeName && !m_activeName->empty()) candidates.push_back(*m_activeName);
  if (m_sourceName && !m_sourceName->empty()) candidates.push_back(*m_sourceName);
  if (candidates.empty()) return Acad::eInvalidInput;
  arx_host::LoadResult result = arx_host::loadImageFile(candidates);
  if (result.status != Acad::eOk) return result.status;
  // The change begins only once the file has been read, so a failed load leaves names, size and
  // pixels untouched.
  beginChange();
  m_pixels = std::move(result.image);
  m_size = AcGeVector2d(m_pixels->width, m_pixels->height);
  // Remembers the path that was really used, which becomes the first candidate of the next load.
  m_activeName = m_pixels->path;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImageDef::unload(Adesk::Boolean) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!isLoaded()) return Acad::eOk;
  beginChange();
  m_pixels.reset();
  return Acad::eOk;
}

AcDbObjectId AcDbRasterImageDef::imageDictionary(AcDbDatabase* database) {
  if (database == nullptr) return AcDbObjectId::kNull;
  auto* named = AcDbDictionary::cast(ObjectAccess::object(database->namedObjectsDictionaryId()));
  AcDbObjectId id;
  if (named == nullptr || named->getAt(imageDictionaryName(), id) != Acad::eOk || id.isErased())
    return AcDbObjectId::kNull;
  return id;
}

Acad::ErrorStatus AcDbRasterImageDef::createImageDictionary(AcDbDatabase* database, AcDbObjectId& dictionaryId) {
  // Runs before the null check on purpose: imageDictionary() accepts a null database, and the
  // caller's id is then null on that error path too.
  dictionaryId = imageDictionary(database);
  if (database == nullptr) return Acad::eNoDatabase;
  if (!dictionaryId.isNull()) return Acad::eOk;
  AcDbDictionary* named = nullptr;
  Acad::ErrorStatus status = database->getNamedObjectsDictionary(named, AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  auto* dictionary = new AcDbDictionary();
  status = named->setAt(imageDictionaryName(), dictionary, dictionaryId);
  if (status != Acad::eOk) {
    // A dictionary that was refused still belongs to this function.
    delete dictionary;
    named->close();
    return status;
  }
  dictionary->close();
  named->close();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImageDef::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeString(m_sourceName);
  filer->writeString(m_activeName);
  filer->writeDouble(m_size.x);
  filer->writeDouble(m_size.y);
  filer->writeBool(isLoaded());
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbRasterImageDef::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  filer->readString(m_sourceName);
  filer->readString(m_activeName);
  filer->readDouble(m_size.x);
  filer->readDouble(m_size.y);
  bool wasLoaded = false;
  filer->readBool(wasLoaded);
  // The stream carries no pixels, so old ones must not remain beside the names and size just read.
  m_pixels.reset();
  m_loadedWhenSaved = wasLoaded;
  return filer->filerStatus();
}

namespace arx_host {

// Returns a shared reference, so the image stays alive for its holder even after unload().
std::shared_ptr<const HostImage> ObjectAccess::pixels(const AcDbRasterImageDef* definition) {
  return definition->m_pixels;
}

bool ObjectAccess::loadedWhenSaved(const AcDbRasterImageDef* definition) { return definition->m_loadedWhenSaved; }

std::shared_ptr<const HostImage> hostImage(const AcDbRasterImageDef* definition) {
  return definition != nullptr ? ObjectAccess::pixels(definition) : nullptr;
}

}  // namespace arx_host
