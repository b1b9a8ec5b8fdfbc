// The picture decoder: every remote picture and every picture file a player picks goes
// through it. Whatever the bytes, a picture comes out within the caps and with exactly
// its pixels, or nothing does; the size judged from any prefix agrees with the decoder.
// fuzz-sources: src/engine/http/ImageCodec.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/http/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto picture = engine::DecodePicture(data, size);
  if (picture) {
    const long long pixels = static_cast<long long>(picture->width) * picture->height;
    if (picture->width <= 0 || picture->height <= 0 || picture->width > engine::kMaxPictureSide ||
        picture->height > engine::kMaxPictureSide || pixels > engine::kMaxPicturePixels ||
        picture->rgba.size() != static_cast<std::size_t>(pixels) * 4u) {
      std::abort();
    }
    // A picture the decoder gives is one the cache can store.
    if (engine::EncodePng(*picture).empty()) std::abort();
  }
  for (std::size_t prefix : {std::size_t{0}, std::size_t{8}, std::size_t{33}, size / 2, size}) {
    if (prefix > size) continue;
    const auto verdict = engine::JudgePictureSize(data, prefix);
    // A header the decoder accepted is never judged too large.
    if (picture && verdict == engine::PictureSize::TooLarge) std::abort();
  }
  return 0;
}
