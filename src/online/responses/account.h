#pragma once
// The channel's bodies about the player rather than a match: the server's error (status
// 401 ends the session), coin updates and the language. Fields are named as their JSON
// keys and described once (engine/json/Record.h).
#include <string>
#include <string_view>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

#include "configuration/Enums.h"

namespace halvorn::socket::responses {

struct ErrorResponse {  // "error" from the server
  std::string message;  // composed by the server, shown unchanged
  int status = 0;       // 401: the session's token is no longer accepted
  std::string requestId;  // the refused request's id, when the refusal answers one
  static ErrorResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(ErrorResponse, (), (message, status, requestId))

struct CoinsUpdateResponse {  // "coinsUpdate"
  int coins = 0;
  std::string badge;
  static CoinsUpdateResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(CoinsUpdateResponse, (), (coins, badge))

struct LanguageResponse {  // "setLanguageSuccess"
  std::string language;
  static LanguageResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(LanguageResponse, (), (language))

// ---- sent

struct SetLanguageRequest {  // "setLanguage": exactly "en" or "sw"
  std::string language;
  static SetLanguageRequest For(GameLanguage language);
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(SetLanguageRequest, (), (language))

}  // namespace halvorn::socket::responses
