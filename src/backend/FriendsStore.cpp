/*
 * Keeps the three social lists in step with the backend's answers. A list answer replaces its
 * whole record, while a confirmed action edits the rows already held. Each public change ends in
 * Tell, after the lists are updated, so a listener reading the store from its handler sees the new
 * state.
 */
#include "backend/FriendsStore.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

template <class Row, class Match>
bool RemoveRows(FriendsList<Row>& list, Match match) {
  const auto before = list.rows.size();
  list.rows.erase(std::remove_if(list.rows.begin(), list.rows.end(), match), list.rows.end());
  return list.rows.size() != before;
}

}  // namespace

void FriendsStore::Tell(FriendsChange::Kind kind, std::string id) { onChange.Invoke(*this, FriendsChange{kind, std::move(id)}); }

void FriendsStore::SetFriends(std::string search, std::vector<User> rows) {
  friends_ = {true, std::move(search), std::move(rows)};
  Tell(FriendsChange::Kind::FriendsListed);
}

void FriendsStore::SetRequests(std::string search, std::vector<Request> rows) {
  requests_ = {true, std::move(search), std::move(rows)};
  Tell(FriendsChange::Kind::RequestsListed);
}

void FriendsStore::SetBlocked(std::string search, std::vector<User> rows) {
  blocked_ = {true, std::move(search), std::move(rows)};
  Tell(FriendsChange::Kind::BlockedListed);
}

void FriendsStore::BlockConfirmed(const std::string& userId) {
  // An empty id names no player, so nothing changes and no event is sent.
  if (userId.empty()) return;
  // What the lists know of the player, for the blocked list.
  std::optional<User> known;
  // Copied out before the rows are removed below. A friend's row is preferred; a request's row is
  // converted only when no friend matched.
  for (const auto& u : friends_.rows)
    if (u._id == userId) known = u;
  for (const auto& r : requests_.rows)
    if (!known && r.userId == userId) known = User{r.userId, r.userName, r.profileImage, r.avatar, r.wins, r.badge};
  RemoveRows(friends_, [&](const User& u) { return u._id == userId; });
  RemoveRows(requests_, [&](const Request& r) { return r.userId == userId; });
  // Keeps a block confirmed twice from adding a second row.
  const bool listed = std::any_of(blocked_.rows.begin(), blocked_.rows.end(), [&](const User& u) { return u._id == userId; });
  // The backend lists the latest block first.
  if (known && blocked_.known && blocked_.search.empty() && !listed) blocked_.rows.insert(blocked_.rows.begin(), *known);
  // Sent even when no list held the player, since screens may mark players these lists don't
  // contain.
  Tell(FriendsChange::Kind::Blocked, userId);
}

void FriendsStore::UnblockConfirmed(const std::string& userId) {
  if (userId.empty()) return;
  RemoveRows(blocked_, [&](const User& u) { return u._id == userId; });
  Tell(FriendsChange::Kind::Unblocked, userId);
}

void FriendsStore::FriendAdded(const std::string& userId) {
  if (userId.empty()) return;
  Tell(FriendsChange::Kind::Befriended, userId);
}

void FriendsStore::RequestAnswered(const std::string& roomId) {
  if (roomId.empty()) return;
  // Matched by the request's own id, not the player's, so another request from the same player
  // stays.
  RemoveRows(requests_, [&](const Request& r) { return r._id == roomId; });
  Tell(FriendsChange::Kind::RequestAnswered, roomId);
}

void FriendsStore::Clear() {
  // An empty record also sets `known` back to false, which tells a list not yet fetched from one
  // fetched with no rows.
  friends_ = {};
  requests_ = {};
  blocked_ = {};
  Tell(FriendsChange::Kind::Cleared);
}
