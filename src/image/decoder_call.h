// The one way into the decoder library. The library is a third party's
// binary and the files it reads may be damaged or hostile, so every call
// runs under the structured-exception guard of the calling thread: a fault
// inside it fails that one operation, as an error status would, and never
// ends the host.
//
// A fault leaves the library's state (its locks included) unknown. The
// image's reader is therefore never entered again, by any thread: the image
// records the fault, every later call fails at once, and closing the image
// abandons the reader instead of releasing it. Readers of one file that
// share a fault latch (MrSIDImage::m_fileFault) are all shut by the first
// fault of any, which alone is reported. An abandoned reader stays in
// memory until the host exits: its decode buffers (up to about 64 MiB) and
// its open file.
//
// Faults are reported later, on the host's main thread (takeDecoderFaults):
// worker threads never touch the host.
//
// Thread safety: callDecoder runs on any thread; a shared image is entered
// under its m_mutex, as for its reads. takeDecoderFaults is thread-safe.
#pragma once

#include "image/structured_guard.h"

#include "MrSIDImageReader.h"

#include <cstdint>
#include <string>
#include <vector>

class MrSIDImage;
namespace LizardTech {
class MrSIDImageReader;
}

// Runs `body`, which calls into the decoder for `image` and holds nothing
// that needs destroying (a fault leaves it without unwinding). True when it
// returned; false when the image's reader faulted before (nothing is
// called) or faults now. A failure to bind the library is no fault of the
// decoder: it is raised again, to the caller's own handling.
template <class Body>
bool callDecoder(MrSIDImage& image, Body&& body);

// A fault the main thread has yet to report.
struct DecoderFault {
  std::wstring path;   // the file the faulted reader had open, or was opening
  std::uint32_t code;  // the exception code
};
// The faults since the last call, oldest first.
std::vector<DecoderFault> takeDecoderFaults();

// Drops a faulted reader without releasing it: it stays in memory, unused,
// for the rest of the process.
void abandonReader(LizardTech::MrSIDImageReader* reader) noexcept;

// Settles a guarded call's outcome: records a fault on the image, re-raises a
// bind failure. True when `code` is 0.
bool settleDecoderCall(MrSIDImage& image, DWORD code);
bool decoderFaulted(const MrSIDImage& image) noexcept;

template <class Body>
bool callDecoder(MrSIDImage& image, Body&& body) {
  if (decoderFaulted(image)) return false;
  return settleDecoderCall(image, guardedCall(body));
}
