#pragma once
// The desktop window: a phone-shaped SDL2 window that steps the engine at 60 frames a
// second, draws every frame and turns mouse, touch and keys into taps and typing.
//
// TARQUELL_SYNTHETIC_INPUT=FILE feeds scripted input through SDL's own event queue, so
// a test under a virtual display exercises the whole path (event -> hit test -> tap).
// One command per line, window coordinates in pixels; '#' starts a comment:
//   click X Y            press and release (over two frames)
//   drag X1 Y1 X2 Y2     press, move in steps, release
//   wheel X Y N          N notches (positive: towards the top)
//   key NAME             Escape, Backspace or Return
//   type TEXT            text as typed into the focused field
//   wait SECONDS         real time
//   frames N             N frames
//   screenshot FILE      the next drawn frame as a PNG
//   stats FILE           {"firstFrameMs":..,"firstFrameUnixUs":..,"peakRssKb":..,"frames":..}
//                        as JSON (firstFrameUnixUs: the wall clock at the first frame)
//   resize W H           the window's new size, as the window system sends it (a size
//                        wider than tall turns the screens to their wide layout)
//   quit                 close the window (also done at the end of the script)
#include <string>
#include <vector>

#include "app/App.h"

namespace engine {
class Engine;
}

namespace app {

// Runs the window on a booted engine until the window closes or the game asks to quit.
// Returns the exit code (1 when no window can be made).
int RunWindow(engine::Engine& engine, const Options& options);

struct ScriptCommand {
  std::string verb;
  std::vector<double> numbers;
  std::string text;
};
// Parses a synthetic input script; a malformed line is reported in `error` (with its
// line number) and parsing stops.
std::vector<ScriptCommand> ParseInputScript(const std::string& text, std::string* error);

}  // namespace app
