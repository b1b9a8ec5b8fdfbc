#pragma once
// The turn clock of the match scene: whose turn it is, the ring and number beside that
// side, the warning sound on the player's own low time, the timeout action, and in
// practice the computer opponent's move after its thinking time. Elapsed time is read from
// the wall clock minus recorded pauses, so a slow frame rate never lengthens a turn; the
// 0.1 s display ticks run on game time and stop while the match is paused.
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "gameplay/SuitAndSide.h"

namespace TurnManager_Exclusives {
struct PlayerTurnData {
  TurnHandler turnPlayer = TurnHandler::none;
  engine::Handle<engine::Image> timerImage;
  engine::Handle<engine::Text> timerText;
  engine::Handle<engine::Node> timerHolder;
  // fill 0, empty text, holder hidden
  void StopTurn();
};
}  // namespace TurnManager_Exclusives

class AppContext;

class TurnManager : public engine::Component {
 public:
  explicit TurnManager(AppContext& app) : app(app) {}
  AppContext& app;
  using PlayerTurnData = TurnManager_Exclusives::PlayerTurnData;
  using WallTime = std::chrono::system_clock::time_point;

  ~TurnManager() override;
  void OnDestroy() override;

  std::vector<PlayerTurnData> playerTurnData;
  std::map<TurnHandler, PlayerTurnData> playerTurnDataDictionary;
  TurnHandler currentTurn = TurnHandler::none;
  TurnHandler lastTurn = TurnHandler::none;
  bool IsMyTurn = false;
  bool stopTurn = false;
  bool timerPaused = false;
  float time = 0;
  float fillAmount = 0;
  WallTime timerStartTime{};
  WallTime pauseTime{};
  std::chrono::system_clock::duration totalPauseTime{};
  bool timerAudioPlaying = false;

  // Reads the two sides' widgets from the scene ("myTimer..."/"opponentTimer..." keys).
  void Bind(engine::Node& sceneRoot);
  void Start();
  void InitPlayerTurnDictioanry();

  // Does not stop a running clock: callers stop it first.
  void StartTurn(float turnStartTime, TurnHandler currentTurnPlayer, std::function<void()> onTurnSkip,
                 bool localTime);
  void StopTurn();
  void PauseTimer();
  void ResumeTimer();

  bool ClockRunning() const { return clockTask_.Running(); }
  // The practice opponent's threshold of the running turn (shown number at which it moves).
  int AiTurnTime() const { return aiTurnTime_; }

 private:
  engine::Task ClockTask(float turnStartTime, TurnHandler currentTurnPlayer, bool localTime, int aiTurnTime,
                         std::function<void()> onTurnSkip);
  PlayerTurnData* DataOf(TurnHandler side);
  WallTime Now() const;

  engine::TaskHandle clockTask_;
  int aiTurnTime_ = 0;
  bool pauseRecorded_ = false;
};
