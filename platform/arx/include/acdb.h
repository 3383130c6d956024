// Database-wide enumerations and names.
#pragma once

namespace AcDb {

enum OpenMode {
  kForRead = 0,
  kForWrite = 1,
  kForNotify = 2,
};

enum UnitsValue {
  kUnitsUndefined = 0,
  kUnitsInches = 1,
  kUnitsFeet = 2,
  kUnitsMillimeters = 4,
  kUnitsCentimeters = 5,
  kUnitsMeters = 6,
};

}  // namespace AcDb

// The names of the model and paper space block table records.
#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"
