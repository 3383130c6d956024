// Why a .sid file could not be opened, in words a user can act on: the
// decoder reports a bare status number, which the lines of the import and
// MRSIDINFO commands turn into what is wrong with the file.
#pragma once

#include "lti_types.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// What MrSIDImage::open throws when the decoder refuses the file: the
// decoder's status travels with the message.
class SidOpenFailure : public std::runtime_error {
 public:
  SidOpenFailure(const std::string& message, LizardTech::LT_STATUS status)
      : std::runtime_error(message), m_status(status) {}
  LizardTech::LT_STATUS status() const noexcept { return m_status; }

 private:
  LizardTech::LT_STATUS m_status;  // the decoder's status of the refused open
};

// What is wrong with a file the decoder refused with `status`, as a phrase
// that follows the file's name ("is empty", "is not a .sid file", ...).
// `fileBytes` is the file's size, or -1 when it cannot be known; an empty
// file is named as such whatever the status. Pure.
std::wstring describeOpenFailure(LizardTech::LT_STATUS status, std::int64_t fileBytes);

// The same for the file at `path`, whose size is looked up (never throws).
std::wstring describeOpenFailureOf(const std::wstring& path, LizardTech::LT_STATUS status);
