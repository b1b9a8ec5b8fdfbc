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
// Most pixels a decoded picture may hold: no downloaded picture a screen shows needs
// more than 1024x1024 (4 MiB of RGBA). A picture over it is refused from its header,
// before any pixel is allocated, rather than scaled down: scaling would need the whole
// full-size picture decoded first (64 MiB for 4096x4096), which is the very cost the cap
// exists to avoid, and the caller then shows its default picture.
inline constexpr long long kMaxPicturePixels = 1024LL * 1024LL;

// RGBA pixels (path empty) of a PNG or JPEG file; nothing for any other format, a
// damaged file, a side above kMaxPictureSide or more than `maxPixels` pixels (the game's
// own asset pictures, full-screen backgrounds among them, are read with a larger cap).
// Safe on any thread.
std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size,
                                     long long maxPixels = kMaxPicturePixels);

// The box a picture is shown in, in output pixels (0 x 0: its own size). A picture
// larger than it is decoded straight to the smallest size that still covers it, its
// shape kept, each pixel the average of those it stands for: a PNG row by row, a JPEG
// scaled in the decoder first; so a thumbnail never needs its full-size pixels at once.
struct PictureCover {
  int width = 0;
  int height = 0;
  bool operator==(const PictureCover&) const = default;
};
std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, PictureCover cover);
// The size a width x height picture is decoded at for `cover`.
PictureCover CoveringSize(int width, int height, PictureCover cover);
inline std::optional<Picture> DecodePicture(const std::vector<std::uint8_t>& bytes) {
  return DecodePicture(bytes.data(), bytes.size());
}

// What the first bytes of a picture file tell of its size: enough to refuse a picture
// over the caps while it is still arriving, before the rest of it is even kept.
enum class PictureSize { Unknown, Fits, TooLarge };
PictureSize JudgePictureSize(const std::uint8_t* data, std::size_t size);

// The PNG file of a picture's RGBA pixels; empty when the picture holds no pixels, a side
// is above kMaxPictureSide or its pixel count does not match its size.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace engine
