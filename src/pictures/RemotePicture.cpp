#include "pictures/RemotePicture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "configuration/DebugMessage.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/http/ImageCodec.h"
#include "shell/AppContext.h"

namespace {

// File names come from their own generator: the game's seedable one must not shift
// because a picture happened to be cached.
std::mt19937& NameGenerator() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

// "Image_" + a number in [0, 999999999) + ".png" in the data folder. A name already
// taken is drawn again: two addresses must never share (and overwrite) one file.
std::string NewCachePath() {
  std::uniform_int_distribution<int> number(0, 999999998);
  std::string path;
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = engine::DataFolder::File("Image_" + std::to_string(number(NameGenerator())) + ".png");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) break;
  }
  return path;
}

// What reading a stored copy gives, on the worker.
struct CachedRead {
  engine::Sprite picture;
  bool damaged = false;  // the file was there but no longer decodes (it has been removed)
};

CachedRead ReadCachedCopy(const std::string& path, const std::string& url, engine::PictureCover cover) {
  CachedRead result;
  auto bytes = engine::ReadFile(path);
  if (!bytes) return result;
  auto picture = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), cover);
  if (!picture) {
    // A damaged copy is removed so that it is replaced, not read forever.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    result.damaged = true;
    return result;
  }
  // Read now, so kept longest: the modification time is the copy's last use.
  std::error_code ec;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
  picture->path = path;
  picture->source = url;
  result.picture = std::make_shared<const engine::Picture>(std::move(*picture));
  return result;
}

// Binds work finished later to the cache: once its node is destroyed (even before it is
// freed) the work is dropped, so an answer never reaches a cache that went.
template <typename F>
auto WhileAlive(RemotePicture* self, F f) {
  return [owner = self->GetNode()->GetHandle(), self, f = std::move(f)](auto&&... args) mutable {
    if (!owner.Get()) return;
    f(*self, std::forward<decltype(args)>(args)...);
  };
}

bool IsCacheCopyName(const std::string& name) {
  return name.size() > 10 && name.rfind("Image_", 0) == 0 && name.compare(name.size() - 4, 4, ".png") == 0 &&
         name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

}  // namespace

std::vector<std::string> TrimPictureCache(const std::string& folder, std::uintmax_t capBytes) {
  namespace fs = std::filesystem;
  struct Copy {
    fs::file_time_type used;
    std::uintmax_t bytes;
    std::string path;
  };
  std::vector<Copy> copies;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || !IsCacheCopyName(it->path().filename().string())) continue;
    const auto bytes = it->file_size(entryError);
    const auto used = it->last_write_time(entryError);
    if (entryError) continue;
    copies.push_back({used, bytes, it->path().string()});
  }
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.used > b.used; });
  std::vector<std::string> removed;
  std::uintmax_t kept = 0;
  for (const auto& copy : copies) {
    if (kept + copy.bytes <= capBytes) {
      kept += copy.bytes;
      continue;
    }
    std::error_code removeError;
    if (fs::remove(copy.path, removeError)) removed.push_back(copy.path);
  }
  return removed;
}

RemotePicture& RemotePicture::For(AppContext& app, engine::HttpClientSettings settings) {
  if (app.pictures) return *app.pictures;
  auto& eng = app.Engine();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("RemotePicture");
  auto* self = node->AddComponent<RemotePicture>();
  self->app_ = &app;
  app.pictures = self;
  self->http_ = std::make_unique<engine::HttpClient>(std::move(settings));
  self->disk_ = std::make_unique<engine::WorkQueue>();
  self->pump_ = eng.AddPump(WhileAlive(self, [](RemotePicture& cache) {
    if (cache.http_) cache.http_->Poll();
    if (cache.disk_) cache.disk_->Poll();
  }));
  // The copies a former run left over the cap go first; an entry whose copy went with
  // them reads nothing and is fetched again.
  self->disk_->Post<std::size_t>(
      [folder = engine::DataFolder::Path()] { return TrimPictureCache(folder, kPictureCacheBytes).size(); },
      [](std::size_t removed) {
        if (removed > 0) DebugMessage::Log("Picture copies removed to keep the cache in its size::: ", std::to_string(removed));
      });
  return *self;
}

std::size_t RemotePicture::PendingDownloads() const {
  return (http_ ? http_->Pending() : 0) + (disk_ ? disk_->Pending() : 0);
}

std::size_t RemotePicture::PendingDownloads(const AppContext& app) {
  return app.pictures ? app.pictures->PendingDownloads() : 0;
}

RemotePicture::~RemotePicture() { Detach(); }
void RemotePicture::OnDestroy() { Detach(); }

void RemotePicture::Detach() {
  if (app_ && app_->pictures == this) app_->pictures = nullptr;
  if (app_ && pump_) app_->Engine().RemovePump(pump_);
  app_ = nullptr;
  pump_ = 0;
}

void RemotePicture::SetTexture(const std::string& url, TextureCallback textureSetCallback, engine::PictureCover cover) {
  if (url.empty() || !app_) return;
  if (refused_.count(url)) return;
  auto& prefs = app_->Engine().Prefs();
  const std::string path = prefs.HasKey(url) ? prefs.GetString(url) : std::string();
  if (path.empty()) {
    Download(url, std::move(textureSetCallback), cover);
    return;
  }
  disk_->Post<CachedRead>([path, url, cover] { return ReadCachedCopy(path, url, cover); },
                          WhileAlive(this, [url, path, cover, done = std::move(textureSetCallback)](RemotePicture& cache,
                                                                                                     CachedRead read) mutable {
                            if (read.picture) {
                              if (done) done(std::move(read.picture));
                              return;
                            }
                            if (read.damaged) DebugMessage::LogWarning("Cached picture does not decode::: ", path);
                            cache.Download(url, std::move(done), cover);
                          }));
}

void RemotePicture::RememberRefused(const std::string& url) {
  if (!refused_.insert(url).second) return;
  refusedOrder_.push_back(url);
  if (refusedOrder_.size() > kMaxRefused) {
    refused_.erase(refusedOrder_.front());
    refusedOrder_.pop_front();
  }
}

void RemotePicture::Download(const std::string& url, TextureCallback done, engine::PictureCover cover) {
  http_->GetTexture(url, WhileAlive(this, [url, done = std::move(done)](RemotePicture& cache,
                                                                         const engine::HttpResponse& response,
                                                                         engine::Sprite picture) {
    if (response.pictureRefused) {
      // The same address gives the same bytes: fetching them again on every showing
      // would only spend the memory and the network again.
      DebugMessage::Log("Downloaded picture is refused and will not be fetched again::: ", url);
      cache.RememberRefused(url);
      return;
    }
    if (!response.TransportOk() || response.status < 200 || response.status >= 300) {
      DebugMessage::Log("Picture download failed::: ", url);
      return;
    }
    cache.StoreCopy(url, response.body);
    if (done) done(std::move(picture));
  }), {}, cover);
}

// Writes the copy and then records it under the address; a copy that cannot be written
// leaves no entry, so the next request downloads again instead of reading nothing. The
// copy is the file as it came (it decoded within the caps, and is decoded with them
// again when read), not the pixels shown: another view may show it larger, and encoding
// would need the full-size pixels the decoder no longer makes.
void RemotePicture::StoreCopy(const std::string& url, std::string bytes) {
  const std::string folder = engine::DataFolder::Path();
  const std::string path = NewCachePath();
  disk_->Post<bool>(
      [folder, path, bytes = std::move(bytes)] {
        if (bytes.empty() || !engine::EnsureDirectory(folder, true)) return false;
        return engine::WriteFileAtomic(path, bytes);
      },
      WhileAlive(this, [url, path, folder](RemotePicture& cache, bool written) {
        if (!written) {
          DebugMessage::LogWarning("Cannot write the picture copy::: ", path);
          return;
        }
        if (!cache.app_) return;
        cache.app_->Engine().Prefs().SetString(url, path);
        cache.disk_->Post<std::size_t>([folder] { return TrimPictureCache(folder, kPictureCacheBytes).size(); },
                                       [](std::size_t) {});
      }));
}

namespace {
// The box `image` shows a picture in, in output pixels of the largest view: its own rect,
// or its parent's when a fitter makes it envelope the parent. Read from the node's size
// through every scale above it, as the renderer draws it.
engine::PictureCover ShownCover(const engine::Image& image) {
  const engine::Node* box = &image;
  if (image.GetComponent<AspectRatioFitter>() && image.Parent()) box = image.Parent();
  double w = box->size.x, h = box->size.y;
  float ppu = 0;
  for (const engine::Node* n = box; n; n = n->Parent()) {
    w *= std::fabs(n->localScale.x);
    h *= std::fabs(n->localScale.y);
    if (ppu <= 0 && n->pixelsPerUnit > 0) ppu = n->pixelsPerUnit;
  }
  const double k = (ppu > 0 ? ppu : 1) * engine::PictureScale();
  if (!(w > 0) || !(h > 0) || w * k > 1e5 || h * k > 1e5) return {};
  return {std::max(1, static_cast<int>(std::ceil(w * k))), std::max(1, static_cast<int>(std::ceil(h * k)))};
}
}  // namespace

void RemotePicture::SetSprite(engine::Image* image, const std::string& url) {
  if (!image) return;
  engine::Handle<engine::Image> target = image->GetHandle<engine::Image>();
  SetTexture(url, [target](engine::Sprite picture) {
    engine::Image* img = target.Get();
    if (!img || !picture) return;
    if (auto* fitter = img->GetComponent<AspectRatioFitter>()) {
      fitter->aspectMode = AspectRatioFitter::AspectMode::EnvelopeParent;
      // A square picture gets 0.1, not 1: the widgets that show them are laid out for it.
      const bool square = picture->width == picture->height;
      fitter->aspectRatio = square || picture->height == 0
                                ? 0.1f
                                : static_cast<float>(picture->width) / static_cast<float>(picture->height);
    }
    img->sprite = std::move(picture);
  }, ShownCover(*image));
}
