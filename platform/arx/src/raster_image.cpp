#include "imgent.h"

#include "dbfiler.h"
#include "arx/host_test_hooks.h"
#include "host_services.h"
#include "object_slot.h"

#include <atomic>

using arx_host::ObjectAccess;

namespace {

std::vector<arx_test::ShowImageCall>& showImageRecord() {
  static std::vector<arx_test::ShowImageCall> calls;
  return calls;
}

std::atomic<bool> g_definitionReactorsEnabled{true};

}  // namespace

ACRX_CONS_DEFINE_MEMBERS(AcDbRasterImage, AcDbEntity, 1)

AcDbRasterImage::AcDbRasterImage() = default;

Acad::ErrorStatus AcDbRasterImage::setImageDefId(AcDbObjectId definitionId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_definitionId = definitionId;
  return Acad::eOk;
}

// As every setter, only while open for write; otherwise nothing changes.
void AcDbRasterImage::setReactorId(AcDbObjectId reactorId) {
  if (!beginChange()) return;
  m_reactorId = reactorId;
}

Adesk::Boolean AcDbRasterImage::setOrientation(const AcGePoint3d& origin, const AcGeVector3d& u,
                                               const AcGeVector3d& v) {
  if (u.isZeroLength() || v.isZeroLength() || u.crossProduct(v).length() <= 1e-12 * u.length() * v.length())
    return false;
  if (!beginChange()) return false;
  m_origin = origin;
  m_u = u;
  m_v = v;
  return true;
}

void AcDbRasterImage::getOrientation(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) const {
  arx_host::faultPoint(L"AcDbRasterImage::getOrientation");
  origin = m_origin;
  u = m_u;
  v = m_v;
}

void AcDbRasterImage::setDisplayOpt(ImageDisplayOpt option, Adesk::Boolean value) {
  if (!beginChange()) return;
  m_displayOptions = value ? (m_displayOptions | option) : (m_displayOptions & ~option);
}

Adesk::Boolean AcDbRasterImage::isSetDisplayOpt(ImageDisplayOpt option) const {
  return (m_displayOptions & option) != 0;
}

Acad::ErrorStatus AcDbRasterImage::setPercent(Adesk::Int8& field, Adesk::Int8 value) {
  if (value < 0 || value > 100) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  field = value;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::setBrightness(Adesk::Int8 value) { return setPercent(m_brightness, value); }
Acad::ErrorStatus AcDbRasterImage::setContrast(Adesk::Int8 value) { return setPercent(m_contrast, value); }
Acad::ErrorStatus AcDbRasterImage::setFade(Adesk::Int8 value) { return setPercent(m_fade, value); }

void AcDbRasterImage::setShowImage(bool value) {
  if (!beginChange()) return;
  if (m_showImage != value) showImageRecord().push_back({objectId(), value});
  m_showImage = value;
}

Acad::ErrorStatus AcDbRasterImage::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  for (const AcGePoint3d& corner : {m_origin, m_origin + m_u, m_origin + m_v, m_origin + m_u + m_v})
    extents.addPoint(corner);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbEntity::dwgOutFields(filer);
  filer->writeObjectId(m_definitionId);
  filer->writeObjectId(m_reactorId);
  filer->writePoint3d(m_origin);
  filer->writeVector3d(m_u);
  filer->writeVector3d(m_v);
  filer->writeInt32(m_displayOptions);
  filer->writeInt32(m_brightness);
  filer->writeInt32(m_contrast);
  filer->writeInt32(m_fade);
  filer->writeBool(m_showImage);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbRasterImage::dwgInFields(AcDbDwgFiler* filer) {
  AcDbEntity::dwgInFields(filer);
  filer->readObjectId(m_definitionId);
  filer->readObjectId(m_reactorId);
  filer->readPoint3d(m_origin);
  filer->readVector3d(m_u);
  filer->readVector3d(m_v);
  Adesk::Int32 options = 0, brightness = 0, contrast = 0, fade = 0;
  filer->readInt32(options);
  filer->readInt32(brightness);
  filer->readInt32(contrast);
  filer->readInt32(fade);
  filer->readBool(m_showImage);
  if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  for (Adesk::Int32 value : {brightness, contrast, fade})
    if (value < 0 || value > 100) return Acad::eInvalidInput;
  m_displayOptions = options;
  m_brightness = static_cast<Adesk::Int8>(brightness);
  m_contrast = static_cast<Adesk::Int8>(contrast);
  m_fade = static_cast<Adesk::Int8>(fade);
  return Acad::eOk;
}

namespace arx_host {

void ObjectAccess::bumpDefinitionRevision(AcDbObject* image) {
  if (auto* raster = AcDbRasterImage::cast(image)) ++raster->m_definitionRevision;
}

Adesk::UInt32 ObjectAccess::definitionRevision(const AcDbObject* image) {
  auto* raster = AcDbRasterImage::cast(image);
  return raster != nullptr ? raster->m_definitionRevision : 0;
}

}  // namespace arx_host

// ---- the definition reactor ----

ACRX_CONS_DEFINE_MEMBERS(AcDbRasterImageDefReactor, AcDbObject, 1)

void AcDbRasterImageDefReactor::setEnable(Adesk::Boolean enable) { g_definitionReactorsEnabled = enable; }
Adesk::Boolean AcDbRasterImageDefReactor::isEnabled() { return g_definitionReactorsEnabled; }

void AcDbRasterImageDefReactor::touchOwner() const {
  if (!isEnabled()) return;
  if (AcDbObject* owner = ObjectAccess::object(ownerId()); owner != nullptr && !owner->isErased())
    ObjectAccess::bumpDefinitionRevision(owner);
}

void AcDbRasterImageDefReactor::erased(const AcDbObject*, Adesk::Boolean) { touchOwner(); }
void AcDbRasterImageDefReactor::modified(const AcDbObject*) { touchOwner(); }

namespace arx_test {

std::vector<ShowImageCall> showImageCalls() { return showImageRecord(); }
void clearShowImageCalls() { showImageRecord().clear(); }
unsigned definitionRevision(AcDbObjectId image) {
  return ObjectAccess::definitionRevision(ObjectAccess::object(image));
}

}  // namespace arx_test
