/*
 * Forwards the tests' switches and queries to the one codec registry that the host's services use,
 * and copies the live object counts into a plain struct that tests can compare.
 */
#include "atil/atil_test_hooks.h"

#include "codec_registry.h"
#include "live_objects.h"

namespace atil_test {

using atil_detail::CodecRegistry;

void refuseNextRegistration() { CodecRegistry::instance().refuseNextRegistration(); }
void setServicesAvailable(bool available) { CodecRegistry::instance().setAvailable(available); }
std::vector<RegisteredCodec> registeredCodecs() { return CodecRegistry::instance().entries(); }
Atil::ImageFormatCodec* builtInCodec(std::string_view formatName) {
  return CodecRegistry::instance().builtIn(formatName);
}
Refusal lastRefusal() { return CodecRegistry::instance().lastRefusal(); }
void resetImageServices() { CodecRegistry::instance().reset(); }

LiveObjects liveObjects() {
  // The three loads are separate, so counts changing on other threads may not form one snapshot.
  const atil_detail::LiveObjectCounts& counts = atil_detail::liveObjectCounts();
  return {counts.files.load(), counts.frames.load(), counts.iterators.load()};
}

}  // namespace atil_test
