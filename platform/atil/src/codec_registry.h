// The host's image services: the ordered registry of format codecs.
#pragma once

#include "atil/image_services.h"
#include "atil/atil_test_hooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace atil_detail {

// Thread-safety: every member function may be called from any thread; the
// entries are guarded by one mutex, and codecs are called outside it.
class CodecRegistry final : public AdHostImageAppServices {
 public:
  static CodecRegistry& instance();

  void enableRegisteredCodecs(bool enable) override;
  bool registerFormatCodec(Atil::ImageFormatCodec& codec) override;
  bool unregisterFormatCodec(Atil::ImageFormatCodec& codec) override;

  // The codecs that take part in image loading, in order.
  std::vector<Atil::ImageFormatCodec*> codecsInUse() const;

  // Test hooks.
  void refuseNextRegistration();
  void setAvailable(bool available) { m_available = available; }
  bool available() const { return m_available; }
  std::vector<atil_test::RegisteredCodec> entries() const;
  Atil::ImageFormatCodec* builtIn(std::string_view formatName) const;
  atil_test::Refusal lastRefusal() const;
  void reset();

 private:
  // One registered codec.
  struct Entry {
    Atil::ImageFormatCodec* codec;  // not owned for plug-in codecs
    std::string formatName;         // UTF-8, as written at registration
    bool builtIn;                   // one of m_builtIns
    bool enabled;                   // takes part in image loading
  };

  CodecRegistry();
  ~CodecRegistry() = default;
  void addBuiltIn(std::unique_ptr<Atil::ImageFormatCodec> codec);
  // Why the codec may not be registered, judged from its own answers.
  static atil_test::Refusal vetCodec(const Atil::ImageFormatCodec& codec, std::string& formatName);

  mutable std::mutex m_mutex;                                     // guards everything below
  std::vector<std::unique_ptr<Atil::ImageFormatCodec>> m_builtIns;  // the host's own codecs
  std::vector<Entry> m_entries;                                   // built-ins first, then registration order
  bool m_refuseNext = false;                                      // refuse the next registration
  atil_test::Refusal m_lastRefusal = atil_test::Refusal::kNone;   // outcome of the last registration
  std::atomic<bool> m_available{true};                            // getAdHostImageAppServices answers
};

}  // namespace atil_detail
