// The host's built-in reader of uncompressed 24-bit BMP files, stored
// bottom-up or top-down.
#pragma once

#include "builtin_codec.h"

namespace atil_detail {

// Thread-safety: as BuiltInCodec.
class BmpFormatCodec final : public BuiltInCodec {
 public:
  BmpFormatCodec();

 protected:
  bool recogniseHeader(const std::uint8_t* header, std::size_t size) const override;
  std::unique_ptr<Atil::ReadImageFileInterface> openFile(const Atil::FileSpecifier& file,
                                                         std::int32_t& error) override;
};

}  // namespace atil_detail
