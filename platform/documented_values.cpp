// The values the platforms document, held against the stand-ins' headers at
// compile time: a stored drawing, a peer or the real headers rely on them.
#include "AcApDocLockmode.h"
#include "AcPlPlotProgress.h"
#include "MrSIDImageReaderBase.h"
#include "acadstrc.h"
#include "acdb.h"
#include "aced.h"
#include "acgi.h"
#include "acgitransient.h"
#include "acplplotreactor.h"
#include "adscodes.h"
#include "dbGeoData.h"
#include "dbents.h"
#include "dbplotsettings.h"
#include "dbsymtb.h"
#include "drawable.h"
#include "imgent.h"
#include "imgvars.h"
#include "lti_image.h"
#include "lti_types.h"
#include "rxdefs.h"
#include "sorttab.h"

#include <delayimp.h>
#include <windows.h>

#include <cstdint>
#include <type_traits>

// These are bit values, and kProtectedAutoWrite (0x14) contains the kWrite bit 0x04. A mask test
// for kWrite therefore matches it too; only an exact comparison tells the two apart.
static_assert(AcAp::kNone == 0x00 && AcAp::kAutoWrite == 0x01 && AcAp::kNotLocked == 0x02 && AcAp::kWrite == 0x04 &&
              AcAp::kProtectedAutoWrite == 0x14 && AcAp::kRead == 0x20 && AcAp::kXWrite == 0x40);

// The list has gaps: a code not named here can change without failing the build. Success is zero,
// so a status used as a condition is true on failure.
static_assert(Acad::eOk == 0 && Acad::eInvalidInput == 3 && Acad::eOutOfMemory == 6 && Acad::eInvalidOpenState == 8 &&
              Acad::eNullObjectPointer == 15 && Acad::eNullObjectId == 16 && Acad::eKeyNotFound == 22 &&
              Acad::eDuplicateKey == 23 && Acad::eInvalidIndex == 24 && Acad::eAlreadyInDb == 26 &&
              Acad::eInvalidDwgVersion == 37 && Acad::eNotOpenForRead == 44 && Acad::eNotOpenForWrite == 45 &&
              Acad::eNotThatKindOfClass == 46 && Acad::eFileAccessErr == 72 && Acad::eFileNotFound == 76 &&
              Acad::eWasErased == 80 && Acad::eWasOpenForRead == 82 && Acad::eWasOpenForWrite == 83 &&
              Acad::eWasNotifying == 85 && Acad::eAtMaxReaders == 90 && Acad::eWasNotErased == 107 &&
              Acad::eNoDatabase == 124 && Acad::eNotInDatabase == 137 && Acad::eInvalidOwnerObject == 221 &&
              Acad::eLockViolation == 320);

// Zero means open for read, so a zero-initialised open mode is a valid one.
static_assert(AcDb::kForRead == 0 && AcDb::kForWrite == 1 && AcDb::kForNotify == 2 && AcDb::kUnitsMeters == 6);
// Messages and return codes are separate sets that share numbers: 3 is kLoadDwgMsg as a message
// but kRetError as a return code.
static_assert(AcRx::kNullMsg == 0 && AcRx::kInitAppMsg == 1 && AcRx::kUnloadAppMsg == 2 && AcRx::kLoadDwgMsg == 3 &&
              AcRx::kUnloadDwgMsg == 4 && AcRx::kRetOK == 0 && AcRx::kRetError == 3);
// RTERROR is negative, with the same magnitude as RTREAL, so a result must keep its sign when
// stored or compared.
static_assert(RTNONE == 5000 && RTREAL == 5001 && RTPOINT == 5002 && RTSHORT == 5003 && RTANG == 5004 &&
              RTSTR == 5005 && RT3DPOINT == 5009 && RTLONG == 5010 && RTNORM == 5100 && RTERROR == -5001);

// The count is one past the last status, so it also fails the build when an enumerator is inserted
// before it.
static_assert(AcPlPlotProgress::kSheetContinue == 0 && AcPlPlotProgress::kSheetCanceledByCancelButton == 1 &&
              AcPlPlotProgress::kSheetCanceledByCancelAllButton == 2 && AcPlPlotProgress::kSheetCanceledByCaller == 3 &&
              AcPlPlotProgress::kSheetCancelStatusCount == 4);
// The order differs from the sheet statuses above: cancelled by the caller is 1 here and 3 there.
// A status of one kind can't be cast to the other.
static_assert(AcPlPlotProgress::kPlotContinue == 0 && AcPlPlotProgress::kPlotCanceledByCaller == 1 &&
              AcPlPlotProgress::kPlotCanceledByCancelAllButton == 2 && AcPlPlotProgress::kPlotCancelStatusCount == 3);
// Plotting is zero, so a zero-initialised value reads as a real plot and not as an unknown kind.
static_assert(AcPlPlotReactor::kPlot == 0 && AcPlPlotReactor::kPreview == 1 &&
              AcPlPlotReactor::kBackgroundPackaging == 2 && AcPlPlotReactor::kBackgroundPlot == 3);

// Zero means inches, so paper units left at zero are not unitless.
static_assert(AcDbPlotSettings::kInches == 0 && AcDbPlotSettings::kMillimeters == 1 && AcDbPlotSettings::kPixels == 2);
// The values count quarter turns, not degrees: 270 / 90 = 3.
static_assert(AcDbPlotSettings::k0degrees == 0 && AcDbPlotSettings::k270degrees == 3);
// All six are held one by one, as their order follows no rule from which a value could be derived.
static_assert(AcDbPlotSettings::kDisplay == 0 && AcDbPlotSettings::kExtents == 1 && AcDbPlotSettings::kLimits == 2 &&
              AcDbPlotSettings::kView == 3 && AcDbPlotSettings::kWindow == 4 && AcDbPlotSettings::kLayout == 5);
// Mostly the ends of each run are held, which fixes how many values lie between them.
// k1and1_2in_1ft comes last, at 34, away from the other foot scales at 1 to 15, so numeric order
// is not scale order.
static_assert(AcDbPlotSettings::kScaleToFit == 0 && AcDbPlotSettings::k1_128in_1ft == 1 &&
              AcDbPlotSettings::k1ft_1ft == 15 && AcDbPlotSettings::k1_1 == 16 && AcDbPlotSettings::k1_2 == 17 &&
              AcDbPlotSettings::k1_100 == 27 && AcDbPlotSettings::k2_1 == 28 && AcDbPlotSettings::k1000_1 == 33 &&
              AcDbPlotSettings::k1and1_2in_1ft == 34);

// The invalid setting is -1, so the value needs a signed type; zero is a real setting, frames off.
static_assert(AcDbRasterVariables::kImageFrameInvalid == -1 && AcDbRasterVariables::kImageFrameOff == 0 &&
              AcDbRasterVariables::kImageFrameAbove == 1 && AcDbRasterVariables::kImageFrameBelow == 2 &&
              AcDbRasterVariables::kImageFrameOnNoPlot == 3);
// Single bits that combine: kShow with kClip is 1 | 4 = 5.
static_assert(AcDbRasterImage::kShow == 1 && AcDbRasterImage::kShowUnAligned == 2 && AcDbRasterImage::kClip == 4 &&
              AcDbRasterImage::kTransparent == 8);
// Zero is the invalid boundary type, so a zero-initialised one is never taken for a rectangle.
static_assert(AcDbRasterImage::kInvalid == 0 && AcDbRasterImage::kRect == 1 && AcDbRasterImage::kPoly == 2);
// Visible is zero, so converting the value to bool gives the opposite of what the name suggests.
static_assert(AcDb::kVisible == 0 && AcDb::kInvisible == 1);
// Zero freezes, so there is no neutral value to pass by default.
static_assert(AcDb::kFreeze == 0 && AcDb::kThaw == 1 && AcDb::kReset == 2);
// declval and decltype evaluate nothing, so no viewport is needed. This also holds that the call
// works on a const viewport and answers with a bare bool, not a status.
static_assert(std::is_same_v<decltype(std::declval<const AcDbViewport&>().isLayerFrozenInViewport(AcDbObjectId())),
                             bool>);
static_assert(std::is_same_v<decltype(std::declval<AcDbLayerTableRecord&>().setIsFrozen(true)), Acad::ErrorStatus>);
// decltype keeps the reference, so a version returning the array by value would fail here.
static_assert(std::is_same_v<decltype(std::declval<const AcDbRasterImage&>().clipBoundary()),
                             const AcGePoint2dArray&>);
// Only the type of the call is taken; no layer is frozen.
static_assert(std::is_same_v<decltype(acedVPLayer(AcDbObjectId(), AcDbObjectIdArray(), AcDb::kFreeze)),
                             Acad::ErrorStatus>);
static_assert(std::is_same_v<decltype(std::declval<AcDbSortentsTable&>().moveAbove(AcDbObjectIdArray(),
                                                                                   AcDbObjectId())),
                             Acad::ErrorStatus>);
// Also holds that draw accepts a null pointer argument and can be called on const geometry.
static_assert(std::is_same_v<decltype(std::declval<const AcGiGeometry&>().draw(nullptr)), Adesk::Boolean>);
static_assert(AcDbGeoData::kCoordTypUnknown == 0 && AcDbGeoData::kCoordTypLocal == 1 &&
              AcDbGeoData::kCoordTypGrid == 2 && AcDbGeoData::kCoordTypGeographic == 3);
// Attributes are single bits (16 is bit 4, 2048 is bit 11, 16384 is bit 14) and may be combined.
// kGeometry shares zero with kDrawableNone but names a drawable type, not an attribute.
static_assert(AcGiDrawable::kDrawableNone == 0 && AcGiDrawable::kDrawableIsInvisible == 16 &&
              AcGiDrawable::kDrawableViewDependentViewportDraw == 2048 && AcGiDrawable::kDrawableNotPlottable == 16384 &&
              AcGiDrawable::kGeometry == 0);
static_assert(AcGiGeometry::kTransparencyOff == 0 && AcGiGeometry::kTransparency1Bit == 1 &&
              AcGiGeometry::kTransparency8Bit == 2);
// The count is one past kAcGiContrast, so the modes run from 0 to 5 without a gap.
static_assert(kAcGiMain == 0 && kAcGiSprite == 1 && kAcGiDirectShortTerm == 2 && kAcGiHighlight == 3 &&
              kAcGiDirectTopmost == 4 && kAcGiContrast == 5 && kAcGiDrawingModeCount == 6);
// A 16-bit number: code that stores it wider must expect sign extension.
static_assert(std::is_same_v<decltype(std::declval<const AcDbViewport&>().number()), Adesk::Int16>);

// Sample types cross the library's C entry points as plain int, so both sides must agree on these
// numbers.
static_assert(LTI_DATATYPE_INVALID == 0 && LTI_DATATYPE_UINT8 == 1 &&
              LTI_DATATYPE_SINT8 == 2 && LTI_DATATYPE_UINT16 == 3 &&
              LTI_DATATYPE_SINT16 == 4 && LTI_DATATYPE_UINT32 == 5 &&
              LTI_DATATYPE_SINT32 == 6 && LTI_DATATYPE_FLOAT32 == 7 &&
              LTI_DATATYPE_FLOAT64 == 8);
// A C enum at global scope: the same type as the global name, not a namespace member.
static_assert(std::is_enum_v<::LTIDataType> && std::is_same_v<decltype(LTI_DATATYPE_UINT8), ::LTIDataType>);
// The reader's entry point takes the usage as int, so a renumbered enumerator would silently
// select another mode.
static_assert(LizardTech::MRSID_MEMORY_USAGE_INVALID == 0 && LizardTech::MRSID_MEMORY_USAGE_DEFAULT == 1 &&
              LizardTech::MRSID_MEMORY_USAGE_SMALL == 2 && LizardTech::MRSID_MEMORY_USAGE_MEDIUM == 3 &&
              LizardTech::MRSID_MEMORY_USAGE_LARGE == 4);
// Value 1 is not held here. The default is another name for KEEPCLOSED, so a switch can't have a
// case for both; the memory usage default has a value of its own.
static_assert(LizardTech::MRSID_STREAM_USAGE_INVALID == 0 && LizardTech::MRSID_STREAM_USAGE_KEEPOPEN == 2 &&
              LizardTech::MRSID_STREAM_USAGE_KEEPCLOSED == 3 &&
              LizardTech::MRSID_STREAM_USAGE_DEFAULT == LizardTech::MRSID_STREAM_USAGE_KEEPCLOSED);
static_assert(std::is_same_v<decltype(std::declval<const LizardTech::LTIImage&>().getWidth()), LizardTech::lt_uint32>);

// An alias of unsigned long would fail where long has 64 bits, as on 64-bit Linux.
static_assert(sizeof(DWORD) == 4 && std::is_unsigned_v<DWORD>, "DWORD is a 32-bit unsigned integer");
static_assert(sizeof(LONG) == 4 && std::is_signed_v<LONG>, "LONG is a 32-bit signed integer");
// The delay-load thunks cast this pointer to each function's own type, which needs a pointer to
// function, not to data.
static_assert(std::is_pointer_v<FARPROC> && std::is_function_v<std::remove_pointer_t<FARPROC>>,
              "FARPROC is a function pointer");
static_assert(USER_TIMER_MINIMUM == 0x0000000A && USER_TIMER_MAXIMUM == 0x7FFFFFFF);
// The error value lies far outside the range -15 to 15, so it can't be mistaken for a priority.
static_assert(THREAD_PRIORITY_IDLE == -15 && THREAD_PRIORITY_LOWEST == -2 && THREAD_PRIORITY_BELOW_NORMAL == -1 &&
              THREAD_PRIORITY_NORMAL == 0 && THREAD_PRIORITY_ABOVE_NORMAL == 1 && THREAD_PRIORITY_HIGHEST == 2 &&
              THREAD_PRIORITY_TIME_CRITICAL == 15 && THREAD_PRIORITY_ERROR_RETURN == 0x7FFFFFFF);

// The delay-load hooks are const (assigned at run time, they fault).
static_assert(std::is_const_v<decltype(__pfnDliFailureHook2)>);
