// Test hooks of the imaging library stand-in: drive and observe the host's
// image services from tests. Never included by the plug-in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Atil {
class ImageFormatCodec;
}

namespace atil_test {

// Why the last registration was refused.
enum class Refusal {
  kNone,                // the last registration was accepted (or none happened)
  kForced,              // refuseNextRegistration
  kAlreadyRegistered,   // the same codec object is registered
  kNoFormatName,        // the codec wrote no valid format name
  kDuplicateFormatName, // another codec has that format name (any case)
  kUnsupportedVersion,  // the codec does not support the host's interface version
  kCannotReadRows,      // the codec does not read, or not by rows
};

// One codec in the registry, in registration order.
struct RegisteredCodec {
  std::string formatName;  // as the codec wrote it, UTF-8
  bool builtIn;            // one of the host's own codecs
  bool enabled;            // takes part in the host's image loading
};

// Objects made by codecs (plug-in and built-in) that are still alive.
struct LiveObjects {
  int files;      // ReadImageFileInterface objects
  int frames;     // ReadImageFileFrameInterface objects
  int iterators;  // RowIteratorInterface objects
  friend bool operator==(const LiveObjects&, const LiveObjects&) = default;
};

// The next registration is refused (once), whatever the codec.
void refuseNextRegistration();
// While false, getAdHostImageAppServices() returns null.
void setServicesAvailable(bool available);
std::vector<RegisteredCodec> registeredCodecs();
// The host's own codec of that format name ("BMP", "PNG"); null for any other.
Atil::ImageFormatCodec* builtInCodec(std::string_view formatName);
Refusal lastRefusal();
// Drops every plug-in codec and undoes the two switches above.
void resetImageServices();

LiveObjects liveObjects();

}  // namespace atil_test
