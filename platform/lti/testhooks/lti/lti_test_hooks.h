// Test hooks of the decoder stand-in. Only tests and tools link these; the
// plug-in never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LizardTech {
class MrSIDImageReader;
}

namespace lti_test {

// The next `count` calls of initialize (on any reader) fail with a non-zero status.
void failNextOpens(int count);
// The next `count` calls of read (on any reader) fail with a non-zero status.
void failNextReads(int count);
// While held, every read (on any reader) waits before it decodes: a test
// then steps through what happens while a decode is under way.
void holdReads(bool held);
// The next `count` calls of MrSIDImageReader::create return null.
void failNextCreates(int count);
// How an injected fault leaves the library.
enum class Fault {
  AccessViolation,  // a processor fault: a write to a page no access is allowed to
  RaisedException,  // RaiseException with a chosen code
};
// The next `count` calls of initialize on `file` (any reader) fault inside
// the library, as a damaged or hostile file might make it. The file is known
// by its identity on disk, whatever path names it; false when it does not exist.
bool faultNextOpens(const std::wstring& file, int count, Fault kind, std::uint32_t code = 0);
// The next `count` reads of readers opened on `file` fault inside the library.
bool faultNextDecodes(const std::wstring& file, int count, Fault kind, std::uint32_t code = 0);
// Faults delivered since the process started.
int faultsDelivered();

// Clears every pending injected failure and fault, and lets held reads go.
void resetFailures();

// Tiles this reader has decoded since it was initialised, by pyramid level
// (index 0 = full resolution). Procedural images count the tiles they compute.
std::vector<std::uint64_t> decodedTilesByLevel(const LizardTech::MrSIDImageReader* reader);

// Readers alive now (created and not yet released), for leak checks.
int liveReaders();

}  // namespace lti_test

// The fault hooks by a C name, for a program that finds the library at run
// time (the simulated host, for scripts): `atOpen` chooses faultNextOpens or
// faultNextDecodes, `processorFault` the access violation over `code`.
// Returns 1 when armed, 0 when the file does not exist.
extern "C" int lti_test_fault_next(int atOpen, const wchar_t* file, int count, int processorFault,
                                   std::uint32_t code);
// holdReads by a C name, for the same programs: reads wait while `held` is non-zero.
extern "C" void lti_test_hold_reads(int held);
