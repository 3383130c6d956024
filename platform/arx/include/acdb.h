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

// Whether an entity is drawn at all.
enum Visibility {
  kVisible = 0,
  kInvisible = 1,
};

// What acedVPLayer does to the listed layers in a viewport.
enum VpFreezeOps {
  kFreeze = 0,
  kThaw = 1,
  kReset = 2,
};

// What an object's fields are filed for: a drawing file, a copy, or the
// undo record of its former state (which keeps what a file leaves out).
enum FilerType {
  kFileFiler = 0,
  kCopyFiler = 1,
  kUndoFiler = 2,
};

}  // namespace AcDb

// The names of the model and paper space block table records.
#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"
