#pragma once
// Drive mode: one JSON command per line in, one JSON reply per line out. It is how
// end-to-end tests and tools outside the code operate the client; keep it stable.
//
//   {"cmd":"advance","seconds":2.5}            virtual time, in 1/60 s frames
//   {"cmd":"tap","path":"Home/practiceMode"}   a button, toggle, card or other tap taker
//   {"cmd":"type","path":"Login/email","text":"a@b.c"}   replace the text, end the edit
//   {"cmd":"select","path":"EditProfile/month","index":3}
//   {"cmd":"get","path":"GamePlay/deckCount"}  active, text, interactable, sprite, value,
//                                              children
//   {"cmd":"tapLink","path":"SignUp/terms","link":"privacy"}   a link of a rich text
//   {"cmd":"scene"}                            active scene and the visible screens
//   {"cmd":"network","up":false}               cut (false) or restore (true) the network
//   {"cmd":"window","size":"1280x720"}         the window's size: wider than tall lays
//                                              the screens out for a wide window
//   {"cmd":"quit"}
//
// A path is "Screen/key" (a screen name, then a widget key below it) or node names from
// the scene root ("Canvas/Panel/Button"); a number after a list names its row by position
// ("Tournament/tournamentsContent/2/Join": the third row's Join). Every reply has "ok"; a
// failure adds "error".
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "shell/AppContext.h"

namespace engine {
class Engine;
class ManualTimeSource;
class Node;
}  // namespace engine

namespace app {

struct Options;

// An engine on virtual time, booted and past its first frame (the launch scene active).
struct VirtualRun {
  std::shared_ptr<engine::ManualTimeSource> time;
  // Declared before the engine, so that it goes after it.
  std::unique_ptr<AppContext> app;
  std::unique_ptr<engine::Engine> engine;
};
// Null engine when the boot fails; the reason is printed on standard error.
VirtualRun BootVirtual(const Options& options);

// Runs commands on the client `app` (its engine on `time`) until "quit" or the end of the
// input; returns the exit code.
int RunDriveLoop(AppContext& app, engine::ManualTimeSource& time, std::istream& in, std::ostream& out);

// One command's reply (without the newline).
std::string RunDriveCommand(AppContext& app, engine::ManualTimeSource& time, const std::string& line, bool* quit);

// A command that a front end adds (the desktop build's drawing checks): it gets the
// command line and returns the whole reply.
using DriveCommand = std::function<std::string(engine::Engine&, const std::string& line)>;
void AddDriveCommand(const std::string& name, DriveCommand command);

// Resolves a drive path to a node, or null.
engine::Node* ResolvePath(engine::Engine& engine, const std::string& path);

// Advances virtual time by `seconds` in 1/60 s frames (at least one frame when > 0).
void AdvanceFrames(engine::Engine& engine, engine::ManualTimeSource& time, double seconds);

}  // namespace app
