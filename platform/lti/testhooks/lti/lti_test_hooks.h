// Test hooks of the decoder stand-in. Only tests and tools link these; the
// plug-in never does.
#pragma once

#include <cstdint>
#include <vector>

namespace LizardTech {
class MrSIDImageReader;
}

namespace lti_test {

// The next `count` calls of initialize (on any reader) fail with a non-zero status.
void failNextOpens(int count);
// The next `count` calls of read (on any reader) fail with a non-zero status.
void failNextReads(int count);
// The next `count` calls of MrSIDImageReader::create return null.
void failNextCreates(int count);
// Clears every pending injected failure.
void resetFailures();

// Tiles this reader has decoded since it was initialised, by pyramid level
// (index 0 = full resolution). Procedural images count the tiles they compute.
std::vector<std::uint64_t> decodedTilesByLevel(const LizardTech::MrSIDImageReader* reader);

// Readers alive now (created and not yet released), for leak checks.
int liveReaders();

}  // namespace lti_test
