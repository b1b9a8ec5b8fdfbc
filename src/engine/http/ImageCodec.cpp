/*
 * Turns PNG and JPEG bytes into RGBA pictures, shrinks them to a wanted size on the way, judges
 * their size from a partial download, and writes pictures back as PNG. The leading bytes, not a
 * name or content type, choose between libspng and libjpeg-turbo. In both decoders the header is
 * read and its size checked before the pixel buffer is allocated. A decode to a cover asks
 * CoveringSize for the target and averages the pixels down in BoxShrink when the decoder does not
 * land on it exactly. Failures come back as an empty optional, PictureSize::Unknown or an empty
 * vector. Nothing changeable is shared between calls, since each one makes its own decoder
 * context.
 */
#include "engine/http/ImageCodec.h"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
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

// The sides are tested before the area, so the product is formed only from two positive values no
// larger than kMaxPictureSide. A header with a zero side is refused here too.
bool SizeAccepted(long long width, long long height, long long maxPixels = kMaxPicturePixels) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= maxPixels;
}

bool IsPng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  // The start-of-image marker, then the 0xff that opens the next marker.
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

// Frees the context on every early return of the decoders.
struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

// Returns null when any limit or the buffer cannot be set, so callers have one thing to test. The
// context reads `data` in place, so the bytes must outlive it.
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

// Decodes at full size. `maxPixels` is compared with the header before the resize, so a refused
// picture costs no pixel memory.
std::optional<Picture> DecodePng(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  SpngContext ctx = NewPngReader(data, size);
  if (!ctx) return std::nullopt;
  spng_ihdr header{};
  if (spng_get_ihdr(ctx.get(), &header) != 0 || !SizeAccepted(header.width, header.height, maxPixels)) return std::nullopt;
  std::size_t bytes = 0;
  // The library's own figure must match width x height x 4, because the buffer is sized from it
  // and later code steps through rows of width x 4 bytes.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0 ||
      bytes != static_cast<std::size_t>(header.width) * header.height * 4u) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(header.width);
  picture.height = static_cast<int>(header.height);
  picture.rgba.resize(bytes);
  // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; without it such pictures would come out
  // opaque.
  if (spng_decode_image(ctx.get(), picture.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    return std::nullopt;
  }
  return picture;
}

// Averages rows of RGBA pixels, as they come, into a smaller picture: every source pixel
// counts once, into the output pixel it falls in, weighted by its alpha so that clear
// pixels lend no colour to the edges of what they surround.
class BoxShrink {
 public:
  // Needs toW <= fromW and toH <= fromH, both at least 1, so that each output pixel receives some
  // source pixel. `column_` maps source to output columns: from 5 to 2, columns 0 to 2 go to 0 and
  // columns 3 and 4 go to 1. `sums_` holds five totals per output column, for one output row at a
  // time.
  BoxShrink(int fromW, int fromH, int toW, int toH)
      : fromW_(fromW), fromH_(fromH), sums_(static_cast<std::size_t>(toW) * 5u, 0) {
    out_.width = toW;
    out_.height = toH;
    out_.rgba.assign(static_cast<std::size_t>(toW) * static_cast<std::size_t>(toH) * 4u, 0);
    column_.resize(static_cast<std::size_t>(fromW));
    for (int x = 0; x < fromW; ++x)
      column_[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * toW / fromW);
  }
  // Rows in order, 0 to fromH - 1.
  void Row(int y, const std::uint8_t* rgba) {
    // The same mapping as for columns. From 5 rows to 2, rows 0 to 2 add up in output row 0, and
    // row 3 gives 1, which writes out row 0 before anything is added to the next.
    const int oy = static_cast<int>(static_cast<long long>(y) * out_.height / fromH_);
    if (oy != row_) Flush();
    row_ = oy;
    for (int x = 0; x < fromW_; ++x) {
      const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4u;
      std::uint64_t* s = sums_.data() + static_cast<std::size_t>(column_[static_cast<std::size_t>(x)]) * 5u;
      // Colour is multiplied by alpha here and divided by the alpha total in Flush(). One pixel
      // adds at most 255 x 255 = 65025, far from filling 64 bits.
      s[0] += static_cast<std::uint64_t>(p[0]) * p[3];
      s[1] += static_cast<std::uint64_t>(p[1]) * p[3];
      s[2] += static_cast<std::uint64_t>(p[2]) * p[3];
      s[3] += p[3];
      s[4] += 1;
    }
  }
  // The last output row has no later row to push it out, so it is flushed here. The picture is
  // moved out, which ends the use of this object.
  Picture Finish() {
    Flush();
    return std::move(out_);
  }

 private:
  // Writes the totals as output row `row_` and clears them for the next. Before the first row
  // `row_` is -1 and there is nothing to write.
  void Flush() {
    if (row_ < 0) return;
    std::uint8_t* o = out_.rgba.data() + static_cast<std::size_t>(row_) * static_cast<std::size_t>(out_.width) * 4u;
    for (int x = 0; x < out_.width; ++x, o += 4) {
      std::uint64_t* s = sums_.data() + static_cast<std::size_t>(x) * 5u;
      // A cell whose pixels are all clear has no alpha to divide by; it keeps the zeros set in the
      // constructor.
      if (s[4] > 0 && s[3] > 0) {
        // Adding half the divisor rounds to nearest. Red 200 at alpha 255 beside a clear pixel
        // gives s[0] = 51000, s[3] = 255 and s[4] = 2: red stays 200, and alpha becomes (255 + 1)
        // / 2 = 128.
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((s[c] + s[3] / 2) / s[3]);
        o[3] = static_cast<std::uint8_t>((s[3] + s[4] / 2) / s[4]);
      }
      std::fill(s, s + 5, 0);
    }
  }
  int fromW_, fromH_;
  int row_ = -1;
  std::vector<int> column_;
  std::vector<std::uint64_t> sums_;
  Picture out_;
};

// `to` must be no larger than `full` on either side, which holds for a size from CoveringSize().
Picture Shrunk(const Picture& full, PictureCover to) {
  BoxShrink shrink(full.width, full.height, to.width, to.height);
  for (int y = 0; y < full.height; ++y)
    shrink.Row(y, full.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(full.width) * 4u);
  return shrink.Finish();
}

// Three ways out: full size when nothing is to shrink, whole picture then average when interlaced,
// and otherwise row by row, holding one source row and the small result instead of all the pixels.
std::optional<Picture> DecodePngToCover(const std::uint8_t* data, std::size_t size, PictureCover cover) {
  SpngContext ctx = NewPngReader(data, size);
  if (!ctx) return std::nullopt;
  spng_ihdr header{};
  if (spng_get_ihdr(ctx.get(), &header) != 0 || !SizeAccepted(header.width, header.height)) return std::nullopt;
  const PictureCover to = CoveringSize(static_cast<int>(header.width), static_cast<int>(header.height), cover);
  if (to.width == static_cast<int>(header.width) && to.height == static_cast<int>(header.height))
    return DecodePng(data, size, kMaxPicturePixels);
  if (header.interlace_method != SPNG_INTERLACE_NONE) {
    // Interlaced rows come pass by pass: the whole picture first (within the cap), then
    // the average.
    auto full = DecodePng(data, size, kMaxPicturePixels);
    if (!full) return std::nullopt;
    return Shrunk(*full, to);
  }
  std::size_t bytes = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0 ||
      bytes != static_cast<std::size_t>(header.width) * header.height * 4u) {
    return std::nullopt;
  }
  // With the progressive flag this call only prepares the decoder, hence no buffer; the pixels
  // come from spng_decode_row below.
  if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0)
    return std::nullopt;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width) * 4u);
  BoxShrink shrink(static_cast<int>(header.width), static_cast<int>(header.height), to.width, to.height);
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const int status = spng_decode_row(ctx.get(), row.data(), row.size());
    // The final row is reported as SPNG_EOI rather than 0. The same status on an earlier row means
    // the picture ended short, and it is refused.
    if (status != 0 && !(status == SPNG_EOI && y + 1 == header.height)) return std::nullopt;
    shrink.Row(static_cast<int>(y), row.data());
  }
  return shrink.Finish();
}

// A tjhandle is a plain void pointer, so the unique_ptr holds void and needs this deleter.
struct TurboFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, TurboFree>;

struct JpegHeader {
  int width = 0;
  int height = 0;
};

// Subsampling and colour space are outputs the call demands; they are dropped.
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

// The JPEG counterpart of DecodePng: the same header check before the allocation, with rows packed
// at width x 4 bytes.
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

std::optional<Picture> DecodeJpegToCover(const std::uint8_t* data, std::size_t size, PictureCover cover) {
  TurboHandle handle(tjInitDecompress());
  if (!handle) return std::nullopt;
  const auto header = ReadJpegHeader(handle.get(), data, size);
  if (!header || !SizeAccepted(header->width, header->height)) return std::nullopt;
  const PictureCover to = CoveringSize(header->width, header->height, cover);
  if (to.width == header->width && to.height == header->height) return DecodeJpeg(data, size, kMaxPicturePixels);
  // The decoder's own scaling (eighths) to the smallest size that still covers, then the
  // average for the rest.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  // Starting from full size leaves a valid choice when no factor fits, and the strict comparison
  // below passes over enlarging factors.
  int scaledW = header->width, scaledH = header->height;
  for (int i = 0; factors && i < count; ++i) {
    const int w = TJSCALED(header->width, factors[i]), h = TJSCALED(header->height, factors[i]);
    // Both sides must still cover the target, since the average can only shrink. For 1000 x 800 to
    // 300 x 240, a factor of 3/8 gives 375 x 300 and qualifies, while 1/4 gives 250 x 200 and does
    // not.
    if (w >= to.width && h >= to.height && static_cast<long long>(w) * h < static_cast<long long>(scaledW) * scaledH) {
      scaledW = w;
      scaledH = h;
    }
  }
  Picture scaled;
  scaled.width = scaledW;
  scaled.height = scaledH;
  scaled.rgba.resize(static_cast<std::size_t>(scaledW) * static_cast<std::size_t>(scaledH) * 4u);
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), scaled.rgba.data(), scaledW, 0, scaledH,
                    TJPF_RGBA, TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC) != 0) {
    return std::nullopt;
  }
  if (scaledW == to.width && scaledH == to.height) return scaled;
  return Shrunk(scaled, to);
}

}  // namespace

// Keeps the proportions and never enlarges. The larger ratio wins so that both sides cover: 1000 x
// 800 for a cover of 250 x 100 has ratios 0.25 and 0.125, giving 250 x 200. A cover with a side of
// zero or less means no shrinking.
PictureCover CoveringSize(int width, int height, PictureCover cover) {
  if (width <= 0 || height <= 0 || cover.width <= 0 || cover.height <= 0) return {width, height};
  const double k = std::max(static_cast<double>(cover.width) / width, static_cast<double>(cover.height) / height);
  if (k >= 1) return {width, height};
  // Rounding up keeps a fraction from falling short of the cover; the clamp holds each side
  // between 1 and its original length.
  return {std::clamp(static_cast<int>(std::ceil(width * k)), 1, width),
          std::clamp(static_cast<int>(std::ceil(height * k)), 1, height)};
}

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, PictureCover cover) {
  // The int limit also keeps the size whole in the casts to unsigned long, which is 32 bits on
  // some platforms.
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  if (IsPng(data, size)) return DecodePngToCover(data, size, cover);
  if (IsJpeg(data, size)) return DecodeJpegToCover(data, size, cover);
  return std::nullopt;
}

// This overload never shrinks: a picture over `maxPixels` is refused, not reduced.
std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  if (IsPng(data, size)) return DecodePng(data, size, maxPixels);
  if (IsJpeg(data, size)) return DecodeJpeg(data, size, maxPixels);
  return std::nullopt;
}

// Made to be called again on a growing prefix, as HttpClient's OnBody does. Unknown means no
// verdict yet, not a refusal.
PictureSize JudgePictureSize(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return PictureSize::Unknown;
  // Caps how much of a long prefix a single call may search.
  size = std::min<std::size_t>(size, 1u << 20);
  if (IsPng(data, size)) {
    // The signature and the header chunk (8 + 4 + 4 + 13 + 4 bytes) are all it takes;
    // the reader is given no more, so it cannot go looking further.
    constexpr std::size_t kHeaderEnd = 33;
    if (size < kHeaderEnd) return PictureSize::Unknown;
    // No side limits are set on this reader, unlike in NewPngReader: with them an oversized header
    // would fail to read and be judged Unknown instead of TooLarge.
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
  // Reached by other formats and by a prefix still too short to show its signature.
  return PictureSize::Unknown;
}

namespace {
// `context` is the vector EncodePng passes; appending keeps the output whole even if it arrives in
// pieces.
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
  // The writer trusts width and height and would read past a shorter buffer.
  if (picture.rgba.size() != expected) return out;
  if (!stbi_write_png_to_func(AppendBytes, &out, picture.width, picture.height, 4,
                              picture.rgba.data(), picture.width * 4)) {
    // Empty is the one sign of failure, so no partial output may remain.
    out.clear();
  }
  return out;
}

}  // namespace engine
