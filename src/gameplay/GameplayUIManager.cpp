/*
 * Drives the match screen: it finds the widgets by key in one registry, fills them with names,
 * pictures, stakes and scores, and answers their buttons. BuildRegistries has to run before Start,
 * because Start and the setters after it look everything up there. The totals in myPoints and
 * opponentPoints are what is on show; the chip animations and the result popup read them, while
 * the match model decides a practice result. An online result also carries a word on the deal,
 * which may arrive after the popup or even after the screen is gone. Delayed work therefore holds
 * handles or the app and checks them before touching a widget.
 */
#include "gameplay/GameplayUIManager.h"

#include "gameplay/ChatHandler.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "configuration/GameMessages.h"
#include "engine/Engine.h"
#include "gameplay/GameManager.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/TablePresenter.h"
#include "gameplay/TurnManager.h"
#include "online/FairDeal.h"
#include "online/SocketController.h"
#include "services/AdManager.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperExtension.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"
#include "state/Wallet.h"

namespace {
// Gives an empty string both without a game library and for a key it has no text for, so a label
// goes blank instead of failing.
std::string L(const std::string& key) {
  if (!HelperUtil::HasGameLibrary()) return {};
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(std::string());
}

// Null without a game library; callers assign the result straight to an image.
engine::Sprite Sprite(const std::string& id) {
  return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetSprite(id) : nullptr;
}

void Click(AppContext& app) {
  if (auto* audio = app.audio) audio->SetEffectsAudioSource(AudioClipName::ButtonClick, false);
}

void Pause(AppContext& app) {
  // Callers in this file check Practice() before Pause and Resume, so the buttons here stop the
  // clock of a practice match and leave an online one running.
  if (auto* tm = app.match.turns) tm->PauseTimer();
}
void Resume(AppContext& app) {
  if (auto* tm = app.match.turns) tm->ResumeTimer();
}

// Time one chip picture stays up. A group with six frames runs for 6 x 0.15 = 0.9 seconds, just
// inside the one-second pulse that plays with it.
constexpr float kChipFrameSeconds = 0.15f;
// How long the result waits for the seeds of the deal before it says they never came.
constexpr float kRevealWaitSeconds = 10.0f;
}  // namespace

// The app holds a plain pointer to the screen. It is cleared only if it still points here, so the
// end of an old screen cannot unhook another one that is registered.
GameplayUIManager::~GameplayUIManager() {
  if (app.match.screen == this) app.match.screen = nullptr;
}

// Unhooks the screen when its node is destroyed, which may come before the destructor; the
// destructor's own check then finds nothing left to do.
void GameplayUIManager::OnDestroy() {
  if (app.match.screen == this) app.match.screen = nullptr;
}

bool GameplayUIManager::Practice() { return GameInfo::gameMode == GameMode::practice; }

// Zero also means "not a match for coins", so callers test for more than 0 before they show a
// stake or tell the wallet anything.
int GameplayUIManager::StakeInPlay() const {
  if (GameInfo::gameMode != GameMode::multiplayer || GameInfo::gameType == GameType::tournament) return 0;
  return app.wallet.Stake();
}

// The first screen to register keeps the place in app.match; a second one built while it is there
// still gets its own registry but is not the one others reach.
void GameplayUIManager::BuildRegistries(engine::Node& root) {
  if (!app.match.screen) app.match.screen = this;
  // The match screen is split over several roots (the board and the canvas) that share
  // its name, so the second root is a repeat of the screen, not a fault.
  registry_.Build(root);
}

engine::Text* GameplayUIManager::GetText(const std::string& s, const std::string& i) const { return registry_.GetText(s, i); }
engine::Button* GameplayUIManager::GetButton(const std::string& s, const std::string& i) const {
  return registry_.GetButton(s, i);
}
engine::Toggle* GameplayUIManager::GetToggle(const std::string& s, const std::string& i) const {
  return registry_.GetToggle(s, i);
}
engine::Image* GameplayUIManager::GetImage(const std::string& s, const std::string& i) const {
  return registry_.GetImage(s, i);
}
engine::Node* GameplayUIManager::GetObject(const std::string& s, const std::string& i) const {
  return registry_.GetGameObject(s, i);
}
const std::vector<engine::NamedChild>* GameplayUIManager::GetBadges(const std::string& s, const std::string& i) const {
  return registry_.GetNamedGroup(s, i);
}

// An item the scene does not have is skipped silently, so callers need no check of their own.
void GameplayUIManager::SetText(const std::string& screenName, const std::string& textName, const std::string& textToSet) {
  if (auto* t = GetText(screenName, textName)) t->text = textToSet;
}

// Needs a built registry, and for an online match the socket's start response already filled in,
// since the opponent's name and picture are read from it here.
void GameplayUIManager::Start() {
  WireButtons();
  SetMyInfo();
  // Set without notifying because WireButtons has just attached the handler: a plain set could run
  // it and write the saved setting back.
  if (auto* sound = GetToggle(GameplayScreen::Name, "sound")) sound->SetIsOnWithoutNotify(Settings::IsSoundActive());
  SetBoardTheme();
  if (auto* host = GetNode()) {
    // The chat is set up from the topmost node, not from this component's own, so it can find
    // items anywhere in the tree. A ChatHandler already on the host is reused.
    engine::Node* root = host;
    while (root->Parent()) root = root->Parent();
    auto* chat = host->GetComponent<ChatHandler>();
    if (!chat) chat = host->AddComponent<ChatHandler>(app);
    chat->Setup(*root);
  }
  // One opponent picture on screen: the computer's in practice, the player's online (the
  // other, empty, would show as a blank square).
  if (auto* ai = GetImage(GameplayScreen::Name, "aiImage")) ai->SetActive(Practice());
  if (auto* opponent = GetImage(GameplayScreen::Name, "opponentImage")) opponent->SetActive(!Practice());
  if (Practice()) {
    SetAiInfo();
  } else if (auto* socket = app.socket) {
    const auto& opponent = socket->gameStartResponse.opponentInfo;
    SetOpponentDetails(opponent.userName, opponent.profileImage, opponent.avatar, opponent.badge);
  }
  // No cards are dealt yet, so the opponent's hand starts hidden.
  SetOpponentCardsImage(0);
  // The stake sits beside the scores for the whole match: the player always sees what is in play.
  if (auto* stake = GetText(GameplayScreen::Name, "stake")) {
    stake->SetActive(StakeInPlay() > 0);
    stake->text = StakeInPlay() > 0 ? GameMessages::StakeLine(StakeInPlay()) : std::string();
  }
  // Emptied first, so that a scene without the panel or its holder leaves an empty handle, which
  // PopUpAnimation skips.
  resultDataHolder = engine::Handle<engine::Node>();
  if (auto* panel = ResultPanel())
    if (auto* holder = panel->FindByKey("resultDataHolder")) resultDataHolder = holder->GetHandle();
  if (auto* ads = app.ads) {
    // This callback is the way home when "continue" shows an ad instead of calling LeaveToMenu. It
    // captures the app and not the screen, and it leaves the sounds alone because "continue" stops
    // them before the ad.
    ads->LoadInterstitialAd([client = &app] {
      if (Practice()) Resume(*client);
      HelperUtil::screenToOpen = ScreenToOpen::home;
      HelperUtil::LoadScene(SceneName::UI);
    });
  }
}

// Handlers are removed before they are added, so a second run does not make one tap count twice.
// Keys are case-sensitive: "back" asks to leave the match, "Back" closes the rules panel.
void GameplayUIManager::WireButtons() {
  for (const char* key : {"settings", "close", "back", "continue", "emojiButton", "howToPlay", "Back"}) {
    if (auto* b = GetButton(GameplayScreen::Name, key)) {
      b->onClick.RemoveAll();
      std::string k = key;
      b->onClick.Add([this, k] { OnButton(k); });
    }
  }
  if (auto* sound = GetToggle(GameplayScreen::Name, "sound")) {
    sound->onValueChanged.RemoveAll();
    sound->onValueChanged.Add([client = &app](bool on) {
      Settings::SetIsSoundActive(on);
      if (auto* audio = client->audio) audio->OnSoundToggleChange(on);
    });
  }
}

// Static, taking the app, so that the answers to the quit question can call it without holding the
// screen.
void GameplayUIManager::StopMatchSounds(AppContext& app) {
  if (auto* audio = app.audio) {
    audio->StopMovementAudioSource(true);
    audio->StopCardDistributionSource(true);
  }
}

// Resumes a practice clock first, because the match may be paused when the player leaves. The
// screen to open is chosen before the load starts.
void GameplayUIManager::LeaveToMenu() {
  if (Practice()) Resume(app);
  StopMatchSounds(app);
  HelperUtil::screenToOpen = ScreenToOpen::home;
  HelperUtil::LoadScene(SceneName::UI);
}

// In practice, what opens a panel or question pauses the clock and what closes it resumes it:
// "settings" pairs with "close", "howToPlay" with "Back", and "back" with either answer. A new
// panel must keep such a pair, or the match stays paused.
void GameplayUIManager::OnButton(const std::string& key) {
  Click(app);
  if (key == "settings") {
    if (auto* panel = SettingsPanel()) panel->SetActive(true);
    if (Practice()) Pause(app);
  } else if (key == "close") {
    if (Practice()) Resume(app);
    if (auto* panel = SettingsPanel()) panel->SetActive(false);
  } else if (key == "back") {
    if (Practice()) Pause(app);
    MessageActionData actions(
        "yes", "no",
        [app = &app] {
          if (Practice()) {
            Resume(*app);
            StopMatchSounds(*app);
            HelperUtil::screenToOpen = ScreenToOpen::home;
            HelperUtil::LoadScene(SceneName::UI);
            return;
          }
          // Leaving gives the match up: it ends here, lost, and is kept like any other, its
          // deal's check to follow with the reveal the end brings.
          if (auto* gm = app->match.game; gm && gm->Model().Phase() != gameplay::MatchPhase::notDealt &&
                                          gm->Model().Phase() != gameplay::MatchPhase::over) {
            // The match is ended before it is recorded, so the history gets the loss, and the row
            // is written before ShowDealMark, whose check is stored with that row. A match not
            // dealt or already over skips this block and is not recorded again here.
            gm->Present(gm->MutableModel().End(gameplay::MatchResult::lost));
            gm->RecordMatch();
            if (app->match.screen) app->match.screen->ShowDealMark();
          }
          // Unlike the practice branch, this one loads no scene itself: it sends the exit, covers
          // the screen with the loading message and marks the game as ended.
          if (app->socket) app->socket->Emit(SocketSystem::SelfExit_SE);
          StopMatchSounds(*app);
          HelperUtil::ShowSecondaryLoading("loading");
          if (app->match.game) app->match.game->isGameEnd = true;
        },
        [app = &app] {
          if (Practice()) Resume(*app);
        });
    // Leaving a match for coins forfeits the stake: the question says so.
    if (StakeInPlay() > 0)
      HelperUtil::ShowSecondaryMessage(GameMessages::QuitStake(StakeInPlay()), {.actions = actions, .text = PopupText::asGiven});
    else
      HelperUtil::ShowSecondaryMessage(GameMessagesKey::QuitGame, {.actions = actions});
  } else if (key == "continue") {
    // Between two rounds the next match is on its way; after the player's last match
    // nothing is, and the way on is Home.
    if (GameInfo::gameType == GameType::tournament && GameInfo::gameMode == GameMode::multiplayer && !isTournamentEnd) {
      HelperUtil::ShowLoading();
      return;
    }
    // Disabled at the first tap, so a second one cannot show another ad or load the menu twice.
    if (auto* b = GetButton(GameplayScreen::Name, "continue")) b->interactable = false;
    auto* ads = app.ads;
    // Returns without LeaveToMenu, since the callback given to the ad in Start loads the menu
    // scene. With no ad ready the player goes there directly.
    if (ads && ads->IsInterstitialReady()) {
      StopMatchSounds(app);
      ads->isWatchingAd = true;
      ads->ShowInterstitial();
      return;
    }
    LeaveToMenu();
  } else if (key == "emojiButton") {
    if (app.match.chat) app.match.chat->OnEmojiButton();
  } else if (key == "howToPlay") {
    if (Practice()) Pause(app);
    // The page opens beside the window and never says when it has been read, so a practice
    // match waits behind the rules panel until the player comes back and taps its "Back".
    if (auto* panel = HowToPlay()) panel->SetActive(true);
    std::string url = HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetLinksURL() + "howToPlay" : "howToPlay";
    if (openWebPage) openWebPage(url, "How To Play", nullptr);
  } else if (key == "Back") {
    if (Practice()) Resume(app);
    if (auto* panel = HowToPlay()) panel->SetActive(false);
  }
}

// Shows the localized word and the number, such as "Deck: 12" where the text for the key is
// "Deck".
void GameplayUIManager::SetDeckCount(int count) {
  if (auto* t = GetText(GameplayScreen::Name, "deckCount")) t->text = L("deck") + ": " + std::to_string(count);
}

// The count is remembered even when the scene has no such image, so OpponentCardsShown still
// answers. Zero or less hides the picture.
void GameplayUIManager::SetOpponentCardsImage(int cardsCount) {
  opponentCardsShown_ = cardsCount;
  auto* image = GetImage(GameplayScreen::Name, "aiCards");
  if (!image) return;
  image->SetActive(true);
  if (cardsCount <= 0) {
    image->SetActive(false);
    return;
  }
  // The art has a picture for each count up to a full hand; more shows the full hand.
  const int full = HelperUtil::HasGameLibrary() ? std::max(1, HelperUtil::GameLibrary().cardsPerPlayer) : 5;
  // With a full hand of 5, a count of 7 shows 5 cards and so picks the sprite "5_Card"; a count of
  // 3 picks "3_Card".
  const int shown = std::min(cardsCount, full);
  // The art shows the built-in back; a bought deck's fan is laid out of that deck's own
  // back, the picture the deck on the table shows.
  engine::Sprite bought;
  // A bought deck whose picture has not reached the table's deck image leaves this null, and the
  // built-in art is used until a later call finds the sprite.
  if (Shop::CurrentDeck() != "default" && app.match.game)
    if (auto* deck = app.match.game->deckImage.Get()) bought = deck->sprite;
  engine::Node* fan = image->FindByName("BoughtBacks");
  if (!bought) {
    image->sprite = Sprite(std::to_string(shown) + "_Card");
    image->color.a = 1;
    if (fan) fan->SetActive(false);
    return;
  }
  image->sprite = nullptr;
  // The fan is a child of this image, so the image is made transparent rather than inactive, which
  // would take the fan with it.
  image->color.a = 0;
  if (!fan) fan = image->AddChild<engine::Node>("BoughtBacks");
  fan->SetActive(true);
  const float h = image->size.y, w = h / 1.45f;
  // Spaces the backs so that a full hand just fills the image. For an image 200 wide and 87 high,
  // w is 60, and with a full hand of 5 the step is (200 - 60) / 4 = 35. A full hand of one would
  // divide by zero, hence the test.
  const float step = full > 1 ? (image->size.x - w) / static_cast<float>(full - 1) : 0;
  // Centre of the first back, chosen so that the shown ones are centred as a group. With w 60 and
  // step 35, three cards start at -(60 + 70) / 2 + 30 = -35 and lie at -35, 0 and 35.
  const float left = -(w + step * static_cast<float>(shown - 1)) / 2 + w / 2;
  // Runs over the full hand and not just the shown cards, so backs left from a larger count are
  // hidden. Nodes are created once and then found by name.
  for (int i = 0; i < full; ++i) {
    const std::string name = "Back" + std::to_string(i + 1);
    auto* back = dynamic_cast<engine::Image*>(fan->FindByName(name));
    if (!back) back = fan->AddChild<engine::Image>(name);
    back->SetActive(i < shown);
    back->sprite = bought;
    back->preserveAspect = true;
    back->size = {w, h};
    back->localPosition = {left + step * static_cast<float>(i), 0};
  }
}

// Plays two things at once: a task that flips through the chip frames, and a pulse that swaps in
// the new total at its peak. The order of the group's children matters: frames first, then the
// resting chip, and the score text last.
void GameplayUIManager::ChipAnimation(engine::Node* group, bool mine) {
  if (!group) return;
  auto& eng = engine::Engine::Get();
  const std::size_t n = group->ChildCount();
  // In a group of 8, children 0 to 5 are frames, 6 is the resting chip and 7 the text. With fewer
  // than two children there is no resting chip.
  engine::Node* resting = n >= 2 ? group->Child(n - 2) : nullptr;
  // Frames: every child but the resting chip and the score text.
  auto frames = [](engine::Handle<engine::Node> g, engine::Handle<engine::Node> rest) -> engine::Task {
    if (auto* r = rest.Get()) r->SetActive(false);
    for (std::size_t i = 0;; ++i) {
      // The group is looked up afresh on each pass, because it may have been destroyed during the
      // wait. The child count is tested before 2 is subtracted, as the unsigned result would
      // otherwise wrap to a huge number.
      auto* node = g.Get();
      if (!node || node->ChildCount() < 2 || i >= node->ChildCount() - 2) break;
      engine::Handle<engine::Node> frame = node->Child(i)->GetHandle();
      frame->SetActive(true);
      co_await engine::WaitSeconds(kChipFrameSeconds);
      if (auto* f = frame.Get()) f->SetActive(false);
    }
    // Brought back after the last frame, so the group does not end up without a chip.
    if (auto* r = rest.Get()) r->SetActive(true);
  };
  // The handles go in as arguments, not captures: a coroutine keeps copies of its parameters,
  // while the lambda object itself is gone once ChipAnimation returns.
  eng.Tasks().Start(group, frames(group->GetHandle(), resting ? resting->GetHandle() : engine::Handle<engine::Node>()));
  // The text is read when the pulse peaks, so quick successive wins show the latest total.
  eng.Tweens().Play(engine::Sequence()
                        .Scale(group, {1.5f, 1.5f}, 0.5)
                        .Then([this, mine, g = group->GetHandle()] {
                          auto* node = g.Get();
                          if (!node || node->ChildCount() == 0) return;
                          if (auto* text = dynamic_cast<engine::Text*>(node->Child(node->ChildCount() - 1)))
                            text->text = std::to_string(mine ? myPoints : opponentPoints);
                        })
                        .Scale(group, {1, 1}, 0.5));
}

// The winner takes the points of both cards: with 4 from one and 11 from the other, the winner's
// total rises by 15. With no winner nothing changes.
void GameplayUIManager::AddPoints(TurnHandler winner, int myCardPoints, int opponentCardPoints) {
  if (winner == TurnHandler::none) return;
  const bool mine = winner == TurnHandler::myTurn;
  (mine ? myPoints : opponentPoints) += myCardPoints + opponentCardPoints;
  if (auto* table = app.match.table) table->TrickGain(winner, myCardPoints + opponentCardPoints);
  ChipAnimation(mine ? myChip() : opponenetChip(), mine);
}

// Here points is the new total, not an addition. Going from 20 to 31 reports a gain of 11 to the
// table; a total lower than the shown one reports 0 but is still taken over.
void GameplayUIManager::SetPoints(TurnHandler winner, int points) {
  if (winner == TurnHandler::none) return;
  const bool mine = winner == TurnHandler::myTurn;
  int& shown = mine ? myPoints : opponentPoints;
  // Wide: the server's totals may be anywhere in int, and their difference beyond it.
  const long long gain = std::clamp(static_cast<long long>(points) - shown, 0LL, static_cast<long long>(INT_MAX));
  if (auto* table = app.match.table) table->TrickGain(winner, static_cast<int>(gain));
  // Set only after the gain is worked out, since shown refers to the member itself and the old
  // total is lost here.
  shown = points;
  ChipAnimation(mine ? myChip() : opponenetChip(), mine);
}

// Sets both totals at once and writes them straight into the texts, with no chip animation and no
// gain shown on the table.
void GameplayUIManager::SetPoints(int myPointsToSet, int opponentPointsToSet) {
  myPoints = myPointsToSet;
  opponentPoints = opponentPointsToSet;
  for (auto [group, value] : {std::pair{myChip(), myPoints}, std::pair{opponenetChip(), opponentPoints}}) {
    if (!group || group->ChildCount() == 0) continue;
    if (auto* text = dynamic_cast<engine::Text*>(group->Child(group->ChildCount() - 1))) text->text = std::to_string(value);
  }
}

// winnerId counts only online, where an empty one means a draw; practice ignores it and asks the
// match model. Expects the shown totals to be final, because they are copied into the popup.
void GameplayUIManager::SetResultPopUp(const std::string& winnerId, bool tournamentEnd) {
  if (auto* audio = app.audio) audio->SetEffectsAudioSource(AudioClipName::GameOver, false);
  std::string message, picture;
  if (Practice()) {
    // The match decides; without one (a screen on its own) the shown totals do.
    auto result = app.match.game ? app.match.game->Model().Result() : gameplay::MatchResult::none;
    // Also reached when a model exists but has no result yet, so the popup still has a winner or a
    // draw to show.
    if (result == gameplay::MatchResult::none) result = gameplay::ResultOf(myPoints, opponentPoints);
    if (result == gameplay::MatchResult::won) {
      message = GameMessagesKey::WonMessage, picture = "winner";
    } else if (result == gameplay::MatchResult::lost) {
      message = GameMessagesKey::LoseMessage, picture = "loser";
    } else {
      message = GameMessagesKey::DrawMessage, picture = "draw";
    }
  } else {
    if (winnerId.empty()) {
      message = GameMessagesKey::DrawMessage, picture = "draw";
    } else if (winnerId == PlayerState::Id) {
      message = GameMessagesKey::WonMessage, picture = "winner";
    } else {
      message = GameMessagesKey::LoseMessage, picture = "loser";
    }
    if (GameInfo::gameType == GameType::tournament) {
      if (auto* b = GetButton(GameplayScreen::Name, "continue")) b->SetActive(tournamentEnd);
      if (auto* area = GetObject(GameplayScreen::Name, "startMatch")) area->SetActive(!tournamentEnd);
      // Read later by the "continue" button: until it is true, a tap there in an online tournament
      // only shows the loading screen.
      isTournamentEnd = tournamentEnd;
    }
  }
  SetText(GameplayScreen::Name, "resultText", L(message));
  if (auto* coins = GetText(GameplayScreen::Name, "resultCoins")) {
    const int stake = Practice() ? 0 : StakeInPlay();
    // The outcome follows the message already chosen, so the coins line and the headline cannot
    // disagree. Anything but a win or a loss returns the stake.
    const CoinOutcome outcome = message == GameMessagesKey::WonMessage    ? CoinOutcome::won
                                : message == GameMessagesKey::LoseMessage ? CoinOutcome::lost
                                                                          : CoinOutcome::returned;
    coins->SetActive(stake > 0);
    coins->text = stake > 0 ? GameMessages::ResultCoins(outcome, stake) : std::string();
  }
  // Comes after the coins line because the stake shown there is read from the wallet, and this
  // call tells the wallet that the match is over.
  if (StakeInPlay() > 0) app.wallet.CoinsMatchEnded(engine::Engine::Get().GetClock().UtcSeconds());
  if (auto* image = GetImage(GameplayScreen::Name, "resultImage")) image->sprite = Sprite(picture);
  SetText(GameplayScreen::Name, "myPoints", std::to_string(myPoints));
  if (auto* table = app.match.table) table->FillResult(myPoints, opponentPoints);
  ShowDealMark();
  PopUpAnimation();
}

namespace {
// The check and the seeds go with the match's history row, and with them the faces of the
// opponent's hand that a verified deal shows. The match screen may be gone by then: the
// player can leave the result before the reveal comes, and the row must still get it.
void KeepDealCheck() {
  // Does nothing until the deal's record is both active and ended, so a call made too early writes
  // no half-finished check.
  auto& record = online::fairdeal::Current();
  if (!record.Active() || !record.Ended()) return;
  const auto& opponent = record.Opponent();
  gameplay::MatchHistory(engine::Engine::Get().Prefs()).KeepDealCheck(record.MatchId(), record.Summary(), opponent.dealt, opponent.drawn);
}
}  // namespace

// May run several times for one match: at the result, when the verdict comes, and when the wait
// runs out. A practice match, or a record that belongs to another match, gets an empty mark.
void GameplayUIManager::ShowDealMark() {
  namespace fd = online::fairdeal;
  auto& record = fd::Current();
  const bool ours = !Practice() && record.Active() && record.MatchId() == GameInfo::matchID;
  std::string text;
  // Saved as soon as the record has ended, whether the deal was verified or not, so the history
  // row also keeps a failed check.
  if (ours && record.Ended()) KeepDealCheck();
  if (ours && record.Result().mark == fd::Mark::verified) {
    text = L("dealVerified");
  } else if (ours && record.Result().mark == fd::Mark::failed) {
    text = L("dealNotVerified") + ": " + L(fd::ReasonKey(record.Result().reason));
  } else if (ours) {
    // The seeds come with the end; a server that keeps them fails the check. Neither wait
    // is the screen's: both outlive it.
    fd::onVerdict = [screen = GetNode()->GetHandle(), self = this] {
      // The node's handle tells whether the screen still exists; self is used only if it does.
      // Otherwise the check goes to the history without a mark on screen.
      if (screen.Get())
        self->ShowDealMark();
      else
        KeepDealCheck();
    };
    HelperUtil::CallAfterDelay(
        [matchId = record.MatchId(), screen = GetNode()->GetHandle(), self = this] {
          // The delay cannot be called back, so it checks on waking whether it still matters: if
          // another match has taken over the record, or the seeds came after 3 seconds, it does
          // nothing at 10.
          if (fd::Current().MatchId() != matchId || fd::Current().Ended()) return;
          fd::Current().NoReveal();
          if (screen.Get())
            self->ShowDealMark();
          else
            KeepDealCheck();
        },
        kRevealWaitSeconds);
  }
  // Written in every case, so while the verdict is awaited the line is blank and shows no text
  // from an earlier call.
  SetText(GameplayScreen::Name, "dealMark", text);
}

// The result grows from half size to full in half a second. Without the holder the panel simply
// appears.
void GameplayUIManager::PopUpAnimation() {
  if (auto* panel = ResultPanel()) panel->SetActive(true);
  if (auto* holder = resultDataHolder.Get()) {
    holder->localScale = {0.5f, 0.5f};
    engine::Engine::Get().Tweens().Play(engine::Sequence().Scale(holder, {1, 1}, 0.5));
  }
}

// A profile picture wins over an avatar, and with neither the default picture is used, without
// keeping its aspect. A remote picture is only asked for here, so the image keeps its present
// sprite until the new one is set.
void GameplayUIManager::SetPicture(engine::Image* image, const std::string& profile, const std::string& avatar) {
  if (!image) return;
  if (profile.empty()) {
    if (!HelperUtil::HasGameLibrary()) return;
    auto& lib = HelperUtil::GameLibrary();
    image->sprite = lib.GetAvatar(avatar.empty() ? "defaultPicture" : avatar);
    image->preserveAspect = !avatar.empty();
    return;
  }
  if (GameManager::remotePicture && HelperUtil::HasGameLibrary()) {
    // A profile that contains "https" is used as it is; anything else is taken as a path, so
    // "pics/a.png" is appended to the REST address.
    const std::string url =
        profile.find("https") != std::string::npos ? profile : HelperUtil::GameLibrary().GetRestAPIURL() + profile;
    GameManager::remotePicture(url, image->GetHandle<engine::Image>());
  }
}

void GameplayUIManager::SetMyInfo() {
  // A player without a name (a fresh guest, a practice start) is "You", never a blank.
  SetText(GameplayScreen::Name, "gamePlayUserName", PlayerState::userName.empty() ? L("you") : PlayerState::userName);
  UpdateBadge(GameplayScreen::Name, "myBadges", GameInfo::myBadge);
  SetPicture(GetImage(GameplayScreen::Name, "userImage"), PlayerState::profilePicture, PlayerState::avatarId);
}

void GameplayUIManager::SetAiInfo() {
  if (auto* image = GetImage(GameplayScreen::Name, "aiImage"); image && HelperUtil::HasGameLibrary())
    image->sprite = HelperUtil::GameLibrary().GetAvatar("avatar5");
  SetText(GameplayScreen::Name, "opponentUsername", L("computer"));
  UpdateBadge(GameplayScreen::Name, "opponentBadges", "");
}

// The badge shown comes from GameInfo::opponentBadge and not from the last argument, so GameInfo
// has to be filled before this call.
void GameplayUIManager::SetOpponentDetails(const std::string& userName, const std::string& profile,
                                           const std::string& avatar, const std::string& /*badge*/) {
  SetText(GameplayScreen::Name, "opponentUsername", HelperExtension::DisplayName(userName));
  UpdateBadge(GameplayScreen::Name, "opponentBadges", GameInfo::opponentBadge);
  SetPicture(GetImage(GameplayScreen::Name, "opponentImage"), profile, avatar);
}

// The default theme is a sprite of the library; any other key is a path appended to the REST
// address and fetched. With no picture loader set, the board keeps the sprite it has.
void GameplayUIManager::SetBoardTheme() {
  auto* board = GetImage(GameplayScreen::Name, "board");
  if (!board || !HelperUtil::HasGameLibrary()) return;
  const std::string key = Shop::CurrentTheme();
  if (key == "default")
    board->sprite = HelperUtil::GameLibrary().GetTheme(key);
  else if (GameManager::remotePicture)
    GameManager::remotePicture(HelperUtil::GameLibrary().GetRestAPIURL() + key, board->GetHandle<engine::Image>());
}

void GameplayUIManager::UpdateBadge(const std::string& screenName, const std::string& keyName, const std::string& badgeName) {
  ShowBadge(registry_, screenName, keyName, badgeName);
}

void GameplayUIManager::OnNotificationRecieved(const std::string& notification) {
  DebugMessage::Log("Notiication Recieved::: " + notification);
  if (GameInfo::gameMode == GameMode::multiplayer) return;
  // Parsed with exceptions off: malformed text gives a discarded value, which is not an object and
  // so ends at the next test.
  auto payload = nlohmann::json::parse(notification, nullptr, false);
  if (!payload.is_object()) return;
  // Only a real boolean true is held back. {"admin": true, "message": "Hi"} shows nothing, while
  // {"message": "Hi"}, or an admin field holding the string "true", brings up the toast.
  if (auto admin = payload.find("admin"); admin != payload.end() && admin->is_boolean() && admin->get<bool>()) return;
  auto message = payload.find("message");
  if (message == payload.end() || !message->is_string()) return;
  ToastManager::Show(app, message->get<std::string>(), 3);
}
