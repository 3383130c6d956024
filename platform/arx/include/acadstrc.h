// Acad::ErrorStatus: the host's result codes, with their documented values.
// 0 is success.
#pragma once

namespace Acad {

enum ErrorStatus {
  eOk = 0,
  eNotImplementedYet = 1,
  eNotApplicable = 2,
  eInvalidInput = 3,
  eOutOfMemory = 6,
  eInvalidOpenState = 8,
  eNullObjectPointer = 15,
  eNullObjectId = 16,
  eKeyNotFound = 22,
  eDuplicateKey = 23,
  eInvalidIndex = 24,
  eAlreadyInDb = 26,
  eInvalidDwgVersion = 37,
  eNotOpenForRead = 44,
  eNotOpenForWrite = 45,
  eNotThatKindOfClass = 46,
  eFileAccessErr = 72,
  eFileNotFound = 76,
  eWasErased = 80,
  eWasOpenForRead = 82,
  eWasOpenForWrite = 83,
  eWasNotifying = 85,
  eAtMaxReaders = 90,
  eWasNotErased = 107,
  eNoDatabase = 124,
  eNotInDatabase = 137,
  eInvalidOwnerObject = 221,
  eLockViolation = 320,
  eOnLockedLayer = 1000,  // the entity's layer is locked (the stand-in's own value)
};

}  // namespace Acad
