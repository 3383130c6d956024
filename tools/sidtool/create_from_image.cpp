// create INPUT OUT.sid: reads the input through GDAL in blocks of rows and
// streams them into the pyramid writer, so memory stays bounded.
#include "commands.h"

#include "sidfile/pyramid_writer.h"
#include "tool_error.h"

#include <gdal.h>
#include <gdal_utils.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace sidtool {

namespace {

constexpr int kRowsPerBlock = 256;

// GDAL's own messages stay quiet; failures are reported once, by the command.
// Used on one thread: GDAL keeps its handler stack per thread.
class QuietGdal {
 public:
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

struct DatasetClose {
  void operator()(void* dataset) const { GDALClose(dataset); }
};

std::optional<LTIDataType> sampleTypeOf(GDALDataType type) {
  switch (type) {
    case GDT_Byte: return LTI_DATATYPE_UINT8;
    case GDT_UInt16: return LTI_DATATYPE_UINT16;
    case GDT_Int16: return LTI_DATATYPE_SINT16;
    case GDT_UInt32: return LTI_DATATYPE_UINT32;
    case GDT_Int32: return LTI_DATATYPE_SINT32;
    case GDT_Float32: return LTI_DATATYPE_FLOAT32;
    case GDT_Float64: return LTI_DATATYPE_FLOAT64;
    default: return std::nullopt;
  }
}

// The running minimum and maximum of one band's valid samples.
struct BandRange {
  double min = std::numeric_limits<double>::infinity();   // smallest valid sample so far
  double max = -std::numeric_limits<double>::infinity();  // largest valid sample so far
  std::optional<double> noData;                           // the band's nodata value, skipped
};

template <class T>
void accumulate(const std::uint8_t* pixels, size_t count, size_t bands, std::vector<BandRange>* ranges) {
  const T* samples = reinterpret_cast<const T*>(pixels);
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < bands; ++b) {
      const double v = static_cast<double>(samples[i * bands + b]);
      BandRange& r = (*ranges)[b];
      if (!std::isfinite(v) || (r.noData && v == *r.noData)) continue;
      r.min = std::min(r.min, v);
      r.max = std::max(r.max, v);
    }
  }
}

void accumulateRange(GDALDataType type, const std::uint8_t* pixels, size_t count, size_t bands,
                     std::vector<BandRange>* ranges) {
  switch (type) {
    case GDT_UInt16: accumulate<std::uint16_t>(pixels, count, bands, ranges); break;
    case GDT_Int16: accumulate<std::int16_t>(pixels, count, bands, ranges); break;
    case GDT_UInt32: accumulate<std::uint32_t>(pixels, count, bands, ranges); break;
    case GDT_Int32: accumulate<std::int32_t>(pixels, count, bands, ranges); break;
    case GDT_Float32: accumulate<float>(pixels, count, bands, ranges); break;
    case GDT_Float64: accumulate<double>(pixels, count, bands, ranges); break;
    default: break;
  }
}

struct TranslateOptionsFree {
  void operator()(GDALTranslateOptions* options) const { GDALTranslateOptionsFree(options); }
};

// A paletted input as GDAL's -expand shows it: the colour table's entries in
// place of the indices, as RGB, as RGBA when an entry is not opaque, or as
// grey for a grey table. Null when the input has no colour table; throws
// when it has one that cannot be expanded.
std::unique_ptr<void, DatasetClose> expandColourTable(GDALDatasetH ds, const std::string& input) {
  const int bands = GDALGetRasterCount(ds);
  GDALColorTableH table = nullptr;
  for (int b = 1; b <= bands && table == nullptr; ++b) table = GDALGetRasterColorTable(GDALGetRasterBand(ds, b));
  if (table == nullptr) return nullptr;
  if (bands != 1) throw ToolError(input + " has a colour table beside other bands, which cannot be expanded");

  const char* expand = nullptr;
  switch (GDALGetPaletteInterpretation(table)) {
    case GPI_RGB: {
      expand = "rgb";
      for (int i = 0, n = GDALGetColorEntryCount(table); i < n; ++i)
        if (GDALGetColorEntry(table, i)->c4 != 255) expand = "rgba";
      break;
    }
    case GPI_Gray: expand = "gray"; break;
    default: throw ToolError(input + " has a colour table that is neither RGB nor grey");
  }
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("VRT"), const_cast<char*>("-expand"),
                  const_cast<char*>(expand), nullptr};
  std::unique_ptr<GDALTranslateOptions, TranslateOptionsFree> options(GDALTranslateOptionsNew(args, nullptr));
  if (!options) throw ToolError("GDAL cannot expand the colour table of " + input + ": " + CPLGetLastErrorMsg());
  std::unique_ptr<void, DatasetClose> expanded(GDALTranslate("", ds, options.get(), nullptr));
  if (!expanded) throw ToolError("GDAL cannot expand the colour table of " + input + ": " + CPLGetLastErrorMsg());
  return expanded;
}

}  // namespace

void createFromImage(const std::string& input, const std::string& output) {
  GDALAllRegister();
  const QuietGdal quiet;
  std::unique_ptr<void, DatasetClose> dataset(GDALOpen(input.c_str(), GA_ReadOnly));
  if (!dataset) throw ToolError("GDAL cannot open " + input + ": " + CPLGetLastErrorMsg());
  // Palette indices mean nothing without their table: the colours are stored.
  const std::unique_ptr<void, DatasetClose> expanded = expandColourTable(dataset.get(), input);
  GDALDatasetH ds = expanded ? expanded.get() : dataset.get();

  const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
  if (bands < 1) throw ToolError(input + " has no raster bands (for a NetCDF file name a variable, NETCDF:file:VAR)");
  const GDALDataType gdalType = GDALGetRasterDataType(GDALGetRasterBand(ds, 1));
  for (int b = 2; b <= bands; ++b) {
    if (GDALGetRasterDataType(GDALGetRasterBand(ds, b)) != gdalType) {
      throw ToolError(input + " mixes sample types across its bands");
    }
  }
  const auto type = sampleTypeOf(gdalType);
  if (!type) throw ToolError(input + " has samples of type " + GDALGetDataTypeName(gdalType) + ", which .sid files do not hold");

  sidfile::ImageSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bands = static_cast<std::uint16_t>(std::min(bands, 65535));
  spec.dataType = *type;
  double gt[6];
  if (GDALGetGeoTransform(ds, gt) == CE_None) {
    // GDAL places the corner of the upper-left pixel; the file holds its centre.
    spec.geo = sidfile::GeoTransform{gt[0] + 0.5 * gt[1] + 0.5 * gt[2], gt[3] + 0.5 * gt[4] + 0.5 * gt[5], gt[1],
                                     gt[5], gt[2], gt[4]};
  }
  if (const char* wkt = GDALGetProjectionRef(ds); wkt != nullptr) spec.wkt = wkt;

  // Wider samples get a dynamic range computed from the data; its place is reserved now.
  const bool ranged = *type != LTI_DATATYPE_UINT8;
  std::vector<BandRange> ranges(static_cast<size_t>(bands));
  if (ranged) {
    spec.rangeMin.assign(spec.bands, 0.0);
    spec.rangeMax.assign(spec.bands, 0.0);
    for (int b = 0; b < bands; ++b) {
      int hasNoData = 0;
      const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, b + 1), &hasNoData);
      if (hasNoData) ranges[static_cast<size_t>(b)].noData = noData;
    }
  }

  std::string error;
  auto writer = sidfile::PyramidWriter::create(output, spec, &error);
  if (!writer) throw ToolError("cannot write " + output + ": " + error);

  const int sampleBytes = GDALGetDataTypeSizeBytes(gdalType);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bands) * static_cast<size_t>(sampleBytes);
  std::vector<std::uint8_t> block(rowBytes * kRowsPerBlock);
  for (int y = 0; y < height; y += kRowsPerBlock) {
    const int rows = std::min(kRowsPerBlock, height - y);
    const CPLErr err = GDALDatasetRasterIOEx(ds, GF_Read, 0, y, width, rows, block.data(), width, rows, gdalType, bands,
                                             nullptr, sampleBytes * bands, static_cast<GSpacing>(rowBytes),
                                             sampleBytes, nullptr);
    if (err != CE_None) throw ToolError("GDAL cannot read " + input + ": " + CPLGetLastErrorMsg());
    if (ranged) {
      accumulateRange(gdalType, block.data(), static_cast<size_t>(width) * static_cast<size_t>(rows),
                      static_cast<size_t>(bands), &ranges);
    }
    if (!writer->addInterleavedRows(block.data(), rows, &error)) throw ToolError("cannot write " + output + ": " + error);
  }
  if (ranged) {
    // A band without one valid sample gets NaN, which readers take as no range.
    std::vector<double> min, max;
    for (const BandRange& r : ranges) {
      const bool any = r.min <= r.max;
      min.push_back(any ? r.min : std::numeric_limits<double>::quiet_NaN());
      max.push_back(any ? r.max : std::numeric_limits<double>::quiet_NaN());
    }
    if (!writer->setRange(min, max, &error)) throw ToolError("cannot write " + output + ": " + error);
  }
  if (!writer->finish(&error)) throw ToolError("cannot write " + output + ": " + error);
}

}  // namespace sidtool
