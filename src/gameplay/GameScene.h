#pragma once
// The match scene "Game": its builder attaches the match classes to the nodes of the
// scene data, and the practice simulation that plays whole matches headless through it.
#include <cstdint>
#include <string>
#include <vector>

#include "configuration/Enums.h"

class AppContext;

namespace engine {
class Node;
class SceneManager;
}  // namespace engine

namespace gameplay {

// Registers the builder of "Game" (and the card template's component), and wires the
// match to the shell's remote pictures. The match scene is one of `app`, which outlives
// the scene manager's engine.
void RegisterGameScene(engine::SceneManager& scenes, AppContext& app);
void WireRemotePictures(AppContext& app);
// What the builder does, for tests that build the scene under a root of their own.
void BuildGameScene(engine::Node& sceneRoot, AppContext& app);

struct SimulationOptions {
  int matches = 1;
  std::uint64_t seed = 1;
  AIDifficultyLevel level = AIDifficultyLevel::hard;
  bool botPlayer = false;  // false: the player's automatic move; true: a bot that taps a card
  // false: the whole match scene on the engine; true: the match model alone, its moves
  // chosen as the scene would choose them.
  bool modelOnly = false;
};

struct SimulationResult {
  int matches = 0;
  int wins = 0;
  int losses = 0;
  int draws = 0;
  double averagePoints = 0;
  double averageTricks = 0;
  double matchesPerCpuSecond = 0;
  int invariantViolations = 0;
  std::vector<std::string> violations;  // the first few, for the log
};

// Gives `app`'s socket handlers its match scene's engine (the online mirror).
void InstallOnlineMirror(AppContext& app);

// Plays whole practice matches on a manual clock through the real scene, engine and turn
// clock, in an engine of its own; or, with `modelOnly`, on the match model alone.
SimulationResult Simulate(const SimulationOptions& options);
std::string ToJson(const SimulationResult& result);

// `tarquell simulate --matches N --seed S --level easy|medium|hard|expert [--player auto|bot] [--engine full|model]`
int RunSimulation(int argc, char** argv);

}  // namespace gameplay
