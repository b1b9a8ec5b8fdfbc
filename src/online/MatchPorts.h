#pragma once
// What the socket handlers call in the layers above them: the match scene's engine (the
// mirror, installed by gameplay) and the menu's matchmaking screens (installed by the
// menus). Either may be missing (tests, another scene): the handler then does only its
// own part.
#include <string>

#include "online/responses/match.h"
#include "online/responses/matchmaking.h"

namespace online {

namespace rec = halvorn::socket::responses;

class MatchMirror {
 public:
  virtual ~MatchMirror() = default;
  // False while no match scene is up.
  virtual bool Ready() const = 0;
  virtual bool IsGameEnd() const = 0;
  virtual void BidCardTurn(const std::string& turn, float seconds) = 0;
  virtual void BidQuestion(bool bidRound, const std::string& turn, float seconds) = 0;
  virtual void BidResult(const rec::UpdatedMatchDetails& body) = 0;
  virtual void Turn(const std::string& turn, float seconds) = 0;
  virtual void PlayedCard(const rec::PlayCardResponse& body) = 0;
  virtual void TrickResult(const rec::RoundEndResponse& body) = 0;
  virtual void Draw(const rec::DeckCardResponse& body) = 0;
  // Opens the result once; false when it was already shown.
  virtual bool GameWin(const rec::GameWinResponse& body) = 0;
  virtual void Chat(const std::string& imageUrl) = 0;
  virtual void Restore(const rec::SelfMatchDetailsResponse& body) = 0;
  // The whole state is wanted (a record the mirror could not place).
  virtual void RequestState(const std::string& why) = 0;
  // The app went to the background (true) or came back.
  virtual void ApplicationPause(bool paused) = 0;
};

class MatchmakingScreens {
 public:
  virtual ~MatchmakingScreens() = default;
  virtual bool Ready() const = 0;
  virtual void StopWaitingTimer() = 0;
  // Queued for a random opponent: MatchMaking with its countdown.
  virtual void ShowQueued() = 0;
  // findMatchStatus true: both players on MatchMaking.
  virtual void ShowOpponent(const rec::FindMatchStatusResponse& body) = 0;
  // Matchmaking is over: the server's message (when any) and Home.
  virtual void ShowHome(const std::string& message) = 0;
  // A friend's challenge was accepted: MatchMaking waiting for the friend.
  virtual void ShowWaitingForFriend() = 0;
  // A friend's challenge came while the player is in the menus and not matching: the
  // player is asked, and the menus send the answer.
  virtual void OfferGameRequest(const rec::GameRequestResponse& body) = 0;
  // The balance itself goes to the wallet.
  virtual void SetBadge(const std::string& badge) = 0;
  virtual void ApplyLanguage(const std::string& language) = 0;
  virtual std::string CurrentScreen() const = 0;
};

}  // namespace online
