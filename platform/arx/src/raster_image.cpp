/*
 * Holds a raster image's link to its definition, its placement, display settings and clip
 * boundary, and files them. News of the definition arrives through AcDbRasterImageDefReactor,
 * whose callbacks raise a revision counter on the image that owns the reactor, unless reactors are
 * switched off for the whole process. Changes made with setShowImage are also recorded, and the
 * arx_test functions read back that record and the counter.
 */
#include "imgent.h"

#include "dbfiler.h"
#include "arx/host_test_hooks.h"
#include "host_services.h"
#include "object_slot.h"

#include <atomic>
#include <cmath>

using arx_host::ObjectAccess;

namespace {

// A function-local static, so the list is made at its first use, whatever the order of static
// initialisation.
std::vector<arx_test::ShowImageCall>& showImageRecord() {
  static std::vector<arx_test::ShowImageCall> calls;
  return calls;
}

// One switch for all definition reactors; it is atomic so that threads may read and change it
// without a lock.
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
  // The cross product's length is the product of both lengths and the sine of the angle, so this
  // compares the sine with 1e-12 whatever the image's size. Sides of 1000 and 0.001 at a right
  // angle pass; parallel ones do not.
  if (u.isZeroLength() || v.isZeroLength() || u.crossProduct(v).length() <= 1e-12 * u.length() * v.length())
    return false;
  if (!beginChange()) return false;
  m_origin = origin;
  m_u = u;
  m_v = v;
  return true;
}

void AcDbRasterImage::getOrientation(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) const {
  // Comes before the outputs are written, so a fault requested by a test leaves the caller's
  // variables as they were.
  arx_host::faultPoint(L"AcDbRasterImage::getOrientation");
  origin = m_origin;
  u = m_u;
  v = m_v;
}

void AcDbRasterImage::setDisplayOpt(ImageDisplayOpt option, Adesk::Boolean value) {
  if (!beginChange()) return;
  // Options are bits of one integer. With options 5, switching option 4 off leaves 1, and
  // switching option 2 on gives 7.
  m_displayOptions = value ? (m_displayOptions | option) : (m_displayOptions & ~option);
}

Adesk::Boolean AcDbRasterImage::isSetDisplayOpt(ImageDisplayOpt option) const {
  return (m_displayOptions & option) != 0;
}

// Shared by brightness, contrast and fade: the field comes in by reference and is assigned only
// once the range 0 to 100 and write access are both confirmed.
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
  // Must run before the assignment, since it compares the old value with the new one. Setting the
  // same value again leaves no record.
  if (m_showImage != value) showImageRecord().push_back({objectId(), value});
  m_showImage = value;
}

Acad::ErrorStatus AcDbRasterImage::setClipBoundary(ClipBoundaryType type, const AcGePoint2dArray& points) {
  // Points are checked and collected in a copy, so a refused boundary leaves the present one
  // whole.
  AcGePoint2dArray kept;
  for (int i = 0; i < points.length(); ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return Acad::eInvalidInput;
    kept.append(points[i]);
  }
  // A closed polygon is stored without its repeated end point: A B C D A becomes A B C D. The
  // length test makes sure that at least three points remain.
  if (type == kPoly && kept.length() > 3 && kept[0] == kept[kept.length() - 1]) kept.removeAt(kept.length() - 1);
  // No clipping means no points, a rectangle takes two opposite corners that differ in both x and
  // y, and a polygon needs three points or more.
  bool valid = (type == kInvalid && kept.isEmpty()) ||
               (type == kRect && kept.length() == 2 && kept[0].x != kept[1].x && kept[0].y != kept[1].y) ||
               (type == kPoly && kept.length() >= 3);
  if (!valid) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_clipType = type;
  m_clipBoundary = kept;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  // The origin and the two side vectors span a parallelogram, so its four corners are enough. The
  // clip boundary does not narrow the result.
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
  // Drawing formats below 2 have no clip fields. dwgInFields makes the same test, and the two must
  // agree or the fields that follow would be misread.
  if (filer->drawingFormat() >= 2) {
    filer->writeInt32(m_clipType);
    filer->writeInt32(m_clipBoundary.length());
    for (int i = 0; i < m_clipBoundary.length(); ++i) filer->writePoint2d(m_clipBoundary[i]);
  }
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
  // These defaults stand for an unclipped image, so a drawing of an older format passes the clip
  // check below and ends up with an empty boundary.
  Adesk::Int32 clipType = kInvalid, clipPoints = 0;
  AcGePoint2dArray boundary;
  if (filer->drawingFormat() >= 2) {
    filer->readInt32(clipType);
    filer->readInt32(clipPoints);
    // The count is bounded before the loop so that a damaged one cannot make the array grow
    // without limit; the loop also stops at the first read error.
    if (filer->filerStatus() == Acad::eOk && (clipPoints < 0 || clipPoints > 1'000'000)) return Acad::eInvalidInput;
    for (Adesk::Int32 i = 0; i < clipPoints && filer->filerStatus() == Acad::eOk; ++i) {
      AcGePoint2d point;
      filer->readPoint2d(point);
      boundary.append(point);
    }
  }
  if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  // Applies the point counts of setClipBoundary and also turns away unknown type numbers before
  // the cast to the enum.
  bool validClip = (clipType == kInvalid && clipPoints == 0) || (clipType == kRect && clipPoints == 2) ||
                   (clipType == kPoly && clipPoints >= 3);
  if (!validClip) return Acad::eInvalidInput;
  m_clipType = static_cast<ClipBoundaryType>(clipType);
  m_clipBoundary = boundary;
  for (Adesk::Int32 value : {brightness, contrast, fade})
    if (value < 0 || value > 100) return Acad::eInvalidInput;
  m_displayOptions = options;
  // Narrowing to 8 bits loses nothing here, because all three values have just been found to lie
  // within 0 to 100.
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
  // Objects that are not raster images have no counter and report 0.
  auto* raster = AcDbRasterImage::cast(image);
  return raster != nullptr ? raster->m_definitionRevision : 0;
}

}  // namespace arx_host

// ---- the definition reactor ----

ACRX_CONS_DEFINE_MEMBERS(AcDbRasterImageDefReactor, AcDbObject, 1)

void AcDbRasterImageDefReactor::setEnable(Adesk::Boolean enable) { g_definitionReactorsEnabled = enable; }
Adesk::Boolean AcDbRasterImageDefReactor::isEnabled() { return g_definitionReactorsEnabled; }

// Reaches the owning image through its slot and raises the counter without opening the image. An
// erased or absent owner is skipped, and changes that occur while reactors are disabled are not
// made up for later.
void AcDbRasterImageDefReactor::touchOwner() const {
  if (!isEnabled()) return;
  if (AcDbObject* owner = ObjectAccess::object(ownerId()); owner != nullptr && !owner->isErased())
    ObjectAccess::bumpDefinitionRevision(owner);
}

// The flag is ignored, so erasing the definition and restoring it both count as a change.
void AcDbRasterImageDefReactor::erased(const AcDbObject*, Adesk::Boolean) { touchOwner(); }
void AcDbRasterImageDefReactor::modified(const AcDbObject*) { touchOwner(); }

namespace arx_test {

// Returns a copy, so a list a test holds is unaffected by later calls or by clearShowImageCalls.
std::vector<ShowImageCall> showImageCalls() { return showImageRecord(); }
void clearShowImageCalls() { showImageRecord().clear(); }
unsigned definitionRevision(AcDbObjectId image) {
  return ObjectAccess::definitionRevision(ObjectAccess::object(image));
}

}  // namespace arx_test
