// Acad::ErrorStatus: the host's result codes. 0 is success.
#pragma once

namespace Acad {

// Every value is written out, so adding or reordering an enumerator cannot shift the others.
// Because eOk is 0 and the enum is unscoped, a status converts to true exactly when it is a
// failure or another non-eOk result.
enum ErrorStatus {
  eOk = 0,
  eNotImplementedYet = 1,
  eNotApplicable = 2,
  eInvalidInput = 3,
  eOutOfMemory = 5,
  eKeyNotFound = 6,
  eDuplicateKey = 7,
  eInvalidIndex = 8,
  eNullObjectId = 16,
  eNullObjectPointer = 17,
  eInvalidOpenState = 20,
  eFileNotFound = 25,
  eFileAccessErr = 26,
  eNotThatKindOfClass = 58,
  eAlreadyInDb = 70,
  eInvalidOwnerObject = 71,
  eWasErased = 80,
  eWasOpenedForWrite = 84,
  eWasOpenedForRead = 85,
  eNotOpenForWrite = 86,
  eNotOpenForRead = 87,
  eWasNotErased = 90,
  eNotInDatabase = 91,
  eAtMaxReaders = 93,
  eWasNotifying = 96,
  eLockViolation = 123,
  eNoDatabase = 125,
  eDwgNotNeedsRecovery = 186,
  eInvalidDwgVersion = 193,
};

}  // namespace Acad
