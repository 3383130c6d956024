// Status codes of the decoder: 0 is success, 1xxx fail an open, 2xxx fail a
// read. Each cause has its own code so that a caller's log names the fault.
#pragma once

#include "lti/lti_dsdk.h"

namespace sidformat {

enum Status : LizardTech::LT_STATUS {
  kOk = 0,
  // initialize
  kStsCannotOpenFile = 1001,      // no such file, no permission, or not a regular file
  kStsFileTooShort = 1002,        // fewer bytes than the magic and version
  kStsBadMagic = 1003,            // does not begin with "msid"
  kStsUnknownVersion = 1004,      // a version this decoder does not read
  kStsTruncatedHeader = 1005,     // the header runs past the end of the file
  kStsCorruptHeader = 1006,       // header checksum or an inner length is wrong
  kStsUnknownKind = 1007,         // neither stored nor procedural
  kStsBadDimensions = 1008,       // width or height outside 1..400000
  kStsBadBandCount = 1009,        // band count outside 1..64
  kStsUnknownSampleType = 1010,   // not one of the eight sample types
  kStsBadTileLayout = 1011,       // tile size, level count or tile count inconsistent
  kStsUnknownPattern = 1012,      // a procedural image names no known pattern
  kStsIndexBeyondFile = 1013,     // the tile index does not lie inside the file
  kStsCorruptIndex = 1014,        // the tile index checksum is wrong
  kStsTileBeyondFile = 1015,      // an index entry points outside the file or has a wrong size
  kStsBadPath = 1016,             // the wide path is not valid Unicode
  kStsAlreadyInitialized = 1017,  // initialize called twice on one reader
  kStsInjectedOpenFailure = 1018, // a test asked for this open to fail
  kStsOpenIoError = 1019,         // reading the header or index failed
  kStsOpenOutOfMemory = 1020,     // the index could not be allocated
  // read
  kStsNotInitialized = 2001,        // read before a successful initialize
  kStsBadMagnification = 2002,      // magnification not in (0, 1] or not finite
  kStsBadSceneSize = 2003,          // scene size or origin non-finite, or size below one pixel
  kStsBufferSizeMismatch = 2004,    // buffer columns/rows differ from the scene's
  kStsBufferLayoutMismatch = 2005,  // buffer band count or sample type differs from the image's
  kStsSceneOutsideImage = 2006,     // the scene does not meet the image at all
  kStsReadIoError = 2007,           // reading a tile from the file failed or came short
  kStsTileChecksum = 2008,          // a tile's bytes do not match their checksum
  kStsTileDecompress = 2009,        // the tile's compressed stream is invalid
  kStsTileSizeMismatch = 2010,      // a tile decompressed to the wrong number of bytes
  kStsReadOutOfMemory = 2011,       // working memory for the read could not be allocated
  kStsInjectedReadFailure = 2012,   // a test asked for this read to fail
  kStsNullPlane = 2013,             // the buffer holds a null band plane
};

}  // namespace sidformat
