// Handlers of match, matchmaking and tournament events. The dispatcher has already logged
// each body; the handlers that the online match needs are filled in here as they are built.
#include "online/SocketController.h"

void SocketController::OnFindMatchSuccess(const std::string&) {}
void SocketController::OnGameRequest(const std::string&) {}
void SocketController::OnFindMatchStatus(const std::string&) {}
void SocketController::OnGameStart(const std::string&) {}
void SocketController::OnPlayBidCard(const std::string&) {}
void SocketController::OnPlayBidTurn(const std::string&) {}
void SocketController::OnUpdatedMatchDetails(const std::string&) {}
void SocketController::OnPlayCard(const std::string&) {}
void SocketController::OnGameTurn(const std::string&) {}
void SocketController::OnRoundWinner(const std::string&) {}
void SocketController::OnDeckCard(const std::string&) {}
void SocketController::OnSelfExit(const std::string&) {}
void SocketController::OnGameWin(const std::string&) {}
void SocketController::OnChatMessage(const std::string&) {}
void SocketController::OnCoinsUpdated(const std::string&) {}
void SocketController::OnSelfMatchDetails(const std::string&) {}
void SocketController::OnLanguageChange(const std::string&) {}
void SocketController::OnUsersRegistered(const std::string&) {}
void SocketController::OnTournamentStart(const std::string&) {}
void SocketController::OnScreenRefresh(const std::string&) {}
void SocketController::OnTournamentFixture(const std::string&) {}
void SocketController::OnTournamentResult(const std::string&) {}
void SocketController::OnLastGameStatus(const std::string&) {}
void SocketController::OnRejoinGame(const std::string&) {}
