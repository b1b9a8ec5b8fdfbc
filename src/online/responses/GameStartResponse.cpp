#include "online/responses/GameStartResponse.h"

#include "online/responses/JsonRead.h"

namespace halvorn::socket::responses {

GameStartResponse GameStartResponse::FromJson(const nlohmann::json& body) {
  GameStartResponse out;
  out.ReadOver(body);
  return out;
}

GameStartResponse GameStartResponse::FromText(std::string_view text) { return FromJson(json_read::ParseBody(text)); }

void GameStartResponse::ReadOver(const nlohmann::json& body) {
  json_read::Read(body, "matchId", matchId);
  json_read::Read(body, "deck", deck);
  json_read::Read(body, "turn", turn);
  json_read::Read(body, "bidRound", bidRound);
  json_read::Read(body, "cards", cards);
  json_read::Read(body, "opponentCards", opponentCards);
  // A nested record missing from a fresh body reads as defaults; over the kept record it
  // keeps the previous match's opponent.
  if (json_read::Find(body, "opponentInfo")) json_read::Read(body, "opponentInfo", opponentInfo);
}

void GameStartResponse::ReadOver(std::string_view text) { ReadOver(json_read::ParseBody(text)); }

}  // namespace halvorn::socket::responses
