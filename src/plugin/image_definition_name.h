// The name under which an import puts its image definition.
//
// Thread safety: main thread only.
#pragma once

#include "dbdict.h"
#include "dbid.h"

#include <string>

class AcDbDictionary;

struct DefinitionNameChoice {
  std::wstring name;          // the name to set the new definition at
  AcDbObjectId displacedId;   // the same file's earlier definition now under `name`, or null
};

// The first of "MrSID_<base>", "MrSID_<base>_2", "MrSID_<base>_3", ... that
// is free in the image dictionary or holds a definition of the same file
// (which the new definition then displaces, as a repeated import does).
// A definition of another file keeps its name.
DefinitionNameChoice chooseDefinitionName(const AcDbDictionary& dictionary, const std::wstring& baseName,
                                          const std::wstring& path);
