#pragma once
// Decoding of downloaded pictures and encoding of pictures for the disk cache. Picture
// bytes come from the network or from files anyone could have replaced, so the decoder
// accepts PNG and JPEG only and refuses a picture whose size it does not like before it
// allocates any pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Assets.h"

namespace engine {

// Largest width or height accepted; larger than any picture the game shows.
inline constexpr int kMaxPictureSide = 4096;

// RGBA pixels (path empty) of a PNG or JPEG file; nothing for any other format, a
// damaged file, or a side above kMaxPictureSide. Safe on any thread.
std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size);
inline std::optional<Picture> DecodePicture(const std::vector<std::uint8_t>& bytes) {
  return DecodePicture(bytes.data(), bytes.size());
}

// The PNG file of a picture's RGBA pixels; empty when the picture holds no pixels or
// its pixel count does not match its size.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace engine
