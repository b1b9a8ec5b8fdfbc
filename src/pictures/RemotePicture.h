#pragma once
// Pictures named by an address (profile pictures, emoji, shop items) with a disk cache:
// one preference entry per address whose value is the path of a PNG copy in the data
// folder. A picture is therefore fetched once per address per installation.
//
// Decoding (of a download or of the disk copy) and encoding the copy run off the main
// thread, one picture at a time, and a picture over the decoded-size cap of ImageCodec
// is refused; so neither a frame nor the memory depends on what size a server sends.
//
// The copies together hold at most kPictureCacheBytes on disk: each read of a copy marks
// it as used (its modification time), and the copies used longest ago are removed when a
// new one passes the cap and once at start. An address whose answer is no picture the
// decoder accepts is remembered as refused for the rest of the run and not fetched again.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Assets.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Widgets.h"
#include "engine/WorkQueue.h"
#include "engine/http/HttpClient.h"
#include "engine/http/ImageCodec.h"

// How a picture widget is sized against its parent (only EnvelopeParent is used here).
class AspectRatioFitter : public engine::Component {
 public:
  enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1.0f;  // width over height
};

// The most the disk copies of pictures take together: a few dozen pictures of the
// largest size the decoder accepts, hundreds of profile pictures.
inline constexpr std::uintmax_t kPictureCacheBytes = 32u * 1024u * 1024u;

// Removes the least recently used picture copies ("Image_*.png" in `folder`) until the
// rest hold at most `capBytes`; returns the paths removed. Safe on any thread.
std::vector<std::string> TrimPictureCache(const std::string& folder, std::uintmax_t capBytes);

class AppContext;

class RemotePicture : public engine::Component {
 public:
  using TextureCallback = std::function<void(engine::Sprite)>;

  // The context's picture cache under its engine's persistent root, created on first use.
  // `settings` only apply when this call creates it (tests trust their own authority).
  static RemotePicture& For(AppContext& app, engine::HttpClientSettings settings = {});

  // Gives the picture of `url` to `textureSetCallback` in a later frame: from the disk
  // copy when one is stored and decodes, otherwise after a download. A failed download
  // calls nothing and stores nothing: after a failure of the network or the server the
  // next request tries again; after an answer that is no acceptable picture it does not.
  // A picture larger than `cover` (output pixels) arrives decoded at the size that covers it.
  void SetTexture(const std::string& url, TextureCallback textureSetCallback, engine::PictureCover cover = {});
  // Shows the picture of `url` in `image` once it arrives (nothing if it never does),
  // decoded at the size the image shows it at (see engine::PictureScale); a fitter on
  // the image is set to envelope its parent with the picture's ratio.
  void SetSprite(engine::Image* image, const std::string& url);

  // Downloads and disk work (reading, writing copies) still on their way (tests, the
  // simulation's checks); none for a context whose cache was never used.
  std::size_t PendingDownloads() const;
  static std::size_t PendingDownloads(const AppContext& app);

  ~RemotePicture() override;
  void OnDestroy() override;

 private:
  void Detach();
  void Download(const std::string& url, TextureCallback done, engine::PictureCover cover);
  void StoreCopy(const std::string& url, std::string bytes);
  void RememberRefused(const std::string& url);
  // Addresses whose answer was refused, oldest first, at most kMaxRefused of them.
  static constexpr std::size_t kMaxRefused = 1024;
  std::unordered_set<std::string> refused_;
  std::deque<std::string> refusedOrder_;
  std::unique_ptr<engine::HttpClient> http_;
  std::unique_ptr<engine::WorkQueue> disk_;
  engine::ListenerId pump_ = 0;
  AppContext* app_ = nullptr;
};
