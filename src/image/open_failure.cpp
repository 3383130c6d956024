/*
 * Turns the decoder's open status into a phrase that completes a sentence about the file. One
 * function maps the number and an already known size to text; the other first looks the size up on
 * disk, then hands both to it. An unknown size travels as -1, so that only a true zero is reported
 * as an empty file.
 */
#include "image/open_failure.h"

#include "image/file_path.h"

#include <filesystem>
#include <system_error>

std::wstring describeOpenFailure(LizardTech::LT_STATUS status, std::int64_t fileBytes) {
  if (fileBytes == 0) return L"is empty";
  // The decoder's documented open statuses (1xxx).
  switch (status) {
    case 1001: return L"cannot be opened (missing, not readable, or not a regular file)";
    case 1002: return L"is too short to be a .sid file";
    case 1003: return L"is not a .sid file (it does not begin with \"msid\")";
    case 1004: return L"is a .sid file of a version this decoder does not read";
    case 1005: return L"is truncated: its header runs past the end of the file";
    case 1006: return L"is damaged: its header does not match its checksum";
    case 1007:
    case 1010:
    case 1012: return L"is a .sid file of a kind this decoder does not read";
    case 1008: return L"claims a width or height beyond 400000 pixels, or none";
    case 1009: return L"claims a band count beyond 64, or none";
    case 1011: return L"is damaged: its tile layout does not add up";
    case 1013: return L"claims a size beyond what the file holds, or is truncated: its tile index lies past the end";
    case 1014: return L"is damaged: its tile index does not match its checksum";
    case 1015: return L"is truncated or damaged: its tiles lie past the end of the file";
    case 1016: return L"has a name that is not valid text";
    case 1019: return L"could not be read (an input/output error)";
    case 1020: return L"needs more memory to open than there is";
    // Codes without a case of their own, such as 1017, get the general phrase below.
    default: break;
  }
  return L"was refused by the decoder";
}

std::wstring describeOpenFailureOf(const std::wstring& path, LizardTech::LT_STATUS status) {
  std::int64_t bytes = -1;
  try {
    std::error_code error;
    const std::filesystem::path file = fileSystemPath(path);
    // A folder or a missing file leaves the size at -1, and the status alone then picks the
    // phrase. The error_code overloads report failure through error instead of throwing.
    if (std::filesystem::is_regular_file(file, error)) {
      const std::uintmax_t size = std::filesystem::file_size(file, error);
      if (!error) bytes = static_cast<std::int64_t>(size);
    }
  } catch (...) {
    // A name the file system cannot take: its size stays unknown.
  }
  return describeOpenFailure(status, bytes);
}
