// The host's built-in PNG reader. Grey files without alpha are read as 8-bit
// grey, everything else (colour, palette, grey with alpha) as 32-bit RGBA.
#pragma once

#include "builtin_codec.h"

namespace atil_detail {

// Thread-safety: as BuiltInCodec.
class PngFormatCodec final : public BuiltInCodec {
 public:
  PngFormatCodec();

 protected:
  bool recogniseHeader(const std::uint8_t* header, std::size_t size) const override;
  std::unique_ptr<Atil::ReadImageFileInterface> openFile(const Atil::FileSpecifier& file,
                                                         std::int32_t& error) override;
};

}  // namespace atil_detail
