// Process-wide state behind the test hooks: pending injected failures and the
// count of live readers. All functions are thread-safe.
#pragma once

namespace lti_impl {

// Each returns true, and uses up one pending failure, when one is pending.
bool takeOpenFailure();
bool takeReadFailure();
bool takeCreateFailure();

void readerCreated();
void readerDestroyed();

}  // namespace lti_impl
