#include "shell/RemotePicture.h"

#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/http/ImageCodec.h"
#include "shell/DebugMessage.h"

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

CachedRead ReadCachedCopy(const std::string& path, const std::string& url) {
  CachedRead result;
  auto bytes = engine::ReadFile(path);
  if (!bytes) return result;
  auto picture = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  if (!picture) {
    // A damaged copy is removed so that it is replaced, not read forever.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    result.damaged = true;
    return result;
  }
  picture->path = path;
  picture->source = url;
  result.picture = std::make_shared<const engine::Picture>(std::move(*picture));
  return result;
}

}  // namespace

RemotePicture& RemotePicture::Get(engine::HttpClientSettings settings) {
  if (instance) return *instance;
  auto& eng = engine::Engine::Get();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("RemotePicture");
  auto* self = node->AddComponent<RemotePicture>();
  self->http_ = std::make_unique<engine::HttpClient>(std::move(settings));
  self->disk_ = std::make_unique<engine::WorkQueue>();
  self->pump_ = eng.AddPump([self] {
    if (instance != self) return;
    if (self->http_) self->http_->Poll();
    if (self->disk_) self->disk_->Poll();
  });
  instance = self;
  return *self;
}

std::size_t RemotePicture::PendingDownloads() {
  if (!instance) return 0;
  return (instance->http_ ? instance->http_->Pending() : 0) + (instance->disk_ ? instance->disk_->Pending() : 0);
}

RemotePicture::~RemotePicture() { Detach(); }
void RemotePicture::OnDestroy() { Detach(); }

void RemotePicture::Detach() {
  if (instance == this) instance = nullptr;
  if (auto* eng = engine::Engine::Current(); eng && pump_) eng->RemovePump(pump_);
  pump_ = 0;
}

void RemotePicture::SetTexture(const std::string& url, TextureCallback textureSetCallback) {
  if (url.empty()) return;
  auto& self = Get();
  auto& prefs = engine::Engine::Get().Prefs();
  const std::string path = prefs.HasKey(url) ? prefs.GetString(url) : std::string();
  if (path.empty()) {
    self.Download(url, std::move(textureSetCallback));
    return;
  }
  self.disk_->Post<CachedRead>([path, url] { return ReadCachedCopy(path, url); },
                               [url, path, done = std::move(textureSetCallback)](CachedRead read) mutable {
                                 if (read.picture) {
                                   if (done) done(std::move(read.picture));
                                   return;
                                 }
                                 if (read.damaged) DebugMessage::LogWarning("Cached picture does not decode::: ", path);
                                 if (instance) instance->Download(url, std::move(done));
                               });
}

void RemotePicture::Download(const std::string& url, TextureCallback done) {
  http_->GetTexture(url, [url, done = std::move(done)](const engine::HttpResponse& response, engine::Sprite picture) {
    if (!response.TransportOk() || response.status < 200 || response.status >= 300) {
      DebugMessage::Log("Picture download failed::: ", url);
      return;
    }
    if (!picture) {
      DebugMessage::Log("Downloaded picture does not decode::: ", url);
      return;
    }
    if (instance) instance->StoreCopy(url, picture);
    if (done) done(std::move(picture));
  });
}

// Writes the PNG copy and then records it under the address; a copy that cannot be
// written leaves no entry, so the next request downloads again instead of reading nothing.
void RemotePicture::StoreCopy(const std::string& url, engine::Sprite picture) {
  const std::string folder = engine::DataFolder::Path();
  const std::string path = NewCachePath();
  disk_->Post<bool>(
      [folder, path, picture = std::move(picture)] {
        const auto png = engine::EncodePng(*picture);
        if (png.empty() || !engine::EnsureDirectory(folder, true)) return false;
        return engine::WriteFileAtomic(path, std::string(png.begin(), png.end()));
      },
      [url, path](bool written) {
        if (!written) {
          DebugMessage::LogWarning("Cannot write the picture copy::: ", path);
          return;
        }
        if (auto* eng = engine::Engine::Current()) eng->Prefs().SetString(url, path);
      });
}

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
  });
}
