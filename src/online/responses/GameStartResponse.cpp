#include "online/responses/GameStartResponse.h"

#include "online/responses/JsonRead.h"

namespace halvorn::socket::responses {

GameStartResponse GameStartResponse::FromJson(const nlohmann::json& body) {
  GameStartResponse out;
  json_read::Read(body, "matchId", out.matchId);
  json_read::Read(body, "deck", out.deck);
  json_read::Read(body, "turn", out.turn);
  json_read::Read(body, "bidRound", out.bidRound);
  json_read::Read(body, "cards", out.cards);
  json_read::Read(body, "opponentCards", out.opponentCards);
  json_read::Read(body, "opponentInfo", out.opponentInfo);
  return out;
}

GameStartResponse GameStartResponse::FromText(std::string_view text) { return FromJson(json_read::ParseBody(text)); }

void GameStartResponse::ReadOver(const nlohmann::json& body) { *this = FromJson(body); }

void GameStartResponse::ReadOver(std::string_view text) { *this = FromText(text); }

}  // namespace halvorn::socket::responses
