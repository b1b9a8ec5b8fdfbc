#include "engine/http/ImageCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>

// stb is compiled here, privately: the static copies cannot clash with another library
// in the process that carries its own, and every format but these two stays out.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

static_assert(kMaxPictureSide == STBI_MAX_DIMENSIONS);

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header alone first: a picture claiming a huge size is refused before any
  // allocation.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<long long>(width) * height > kMaxPicturePixels) {
    return std::nullopt;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  Picture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  picture.rgba.assign(pixels, pixels + bytes);
  stbi_image_free(pixels);
  return picture;
}

PictureSize JudgePictureSize(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return PictureSize::Unknown;
  const int length = static_cast<int>(std::min<std::size_t>(size, 1u << 20));
  int width = 0;
  int height = 0;
  int channels = 0;
  // stb reads only the header here; a header not complete yet is simply not understood.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return PictureSize::Unknown;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<long long>(width) * height > kMaxPicturePixels) {
    return PictureSize::TooLarge;
  }
  return PictureSize::Fits;
}

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  std::vector<std::uint8_t> out;
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
      picture.height > kMaxPictureSide) {
    return out;
  }
  const std::size_t expected =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4u;
  if (picture.rgba.size() != expected) return out;
  if (!stbi_write_png_to_func(AppendBytes, &out, picture.width, picture.height, 4,
                              picture.rgba.data(), picture.width * 4)) {
    out.clear();
  }
  return out;
}

}  // namespace engine
