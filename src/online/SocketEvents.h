#pragma once
// The table of received events: constant, wire name, slot, handler, log label. Keep the
// order: the dispatchers are registered with the socket client in this order.
//   X(Constant, "wire name", slot, Handler, "log label")
#define TQ_SOCKET_RECEIVED_EVENTS(X)                                                              \
  X(Error_RE, "error", onError, OnError, "Socket Error::: ")                                      \
  X(FindMatchSuccess_RE, "findMatchSuccess", onFindMatchSuccess, OnFindMatchSuccess,              \
    "Find Match Success::: ")                                                                     \
  X(GameRequest_RE, "gameRequest", onGameRequest, OnGameRequest, "Game Request Success::: ")      \
  X(FindMatchStatus_RE, "findMatchStatus", onFindMatchStatus, OnFindMatchStatus,                  \
    "Find Match status::: ")                                                                      \
  X(GameStart_RE, "gameStart", onGameStart, OnGameStart, "Game Start::: ")                        \
  X(PlayBidCard_RE, "playBidCard", onPlayBidCard, OnPlayBidCard, "Play Bid Card::: ")             \
  X(PlayBidTurn_RE, "playBidTurn", onPlayBidTurn, OnPlayBidTurn, "Play Bid Turn::: ")             \
  X(UpdatedMatchDetails_RE, "updatedMatchDetails", onUpdatedMatchDetails, OnUpdatedMatchDetails,  \
    "Updated Match Details::: ")                                                                  \
  X(PlayCard_RE, "playCard", onPlayCard, OnPlayCard, "Play Card::: ")                             \
  X(GameTurn_RE, "gameTurn", onGameTurn, OnGameTurn, "Game Turn::: ")                             \
  X(RoundWinner_RE, "roundWinner", onRoundWinner, OnRoundWinner, "Round Winner::: ")              \
  X(DeckCard_RE, "deckCard", onDeckCard, OnDeckCard, "Deck Card::: ")                             \
  X(SelfExitSuccess_RE, "selfExitSuccess", onSelfExit, OnSelfExit, "Self Exit Success::: ")       \
  X(GameWin_RE, "gameWin", onGameWin, OnGameWin, "Game Win::: ")                                  \
  X(ChatMessage_RE, "chatMessage", onChatMessage, OnChatMessage, "Chat Message::: ")              \
  X(CoinsUpdate_RE, "coinsUpdate", onCoinsUpdated, OnCoinsUpdated, "Coins Updated::: ")           \
  X(SelfMatchDetails_RE, "selfMatchDetails", onSelfMatchDetails, OnSelfMatchDetails,              \
    "Self Match Details::: ")                                                                     \
  X(SetLanguageSuccess_RE, "setLanguageSuccess", onLanguageChange, OnLanguageChange,              \
    "Language Change Response::: ")                                                               \
  X(RegisteredUsers_RE, "registeredUsers", onUsersRegistered, OnUsersRegistered,                  \
    "Users Registered Response::: ")                                                              \
  X(TournamentStart_RE, "tournamentStart", onTournamentStart, OnTournamentStart,                  \
    "Show Join Button Response::: ")                                                              \
  X(ScreenRefresh_RE, "screenRefresh", onScreenRefresh, OnScreenRefresh, "Screen Refresh Response::: ") \
  X(TournamentFixtureScreen_RE, "fixtureScreen", onTournamentFixture, OnTournamentFixture,        \
    "Tournament Fixture Response::: ")                                                            \
  X(TournamentResult_RE, "tournamentResult", onTournamentResult, OnTournamentResult,              \
    "Tournament Result Response::: ")                                                             \
  X(LastGameStatus_RE, "lastGameStatus", onLastGameStatus, OnLastGameStatus,                      \
    "Last Game Status Response::: ")                                                              \
  X(RejoinGame_RE, "rejoin", onRejoinGame, OnRejoinGame, "Rejoin Game Response::: ")           \
  X(MatchReveal_RE, "matchReveal", onMatchReveal, OnMatchReveal, "Match Reveal::: ")
