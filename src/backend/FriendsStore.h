#pragma once
// The signed-in player's friends, the game requests waiting for the player's answer and
// the players the player has blocked, as the backend last listed them. Each list answer is
// read into a record of its own and reported here with the search it answered; what the
// backend confirms afterwards (a block, an unblock, a friend added) and a request the
// player has turned down change the lists at once, so every screen that shows them agrees
// without asking again. The screens draw from here and follow onChange, never a kept
// answer. Emptied when the session ends.
#include <string>
#include <vector>

#include "backend/response/social.h"
#include "engine/Event.h"

template <class Row>
struct FriendsList {
  // False until a list arrives (and again after Clear).
  bool known = false;
  // The search the backend answered; empty for the whole list.
  std::string search;
  std::vector<Row> rows;
};

// What changed, for a screen that shows more than the lists themselves (the leaderboard's
// marks on a player) or that keeps its place in a list that only lost a row.
struct FriendsChange {
  enum class Kind {
    FriendsListed,
    RequestsListed,
    BlockedListed,
    Blocked,          // id: the player
    Unblocked,        // id: the player
    Befriended,       // id: the player
    RequestAnswered,  // id: the request's room
    Cleared,
  };
  Kind kind;
  std::string id;
};

class FriendsStore {
 public:
  using User = halvorn::api::response::User;
  using Request = halvorn::api::response::GameRequestUser;

  const FriendsList<User>& Friends() const { return friends_; }
  const FriendsList<Request>& Requests() const { return requests_; }
  const FriendsList<User>& Blocked() const { return blocked_; }

  void SetFriends(std::string search, std::vector<User> rows);
  void SetRequests(std::string search, std::vector<Request> rows);
  void SetBlocked(std::string search, std::vector<User> rows);

  // The backend blocked the player: no longer a friend, the player's requests gone (the
  // backend turned them down), and on the blocked list, first, when the player is known
  // from another list. A blocked list known only for a search is left as it was.
  void BlockConfirmed(const std::string& userId);
  void UnblockConfirmed(const std::string& userId);
  // The backend's answer names the player only: the friend shows in the next list.
  void FriendAdded(const std::string& userId);
  // The player turned the request down; it waits no longer.
  void RequestAnswered(const std::string& roomId);
  void Clear();

  engine::Event<const FriendsStore&, const FriendsChange&> onChange;

 private:
  void Tell(FriendsChange::Kind kind, std::string id = {});
  FriendsList<User> friends_;
  FriendsList<Request> requests_;
  FriendsList<User> blocked_;
};
