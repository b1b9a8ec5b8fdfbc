#pragma once
// Answers of the tournament endpoints: the list, registration and the spectator view. The
// fixture answer is the socket channel's record of the same content.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"
#include "online/responses/tournament.h"

namespace halvorn::api::response {

struct TournamentDetails {
  std::string _id;
  std::string name;
  std::string dateTime;    // start date and time
  int totalPlayers = 0;    // places
  int winningAmount = 0;   // not read here
  int winnerAmount = 0;    // winner's prize
  int runnerAmount = 0;    // runner-up's prize
  bool isBlock = false;    // not read
  bool isSelfRegistered = false;
  int players = 0;        // registered so far
  int registerCoins = 0;  // entry fee
  bool canJoin = false;
  bool canSpectate = false;
};
BOOST_DESCRIBE_STRUCT(TournamentDetails, (),
                      (_id, name, dateTime, totalPlayers, winningAmount, winnerAmount, runnerAmount, isBlock,
                       isSelfRegistered, players, registerCoins, canJoin, canSpectate))

struct TournamentData {
  std::vector<TournamentDetails> tournamentList;
};
BOOST_DESCRIBE_STRUCT(TournamentData, (), (tournamentList))

struct TournamentResponse : BaseResponse {
  TournamentData data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(TournamentResponse, (BaseResponse), (data))

struct TournamentCoinsUpdate {
  int coins = 0;  // balance after the change
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(TournamentCoinsUpdate, (), (coins, badge))

struct TournamentRegisterResponse : BaseResponse {
  TournamentCoinsUpdate data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(TournamentRegisterResponse, (BaseResponse), (data))

struct PlayerStatus {
  std::string message;  // status text shown
  std::string icon;     // picture id of the game library
};
BOOST_DESCRIBE_STRUCT(PlayerStatus, (), (message, icon))

struct TournamentPlayers {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string socketId;
  std::string avatar;
  std::string language;
  int totalWins = 0;
  PlayerStatus status;
  int statusCode = 0;
  std::string badge;
  int rank = 0;
};
BOOST_DESCRIBE_STRUCT(TournamentPlayers, (),
                      (_id, userName, profileImage, socketId, avatar, language, totalWins, status, statusCode, badge,
                       rank))

struct SpectateTournamentData {
  std::string tournamentId;
  std::string name;
  bool isEnd = false;
  int totalPlayers = 0;
  int joinedPlayers = 0;
  int winningAmount = 0;  // prize shown
  std::vector<TournamentPlayers> fixture;
};
BOOST_DESCRIBE_STRUCT(SpectateTournamentData, (),
                      (tournamentId, name, isEnd, totalPlayers, joinedPlayers, winningAmount, fixture))

struct TournamentSpectateResponse : BaseResponse {
  SpectateTournamentData data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(TournamentSpectateResponse, (BaseResponse), (data))

using TournamentFixtureResponse = halvorn::socket::responses::TournamentFixtureResponse;

}  // namespace halvorn::api::response

// ---- what the tournament endpoints send: registration and the spectator view name the
// tournament "tournamentId", the fixture "tournament".
namespace halvorn::api::request {

struct TournamentRequest {  // registration, spectator view
  std::string tournamentId;
};
BOOST_DESCRIBE_STRUCT(TournamentRequest, (), (tournamentId))

struct FixtureRequest {
  std::string tournament;
};
BOOST_DESCRIBE_STRUCT(FixtureRequest, (), (tournament))

}  // namespace halvorn::api::request
