#pragma once
// Pictures and sound clips as the game refers to them. A picture is either a file of
// the asset folder (decoded by the renderer when first drawn) or pixels decoded from a
// download; "none" is a null pointer everywhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Picture {
  std::string path;  // asset-relative ("ui/button.png") or a cache file; may be empty for pixels
  std::string source;  // the address a downloaded picture came from; empty for assets
  int width = 0;     // 0 when not known yet
  int height = 0;
  std::vector<std::uint8_t> rgba;  // decoded pixels (width*height*4) for downloaded pictures
};
using Sprite = std::shared_ptr<const Picture>;

struct Clip {
  std::string path;  // asset-relative ("sounds/timer.wav")
};
using AudioClip = std::shared_ptr<const Clip>;

// Root of the asset folder: --assets, else TARQUELL_ASSETS, else the source tree's assets/.
const std::string& AssetRoot();
void SetAssetRoot(std::string root);

// Output pixels per canvas pixel of the largest view that shows pictures (the window's,
// raised when it grows; 1 without one): downloaded pictures are decoded at the size they
// are shown at there, not at the size a server sends.
float PictureScale();
void RaisePictureScale(float scale);
// Back to 1, as before any window (tests).
void ResetPictureScale();

// A picture or clip of the asset folder by relative path; nothing is read here.
Sprite AssetSprite(const std::string& relativePath);
AudioClip AssetClip(const std::string& relativePath);

}  // namespace engine
