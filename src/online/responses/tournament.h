#pragma once
// The bodies of tournament progress (the fixture record is also the REST fixture
// answer), and the tournament's matchmaking request. Fields are named as their JSON keys
// and described once (engine/json/Record.h).
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct RegisteredUsersResponse {  // "registeredUsers"
  std::string tournament;
  int playersCount = 0;
  static RegisteredUsersResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(RegisteredUsersResponse, (), (tournament, playersCount))

struct TournamentStartResponse {  // "tournamentStart"
  std::vector<std::string> tournamentIds;
  static TournamentStartResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(TournamentStartResponse, (), (tournamentIds))

struct Status {
  std::string message;
  std::string icon;
  static Status FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(Status, (), (message, icon))

struct Fixture {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int rank = 0;
  int totalWins = 0;
  std::string badge;
  Status status;
  static Fixture FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(Fixture, (), (_id, userName, profileImage, avatar, rank, totalWins, badge, status))

struct Tournament {
  std::string _id;
  std::string name;
  int totalPlayers = 0;
  int winningAmount = 0;
  int joinedPlayers = 0;
  static Tournament FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(Tournament, (), (_id, name, totalPlayers, winningAmount, joinedPlayers))

// "fixtureScreen", and the answer of the REST fixture request (success and message are
// read on that path only).
struct TournamentFixtureResponse {
  bool success = false;
  std::string message;
  std::vector<Fixture> fixture;
  Tournament tournament;
  std::string winner;
  static TournamentFixtureResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(TournamentFixtureResponse, (), (success, message, fixture, tournament, winner))

struct TournamentLoseResponse {  // "tournamentResult"
  std::string message;
  bool isWinner = false;
  float winCoins = 0.0f;
  static TournamentLoseResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(TournamentLoseResponse, (), (message, isWinner, winCoins))

// ---- sent

struct TournamentMatchRequest {  // "randomMatch" within a tournament (its id)
  std::string tournament;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(TournamentMatchRequest, (), (tournament))

}  // namespace halvorn::socket::responses
