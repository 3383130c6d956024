/*
 * Stores the plot settings of a page and, on top of them, the block, name and tab order of a
 * layout, and files both. Setters check their input first, then ask beginChange() for permission,
 * and only then assign. Filing is positional: each dwgOutFields writes its base class part and
 * then its own fields, and the matching dwgInFields must read them in the same order. Numbers that
 * stand for enumerators are checked when read, just as they are when set.
 */
#include "dblayout.h"

#include "dbfiler.h"

#include <algorithm>
#include <iterator>

// ---- plot settings ----

ACRX_CONS_DEFINE_MEMBERS(AcDbPlotSettings, AcDbObject, 1)

AcDbPlotSettings::AcDbPlotSettings(bool modelType) : m_modelType(modelType) {}

// Returns nothing, so a call while the object is not open for write is silently ignored.
void AcDbPlotSettings::setModelType(bool modelType) {
  if (beginChange()) m_modelType = modelType;
}

Acad::ErrorStatus AcDbPlotSettings::setPlotType(PlotType type) {
  // Checked before beginChange(), so a refused value does not start a change on the object. The
  // other setters that validate keep this order too.
  if (type < kDisplay || type > kLayout) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_plotType = type;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::getPlotWindowArea(double& xMin, double& yMin, double& xMax, double& yMax) const {
  xMin = m_window[0];
  yMin = m_window[1];
  xMax = m_window[2];
  yMax = m_window[3];
  return Acad::eOk;
}

// The corners are kept as given; they are neither sorted nor compared, so callers get back exactly
// what they passed.
Acad::ErrorStatus AcDbPlotSettings::setPlotWindowArea(double xMin, double yMin, double xMax, double yMax) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_window[0] = xMin;
  m_window[1] = yMin;
  m_window[2] = xMax;
  m_window[3] = yMax;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setUseStandardScale(bool use) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_useStandardScale = use;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setStdScaleType(StdScaleType type) {
  if (type < kScaleToFit || type > k100_1) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_stdScaleType = type;
  return Acad::eOk;
}

// Looks the ratio up by the numeric value of the scale type. It does not consult
// m_useStandardScale; whether the standard scale applies is for the caller to ask.
Acad::ErrorStatus AcDbPlotSettings::getStdScale(double& scale) const {
  // Paper units per drawing unit: an architectural scale of a inches to the
  // foot is a / 12.
  static constexpr double kRatios[] = {0,
                                       1.0 / 128 / 12, 1.0 / 64 / 12, 1.0 / 32 / 12, 1.0 / 16 / 12, 3.0 / 32 / 12,
                                       1.0 / 8 / 12, 3.0 / 16 / 12, 1.0 / 4 / 12, 3.0 / 8 / 12, 1.0 / 2 / 12,
                                       3.0 / 4 / 12, 1.0 / 12, 3.0 / 12, 6.0 / 12, 1,
                                       1, 1.0 / 2, 1.0 / 4, 1.0 / 5, 1.0 / 8, 1.0 / 10, 1.0 / 16, 1.0 / 20, 1.0 / 30,
                                       1.0 / 40, 1.0 / 50, 1.0 / 100, 2, 4, 8, 10, 100, 1000,
                                       1.5 / 12};
  // The table is indexed by enumerator, so its entries must follow the order of the enum. This
  // assertion catches a wrong number of entries but not two that are swapped.
  static_assert(sizeof kRatios / sizeof kRatios[0] == k1and1_2in_1ft + 1);
  // Scale to fit has no fixed ratio; `scale` is left untouched and the zero in the first table
  // entry is not handed out.
  if (m_stdScaleType == kScaleToFit) return Acad::eNotApplicable;
  // For example, a type with value 8 picks 1.0 / 4 / 12, about 0.0208: a quarter inch on paper for
  // each foot drawn.
  scale = kRatios[m_stdScaleType];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::getCustomPrintScale(double& numerator, double& denominator) const {
  numerator = m_customScale[0];
  denominator = m_customScale[1];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setCustomPrintScale(double numerator, double denominator) {
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers. A
  // positive denominator also lets callers divide by it.
  if (!(numerator > 0) || !(denominator > 0)) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_customScale[0] = numerator;
  m_customScale[1] = denominator;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setPlotPaperUnits(PlotPaperUnits units) {
  if (units < kInches || units > kPixels) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_paperUnits = units;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::getPlotPaperSize(double& width, double& height) const {
  width = m_paperSize[0];
  height = m_paperSize[1];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setPlotPaperSize(double width, double height) {
  // As with the custom scale, the negated form also turns NaN away.
  if (!(width > 0) || !(height > 0)) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_paperSize[0] = width;
  m_paperSize[1] = height;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::getPlotPaperMargins(double& left, double& bottom, double& right,
                                                        double& top) const {
  left = m_margins[0];
  bottom = m_margins[1];
  right = m_margins[2];
  top = m_margins[3];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setPlotPaperMargins(double left, double bottom, double right, double top) {
  // Zero is a valid margin, unlike a zero paper size; one negative side refuses all four, and the
  // old margins stay.
  if (left < 0 || bottom < 0 || right < 0 || top < 0) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_margins[0] = left;
  m_margins[1] = bottom;
  m_margins[2] = right;
  m_margins[3] = top;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotSettings::setPlotRotation(PlotRotation rotation) {
  if (rotation < k0degrees || rotation > k270degrees) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_rotation = rotation;
  return Acad::eOk;
}

// Copies the plot settings alone. When the target is a layout, its block, name and tab order keep
// their values. The source's class is checked before a change begins, so a wrong object leaves the
// target alone.
Acad::ErrorStatus AcDbPlotSettings::copyFrom(const AcRxObject* other) {
  auto* source = AcDbPlotSettings::cast(other);
  if (source == nullptr) return Acad::eNotThatKindOfClass;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_modelType = source->m_modelType;
  m_plotType = source->m_plotType;
  std::copy(std::begin(source->m_window), std::end(source->m_window), m_window);
  m_useStandardScale = source->m_useStandardScale;
  m_stdScaleType = source->m_stdScaleType;
  std::copy(std::begin(source->m_customScale), std::end(source->m_customScale), m_customScale);
  m_paperUnits = source->m_paperUnits;
  std::copy(std::begin(source->m_paperSize), std::end(source->m_paperSize), m_paperSize);
  std::copy(std::begin(source->m_margins), std::end(source->m_margins), m_margins);
  m_rotation = source->m_rotation;
  return Acad::eOk;
}

// Enumerators go out as 32-bit integers and the arrays element by element, without counts, because
// their lengths are fixed: 4 window, 2 scale, 2 paper size and 4 margin values. A field added here
// needs the same place in dwgInFields.
Acad::ErrorStatus AcDbPlotSettings::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeBool(m_modelType);
  filer->writeInt32(m_plotType);
  for (double value : m_window) filer->writeDouble(value);
  filer->writeBool(m_useStandardScale);
  filer->writeInt32(m_stdScaleType);
  for (double value : m_customScale) filer->writeDouble(value);
  filer->writeInt32(m_paperUnits);
  for (double value : m_paperSize) filer->writeDouble(value);
  for (double value : m_margins) filer->writeDouble(value);
  filer->writeInt32(m_rotation);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbPlotSettings::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  // Enumerators are read into plain integers first, so that a number outside the enum is not
  // stored in a member before it has been checked.
  Adesk::Int32 plotType = 0, stdScale = 0, units = 0, rotation = 0;
  filer->readBool(m_modelType);
  filer->readInt32(plotType);
  for (double& value : m_window) filer->readDouble(value);
  filer->readBool(m_useStandardScale);
  filer->readInt32(stdScale);
  for (double& value : m_customScale) filer->readDouble(value);
  filer->readInt32(units);
  for (double& value : m_paperSize) filer->readDouble(value);
  for (double& value : m_margins) filer->readDouble(value);
  filer->readInt32(rotation);
  // The filer's status comes before the range checks: after a failed read the integers may still
  // hold their initial zeros, and the caller should learn of the read error instead.
  if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  // The upper limit for the scale type is the last entry of the table in getStdScale, which keeps
  // the lookup there within bounds.
  if (plotType < kDisplay || plotType > kLayout || stdScale < kScaleToFit || stdScale > k1and1_2in_1ft || units < kInches ||
      units > kPixels || rotation < k0degrees || rotation > k270degrees)
    return Acad::eInvalidInput;
  m_plotType = static_cast<PlotType>(plotType);
  m_stdScaleType = static_cast<StdScaleType>(stdScale);
  m_paperUnits = static_cast<PlotPaperUnits>(units);
  m_rotation = static_cast<PlotRotation>(rotation);
  return Acad::eOk;
}

// ---- layouts ----

ACRX_CONS_DEFINE_MEMBERS(AcDbLayout, AcDbPlotSettings, 1)

AcDbLayout::AcDbLayout() : AcDbPlotSettings(false) {}

// Only the id is stored; the block table record itself is not opened or changed here.
Acad::ErrorStatus AcDbLayout::setBlockTableRecordId(AcDbObjectId blockId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_blockId = blockId;
  return Acad::eOk;
}

// The pointer leads into m_name and stays the layout's property. It is valid until the name
// changes or the layout is destroyed, so callers that keep the name must copy it.
Acad::ErrorStatus AcDbLayout::getLayoutName(const ACHAR*& name) const {
  name = m_name.c_str();
  return Acad::eOk;
}

// A layout cannot be renamed to nothing: null and the empty string are both refused.
Acad::ErrorStatus AcDbLayout::setLayoutName(const ACHAR* name) {
  if (name == nullptr || *name == L'\0') return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_name = name;
  return Acad::eOk;
}

void AcDbLayout::setTabOrder(int order) {
  if (beginChange()) m_tabOrder = order;
}

// The plot settings go first, since dwgInFields has the base class read its part before the
// layout's own three fields.
Acad::ErrorStatus AcDbLayout::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbPlotSettings::dwgOutFields(filer);
  filer->writeObjectId(m_blockId);
  filer->writeString(m_name);
  filer->writeInt32(m_tabOrder);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLayout::dwgInFields(AcDbDwgFiler* filer) {
  AcDbPlotSettings::dwgInFields(filer);
  // The filer delivers the string as an optional; when there is none, the name becomes empty.
  std::optional<std::wstring> name;
  filer->readObjectId(m_blockId);
  filer->readString(name);
  filer->readInt32(m_tabOrder);
  m_name = name.value_or(L"");
  return filer->filerStatus();
}
