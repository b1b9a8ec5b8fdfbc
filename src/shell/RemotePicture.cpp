#include "shell/RemotePicture.h"

#include <filesystem>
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

// The stored copy of `url`, or none when there is no entry or the file is gone or no
// longer decodes (a damaged copy is removed so that it is replaced, not read forever).
engine::Sprite ReadCachedCopy(const std::string& url) {
  auto& prefs = engine::Engine::Get().Prefs();
  if (!prefs.HasKey(url)) return nullptr;
  const std::string path = prefs.GetString(url);
  if (path.empty()) return nullptr;
  auto bytes = engine::ReadFile(path);
  if (!bytes) return nullptr;
  auto picture = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  if (!picture) {
    DebugMessage::LogWarning("Cached picture does not decode::: " + path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return nullptr;
  }
  picture->path = path;
  return std::make_shared<const engine::Picture>(std::move(*picture));
}

// Writes the PNG copy and records it under the address; a copy that cannot be written
// leaves no entry, so the next request downloads again instead of reading nothing.
void StoreCopy(const std::string& url, const engine::Picture& picture) {
  const auto png = engine::EncodePng(picture);
  if (png.empty()) return;
  if (!engine::EnsureDirectory(engine::DataFolder::Path(), true)) return;
  const std::string path = NewCachePath();
  if (!engine::WriteFileAtomic(path, std::string(png.begin(), png.end()))) {
    DebugMessage::LogWarning("Cannot write the picture copy::: " + path);
    return;
  }
  engine::Engine::Get().Prefs().SetString(url, path);
}

}  // namespace

RemotePicture& RemotePicture::Get(engine::HttpClientSettings settings) {
  if (instance) return *instance;
  auto& eng = engine::Engine::Get();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("RemotePicture");
  auto* self = node->AddComponent<RemotePicture>();
  self->http_ = std::make_unique<engine::HttpClient>(std::move(settings));
  self->pump_ = eng.AddPump([self] {
    if (instance == self && self->http_) self->http_->Poll();
  });
  instance = self;
  return *self;
}

std::size_t RemotePicture::PendingDownloads() { return instance && instance->http_ ? instance->http_->Pending() : 0; }

RemotePicture::~RemotePicture() { Detach(); }
void RemotePicture::OnDestroy() { Detach(); }

void RemotePicture::Detach() {
  if (instance == this) instance = nullptr;
  if (auto* eng = engine::Engine::Current(); eng && pump_) eng->RemovePump(pump_);
  pump_ = 0;
}

void RemotePicture::SetTexture(const std::string& url, TextureCallback textureSetCallback) {
  if (url.empty()) return;
  if (auto cached = ReadCachedCopy(url)) {
    if (textureSetCallback) textureSetCallback(std::move(cached));
    return;
  }
  auto& self = Get();
  self.http_->GetTexture(url, [url, done = std::move(textureSetCallback)](const engine::HttpResponse& response,
                                                                          engine::Sprite picture) {
    if (!response.TransportOk() || response.status < 200 || response.status >= 300) {
      DebugMessage::Log("Picture download failed::: " + url);
      return;
    }
    if (!picture) {
      DebugMessage::Log("Downloaded picture does not decode::: " + url);
      return;
    }
    StoreCopy(url, *picture);
    if (done) done(std::move(picture));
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
