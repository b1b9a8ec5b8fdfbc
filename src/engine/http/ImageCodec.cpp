#include "engine/http/ImageCodec.h"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

// Only the writer of stb is compiled here, privately (the disk cache's PNG copies): the
// static copy cannot clash with another library in the process that carries its own.
// Reading goes through libspng and libjpeg-turbo, which inflate no more than the
// header's rows ask for, so a small file cannot grow into gigabytes of buffers.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

namespace {

// Any one chunk other than the pixel data (text, colour profile, ...) and all of them
// together, decompressed: far above what a picture of the game carries, far below harm.
constexpr std::size_t kMaxPngChunkBytes = 1u << 20;
constexpr std::size_t kMaxPngChunkCache = 4u << 20;

bool SizeAccepted(long long width, long long height, long long maxPixels = kMaxPicturePixels) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= maxPixels;
}

bool IsPng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

SpngContext NewPngReader(const std::uint8_t* data, std::size_t size) {
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) return ctx;
  if (spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide) != 0 ||
      spng_set_chunk_limits(ctx.get(), kMaxPngChunkBytes, kMaxPngChunkCache) != 0 ||
      spng_set_png_buffer(ctx.get(), data, size) != 0) {
    ctx.reset();
  }
  return ctx;
}

std::optional<Picture> DecodePng(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  SpngContext ctx = NewPngReader(data, size);
  if (!ctx) return std::nullopt;
  spng_ihdr header{};
  if (spng_get_ihdr(ctx.get(), &header) != 0 || !SizeAccepted(header.width, header.height, maxPixels)) return std::nullopt;
  std::size_t bytes = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0 ||
      bytes != static_cast<std::size_t>(header.width) * header.height * 4u) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(header.width);
  picture.height = static_cast<int>(header.height);
  picture.rgba.resize(bytes);
  if (spng_decode_image(ctx.get(), picture.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    return std::nullopt;
  }
  return picture;
}

struct TurboFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, TurboFree>;

struct JpegHeader {
  int width = 0;
  int height = 0;
};

std::optional<JpegHeader> ReadJpegHeader(tjhandle handle, const std::uint8_t* data, std::size_t size) {
  JpegHeader header;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &header.width, &header.height,
                          &subsampling, &colorspace) != 0) {
    return std::nullopt;
  }
  return header;
}

std::optional<Picture> DecodeJpeg(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  TurboHandle handle(tjInitDecompress());
  if (!handle) return std::nullopt;
  const auto header = ReadJpegHeader(handle.get(), data, size);
  if (!header || !SizeAccepted(header->width, header->height, maxPixels)) return std::nullopt;
  Picture picture;
  picture.width = header->width;
  picture.height = header->height;
  picture.rgba.resize(static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height) * 4u);
  // A progressive file may hold any number of scans, each a pass over every pixel; the
  // limit keeps the work bounded as the memory already is.
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), picture.rgba.data(), header->width, 0,
                    header->height, TJPF_RGBA, TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC) != 0) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  if (IsPng(data, size)) return DecodePng(data, size, maxPixels);
  if (IsJpeg(data, size)) return DecodeJpeg(data, size, maxPixels);
  return std::nullopt;
}

PictureSize JudgePictureSize(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return PictureSize::Unknown;
  size = std::min<std::size_t>(size, 1u << 20);
  if (IsPng(data, size)) {
    // The signature and the header chunk (8 + 4 + 4 + 13 + 4 bytes) are all it takes;
    // the reader is given no more, so it cannot go looking further.
    constexpr std::size_t kHeaderEnd = 33;
    if (size < kHeaderEnd) return PictureSize::Unknown;
    SpngContext ctx(spng_ctx_new(0));
    spng_ihdr header{};
    if (!ctx || spng_set_png_buffer(ctx.get(), data, kHeaderEnd) != 0 || spng_get_ihdr(ctx.get(), &header) != 0) {
      return PictureSize::Unknown;
    }
    return SizeAccepted(header.width, header.height) ? PictureSize::Fits : PictureSize::TooLarge;
  }
  if (IsJpeg(data, size)) {
    TurboHandle handle(tjInitDecompress());
    if (!handle) return PictureSize::Unknown;
    // A header not complete yet is simply not understood: the library may then report
    // success with a size of nothing.
    const auto header = ReadJpegHeader(handle.get(), data, size);
    if (!header || header->width <= 0 || header->height <= 0) return PictureSize::Unknown;
    return SizeAccepted(header->width, header->height) ? PictureSize::Fits : PictureSize::TooLarge;
  }
  return PictureSize::Unknown;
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
