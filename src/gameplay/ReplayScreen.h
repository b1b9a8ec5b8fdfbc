#pragma once
// The replay of a finished match on the match screen: the third driver of the presenter,
// after the practice referee and the online mirror. It feeds the stored match to the same
// GameManager::Present step by step, so a replay looks exactly like the match did, and
// adds only a bar of controls (play/pause, a step back or forward, the trick before or
// after, a slider to any trick, 1x/2x/4x) and a line that says what the step was: the bid and its outcome, the
// points of each trick, the final result and, online, the deal's check. Where the deal
// was revealed and checked, the opponent's hand lies face up too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/Replay.h"

class AppContext;

class ReplayScreen : public engine::Component {
 public:
  explicit ReplayScreen(AppContext& app) : app(app) {}
  AppContext& app;
  // The history row the next match scene plays again (set by whoever opens the replay,
  // with GameMode::replay); 0: none.
  static inline std::int64_t pendingRow = 0;
  // The trick the replay opens at (0: the start).
  static inline int pendingTrick = 0;
  // Opens the replay of a row: the match scene is loaded in replay mode.
  static void Open(std::int64_t rowId, int trick = 0);

  ~ReplayScreen() override;
  void OnDestroy() override;

  // Finds the bar ("replayBar" and its buttons and texts); hides it outside a replay.
  void Bind(engine::Node& sceneRoot);
  // In a replay: reads the row, takes over the presenter and shows the start (or the
  // trick asked for). Call after the other parts of the match scene have started.
  void Start();
  void Update();

  // ---- Controls (the bar's buttons and the drive's commands) ---------------------------
  void PlayPause();
  void StepForward();
  void StepBack();
  // Jumps to the start of trick `trick` (1 up), paused.
  void JumpToTrick(int trick);
  // 1, 2 or 4 (anything else is refused).
  bool SetSpeed(int speed);
  void CycleSpeed();
  // Back to the history list.
  void Close();

  // ---- State ---------------------------------------------------------------------------
  bool Active() const { return replay_ != nullptr; }
  const gameplay::HistoryRow& Row() const { return row_; }
  int Position() const { return replay_ ? replay_->Position() : 0; }
  int Steps() const { return replay_ ? replay_->Steps() : 0; }
  int Trick() const;
  int Tricks() const { return replay_ ? replay_->Tricks() : 0; }
  bool Playing() const { return playing_; }
  int Speed() const { return speed_; }
  // A step is still being shown.
  bool Busy() const { return awaiting_.has_value(); }
  // The line under the bar (the step, the result) and the deal's mark.
  std::string InfoText() const;
  // The deal's mark a row keeps ("Deal verified", "Deal could not be verified"), empty
  // without a check; `detailed` adds the reason and the seeds, shortened.
  static std::string DealMark(const gameplay::HistoryRow& row, bool detailed);

  // Told by the presenter through the driver once a step has been shown.
  void Shown(const gameplay::MatchEvent& step);

 private:
  void Present();
  void SeekTo(int position);
  void Refresh();
  void SetSpeedScale() const;
  std::string StepText() const;
  // What step `index` (0 up) showed, in a line; empty for a step that shows nothing.
  std::string StepLine(int index) const;

  engine::Handle<engine::Node> bar_;
  engine::Handle<engine::Text> trickText_, infoText_, playLabel_, speedLabel_;
  engine::Handle<engine::Slider> trickSlider_;  // any trick at once: drag to it
  gameplay::HistoryRow row_;
  std::unique_ptr<gameplay::Replay> replay_;
  std::optional<gameplay::MatchEvent> awaiting_;  // the last visible event of the step being shown
  gameplay::MatchEvents lastStep_;                // the events of the step last applied
  bool playing_ = false;
  int speed_ = 1;
  double nextAt_ = -1;  // game time of the next step while playing
};
