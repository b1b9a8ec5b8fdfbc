#pragma once
// Pictures of a frame: the off-screen render of a scene (software renderer on a surface,
// no display needed) and the read-back of what an SDL renderer holds.
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {
class Node;
}

namespace app {

// Lays out and draws the roots at width x height into a PNG file.
bool RenderToPng(const std::vector<engine::Node*>& roots, int width, int height, const std::string& file,
                 std::string* error);

// Writes a surface of any format as a PNG file (through the engine's own writer).
bool SaveSurfacePng(SDL_Surface* surface, const std::string& file, std::string* error);

// Writes what the renderer's target holds now (call before presenting) as a PNG file.
bool SaveRendererPng(SDL_Renderer* renderer, const std::string& file, std::string* error);

}  // namespace app
