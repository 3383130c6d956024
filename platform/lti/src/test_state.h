// Process-wide state behind the test hooks: pending injected failures and the
// count of live readers. All functions are thread-safe.
#pragma once

#include <string>

namespace lti_impl {

// Each returns true, and uses up one pending failure, when one is pending.
bool takeOpenFailure();
bool takeReadFailure();
bool takeCreateFailure();
// Returns once reads are not held.
void waitWhileReadsHeld();

// A file's identity on disk.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool known = false;
};
// Each faults here, inside the library, when a fault is pending for the
// open of the file `path` names, or for a decode of the open `file`;
// otherwise it returns.
void deliverPendingOpenFault(const std::wstring& path);
void deliverPendingDecodeFault(const FileIdentity& file);

void readerCreated();
void readerDestroyed();

}  // namespace lti_impl
