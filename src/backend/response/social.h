#pragma once
// Answers of the social endpoints: leaderboard, friends, blocking and game requests.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"

namespace halvorn::api::response {

struct LeaderBoardUser {
  std::string _id;  // user id
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  bool isBlock = false;  // the player has blocked this user
  bool isFriends = false;
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(LeaderBoardUser, (), (_id, userName, profileImage, avatar, wins, isBlock, isFriends, badge))

struct LeaderBoardResponse : BaseResponse {
  std::vector<LeaderBoardUser> data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(LeaderBoardResponse, (BaseResponse), (data))

struct AddFriendResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(AddFriendResponse, (BaseResponse), (data))

struct User {
  std::string _id;  // user id
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(User, (), (_id, userName, profileImage, avatar, wins, badge))

struct FriendsListResponse : BaseResponse {
  std::vector<User> data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(FriendsListResponse, (BaseResponse), (data))

struct BlockedUsersResponse : BaseResponse {
  std::vector<User> data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(BlockedUsersResponse, (BaseResponse), (data))

struct BlockUnBlockResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(BlockUnBlockResponse, (BaseResponse), (data))

struct SendRequestResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(SendRequestResponse, (BaseResponse), (data))

struct GameRequestUser {
  std::string _id;     // the request's room id
  std::string userId;  // the sender
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  int coins = 0;  // the stake
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(GameRequestUser, (), (_id, userId, userName, profileImage, avatar, wins, coins, badge))

struct GameRequestsResponse : BaseResponse {
  std::vector<GameRequestUser> data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(GameRequestsResponse, (BaseResponse), (data))

}  // namespace halvorn::api::response

// ---- what the social endpoints send. The names differ on purpose: block and unblock send
// "user", add friend and a game request "userId"; the leaderboard and friends "search",
// the request list "searchKey".
namespace halvorn::api::request {

struct LeaderBoardRequest {
  std::string status;  // "all", "daily", "weekly", "monthly" or "yearly"
  std::string search;
};
BOOST_DESCRIBE_STRUCT(LeaderBoardRequest, (), (status, search))

struct FriendRequest {  // add friend
  std::string userId;
};
BOOST_DESCRIBE_STRUCT(FriendRequest, (), (userId))

struct BlockRequest {  // block and unblock
  std::string user;
};
BOOST_DESCRIBE_STRUCT(BlockRequest, (), (user))

struct FriendsListRequest {
  std::string search;
};
BOOST_DESCRIBE_STRUCT(FriendsListRequest, (), (search))

struct SendGameRequest {
  std::string userId;
  int coins = 0;  // the stake, in decimal
};
BOOST_DESCRIBE_STRUCT(SendGameRequest, (), (userId, coins))

struct GameRequestsRequest {
  std::string searchKey;
};
BOOST_DESCRIBE_STRUCT(GameRequestsRequest, (), (searchKey))

}  // namespace halvorn::api::request
