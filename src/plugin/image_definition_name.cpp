/*
 * Settles on a definition name by trying numbered candidates until one is unused or already
 * belongs to the file being imported. An occupied name is judged by opening its definition for
 * read and comparing the two file names it stores with the path, first as text and then on disk.
 */
#include "plugin/image_definition_name.h"

#include "image/file_path.h"
#include "plugin/host_scope.h"
#include "plugin/import_placement.h"

#include "acadstrc.h"
#include "acdb.h"
#include "dbdict.h"
#include "imgdef.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace {

bool sameFile(const wchar_t* name, const std::wstring& path) {
  if (name == nullptr || *name == L'\0') return false;
  if (path == name) return true;
  std::error_code error;
  // The error_code form does not throw for an unresolvable name; such a name counts as a different
  // file.
  return std::filesystem::equivalent(fileSystemPath(name), fileSystemPath(path), error) && !error;
}

// The definition under `name` reads `path` (by either of its file names).
bool holdsSameFile(AcDbObjectId entryId, const std::wstring& path) {
  OpenedObject<AcDbRasterImageDef> definition;
  // An unreadable entry counts as another file's, so the search moves on.
  if (definition.open(entryId, AcDb::kForRead) != Acad::eOk) return false;
  return sameFile(definition->sourceFileName(), path) || sameFile(definition->activeFileName(), path);
}

}  // namespace

DefinitionNameChoice chooseDefinitionName(const AcDbDictionary& dictionary, const std::wstring& baseName,
                                          const std::wstring& path) {
  for (int suffix = 1;; ++suffix) {
    std::wstring name = definitionNameFor(baseName, suffix);
    AcDbObjectId entryId;
    if (dictionary.getAt(name.c_str(), entryId) != Acad::eOk) return {std::move(name), AcDbObjectId::kNull};
    if (holdsSameFile(entryId, path)) return {std::move(name), entryId};
  }
}
