// Challenges between friends as two players meet them: real headless programs in drive
// mode against the stand-in's game server on a free port with a fresh data folder. The
// challenger (A) and the friend (B) each run their own program; B runs with the debug log
// so that a request it drops can be seen to have arrived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandIn.h"

namespace {
// Signed in on Home with no message shown.
bool SignIn(DriveClient& c, const std::string& email) { return c.SignIn(email) && c.Popup().empty(); }

const char* kBoard = "LeaderBoard&Friends/leaderBoardContent";
const char* kChallengeList = "PlayWithFriends/friendListContent";
const char* kRequestList = "PlayWithFriends/gameRequestsContent";
const char* kEmojiList = "Shop/itemsContent/Emojis/Items/Content";

// The row of a list (its node name: the user's or the request's id) whose name starts
// with `name`, empty when none is in view.
std::string RowNamed(DriveClient& c, const std::string& list, const std::string& name) {
  for (const auto& row : c.ChildrenOf(list))
    if (c.Active(list + "/" + row + "/UserName") && c.Text(list + "/" + row + "/UserName").rfind(name, 0) == 0)
      return row;
  return {};
}

void Pause(DriveClient& c, double realSeconds) {
  c.WaitFor([] { return false; }, realSeconds);
}

// The secondary popup's text once it is up (empty after `realSeconds`).
std::string AwaitSecondaryPopup(DriveClient& c, double realSeconds = 15) {
  c.WaitFor([&] { return !c.SecondaryPopup().empty(); }, realSeconds);
  return c.SecondaryPopup();
}

// Home -> head to head -> play with friends -> a stake -> the friends to challenge.
bool OpenPlayWithFriends(DriveClient& c, int stake) {
  if (!c.Tap("Home/headToHead") || !c.Tap("HeadToHead/playWithFriends")) return false;
  if (!c.Tap("SelectAmount/coins_" + std::to_string(stake)) || !c.Tap("SelectAmount/next")) return false;
  return c.WaitFor([&] { return c.Visible("PlayWithFriends") && !c.Loading(); });
}

// "mm:ss" as seconds, -1 for anything else.
int CountdownSeconds(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return -1;
  for (int i : {0, 1, 3, 4})
    if (text[i] < '0' || text[i] > '9') return -1;
  return ((text[0] - '0') * 10 + (text[1] - '0')) * 60 + (text[3] - '0') * 10 + (text[4] - '0');
}

// A sends the challenge to the friend named `friendName` and confirms it, and waits for
// the answer on MatchMaking.
void Challenge(DriveClient& a, const std::string& friendName, int stake) {
  ASSERT_TRUE(OpenPlayWithFriends(a, stake));
  std::string row;
  ASSERT_TRUE(a.WaitFor([&] { return !(row = RowNamed(a, kChallengeList, friendName)).empty(); })) << friendName;
  ASSERT_TRUE(a.Tap(std::string(kChallengeList) + "/" + row + "/SendRequest"));
  ASSERT_TRUE(a.Active("ConfirmationPopUp/okay"));
  EXPECT_EQ(a.Text("ConfirmationPopUp/headingTxt"), "Are you sure you want to send the challenge request?");
  EXPECT_EQ(a.Text("ConfirmationPopUp/coinsTxt"), std::to_string(stake));
  EXPECT_TRUE(a.Visible("PlayWithFriends")) << "nothing is sent before the confirmation";
  a.Tap("ConfirmationPopUp/okay");
  ASSERT_TRUE(a.WaitFor([&] { return a.Visible("MatchMaking") && !a.Loading(); }));
  EXPECT_EQ(a.Text("MatchMaking/heading"), "Play With Friend");
  EXPECT_EQ(a.Text("MatchMaking/messageTxt"), "Waiting for Friend to accept the request...");
  EXPECT_EQ(a.Text("MatchMaking/opponentUsername"), "...");
  EXPECT_TRUE(a.Active("MatchMaking/timerTxt"));
  EXPECT_TRUE(a.Active("MatchMaking/back"));
  // The friends' countdown: a minute, in whole seconds. The wait for the screen above moves
  // the client's clock with the server's, so on a loaded machine a second or more of the
  // minute may already have gone when the first value is read.
  const int first = CountdownSeconds(a.Text("MatchMaking/timerTxt"));
  EXPECT_GE(first, 55);
  EXPECT_LE(first, 60);
  a.Advance(2.05);
  const int later = CountdownSeconds(a.Text("MatchMaking/timerTxt"));
  EXPECT_GE(later, first - 3);
  EXPECT_LE(later, first - 1);
}

// Home, head to head, random play at 50 coins, confirmed: the player is queued.
void QueueRandom(DriveClient& c) {
  c.Tap("Home/headToHead");
  c.Tap("HeadToHead/randomPlay");
  c.Tap("SelectAmount/coins_50");
  c.Tap("SelectAmount/next");
  ASSERT_TRUE(c.Active("ConfirmationPopUp/okay"));
  c.Tap("ConfirmationPopUp/okay");
  ASSERT_TRUE(c.WaitFor([&] { return c.Visible("MatchMaking") && !c.Loading(); }));
}

int RequestsLogged(DriveClient& c) {
  const std::string log = c.Stderr();
  int n = 0;
  for (auto at = log.find("Game Request Success::: "); at != std::string::npos;
       at = log.find("Game Request Success::: ", at + 1))
    ++n;
  return n;
}

// B is queued for a random match when A's challenge arrives: the request is dropped, B
// stays where it was; then B leaves the queue and finds the challenge among its game
// requests. The request's row, or empty.
std::string DroppedWhileQueuedThenListed(DriveClient& a, DriveClient& b, const std::string& bName,
                                         const std::string& aName, int stake) {
  QueueRandom(b);
  const int before = RequestsLogged(b);
  Challenge(a, bName, stake);
  if (::testing::Test::HasFatalFailure()) return {};
  EXPECT_TRUE(b.WaitFor([&] { return RequestsLogged(b) > before; })) << "the request reached B";
  Pause(b, 1);
  EXPECT_TRUE(b.Visible("MatchMaking"));
  EXPECT_EQ(b.Text("MatchMaking/heading"), "Random Match");
  EXPECT_EQ(b.SecondaryPopup(), "") << "no popup for a request that came during matchmaking";

  b.Tap("MatchMaking/back");
  EXPECT_TRUE(b.WaitFor([&] { return b.Visible("Home") && !b.Visible("MatchMaking") && !b.Visible("SecondaryLoadingScreen"); }));
  EXPECT_EQ(b.SecondaryPopup(), "") << "nor later, back in the menu";
  if (!OpenPlayWithFriends(b, 50)) return {};
  b.Tap("PlayWithFriends/gameRequests");
  std::string row;
  b.WaitFor([&] { return !(row = RowNamed(b, kRequestList, aName)).empty(); });
  EXPECT_FALSE(b.Active("PlayWithFriends/noGameRequests"));
  return row;
}

// A buys the first emoji of the shop and is back Home.
void BuyAnEmoji(DriveClient& c) {
  c.Tap("Home/shop");
  ASSERT_TRUE(c.WaitForScreen("Shop"));
  auto emojis = c.ChildrenOf(kEmojiList);
  ASSERT_FALSE(emojis.empty());
  c.Tap(std::string(kEmojiList) + "/" + emojis[0] + "/Buy");
  ASSERT_TRUE(c.WaitFor([&] { return !c.Popup().empty(); }));
  c.Tap("UniversalPopup/secondaryButton");
  ASSERT_EQ(AwaitSecondaryPopup(c), "Item purchased successfully.");
  c.Tap("SecondaryUniversalPopup/primaryButton");
  c.Tap("Shop/back");
  ASSERT_TRUE(c.WaitForScreen("Home"));
}

// A adds the player named `name` from the leaderboard and is back Home.
void AddFriendFromLeaderboard(DriveClient& c, const std::string& name) {
  c.Tap("Home/leaderboard");
  std::string row;
  ASSERT_TRUE(c.WaitFor([&] { return !(row = RowNamed(c, kBoard, name)).empty(); })) << name;
  const std::string add = std::string(kBoard) + "/" + row + "/AddAsFriend";
  ASSERT_TRUE(c.Active(add)) << "not a friend yet";
  c.Tap(add);
  ASSERT_TRUE(c.WaitFor([&] { return !c.Active(add) && !c.Loading(); }));
  EXPECT_TRUE(c.Active(std::string(kBoard) + "/" + row + "/Block"));
  c.Tap("LeaderBoard&Friends/back");
  ASSERT_TRUE(c.WaitForScreen("Home"));
}

// A is back Home with the server's message, and free to start again.
void TellsAndReturnsHome(DriveClient& a, const std::string& message, double realSeconds = 15) {
  EXPECT_EQ(AwaitSecondaryPopup(a, realSeconds), message);
  EXPECT_TRUE(a.Visible("Home"));
  EXPECT_FALSE(a.Visible("MatchMaking"));
  // Only the profile's refresh, no wait left hanging.
  EXPECT_TRUE(a.WaitFor([&] { return !a.Loading() && !a.Visible("SecondaryLoadingScreen"); }));
  a.Tap("SecondaryUniversalPopup/primaryButton");
  EXPECT_EQ(a.SecondaryPopup(), "");
  EXPECT_TRUE(a.Get("Home/headToHead").value("interactable", false));
}
}  // namespace

// Two players who are not friends yet: A buys an emoji, befriends B, and challenges B for
// 100 coins while B is queued for a random match; B finds it among the game requests,
// accepts, and both play it out, with A's emoji on B's screen midway.
TEST(FriendChallenge, AddedAcceptedFromTheListAndPlayedForTheStakeWithAnEmoji) {
  StandIn server(QuickMatch());
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server.Url(), FreshDir(), {"--debug"});
  ASSERT_TRUE(SignIn(a, "amani@tarquell.local"));
  ASSERT_TRUE(SignIn(b, "zawadi@tarquell.local"));
  ASSERT_NO_FATAL_FAILURE(BuyAnEmoji(a));
  ASSERT_NO_FATAL_FAILURE(AddFriendFromLeaderboard(a, "Zawadi"));
  const int coinsA = a.HomeCoins(), coinsB = b.HomeCoins();
  ASSERT_GE(coinsB, 100);

  const std::string row = DroppedWhileQueuedThenListed(a, b, "Zawadi", "Amani", 100);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(row.empty()) << "the challenge is among B's game requests";
  b.Tap(std::string(kRequestList) + "/" + row + "/Accept");
  ASSERT_TRUE(b.Active("ConfirmationPopUp/okay"));
  EXPECT_EQ(b.Text("ConfirmationPopUp/coinsTxt"), "100");
  b.Tap("ConfirmationPopUp/okay");
  // Accepting leads to MatchMaking, with A as the opponent.
  ASSERT_TRUE(b.WaitFor([&] { return b.Visible("MatchMaking") && !b.Loading(); }));
  EXPECT_EQ(b.Text("MatchMaking/heading"), "Play With Friend");
  EXPECT_EQ(b.Text("MatchMaking/myUsername"), "Zawadi");
  ASSERT_TRUE(a.WaitFor([&] { return a.Text("MatchMaking/opponentUsername") == "Zawadi"; }));
  EXPECT_TRUE(b.WaitFor([&] { return b.Text("MatchMaking/opponentUsername") == "Amani"; }));
  EXPECT_FALSE(a.Active("MatchMaking/back"));

  ASSERT_TRUE(a.WaitFor([&] { return a.Scene() == "Game"; }));
  ASSERT_TRUE(b.WaitFor([&] { return b.Scene() == "Game"; }));
  // B owns no emoji: the button answers with where emoji come from, and opens no list.
  ASSERT_TRUE(b.Tap("GamePlay/emojiButton"));
  EXPECT_FALSE(b.Active("GamePlay/emojiHolder"));
  EXPECT_EQ(b.Text("UniversalToast/messageText"), "Get emoji in the Shop to send them in a match.");

  auto emoji = [&] {
    ASSERT_TRUE(a.Get("GamePlay/emojiButton").value("interactable", false));
    a.Tap("GamePlay/emojiButton");
    ASSERT_TRUE(a.Active("GamePlay/emojiHolder"));
    const auto entries = a.ChildrenOf("GamePlay/emojisHolder");
    ASSERT_EQ(entries.size(), 1u) << "the one emoji A owns";
    a.Tap("GamePlay/emojisHolder/" + entries[0]);
    const auto sentAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(a.Active("GamePlay/emojiHolder"));
    EXPECT_FALSE(a.Get("GamePlay/emojiButton").value("interactable", true));
    EXPECT_TRUE(a.Active("GamePlay/sentEmojiParent")) << "the sender sees what went";

    // On B's screen for 3 s of B's time.
    ASSERT_TRUE(b.WaitFor([&] { return b.Active("GamePlay/receivedEmojiParent"); }, 10, 0.05));
    b.Advance(2.8);
    EXPECT_TRUE(b.Active("GamePlay/receivedEmojiParent"));
    b.Advance(0.35);
    EXPECT_FALSE(b.Active("GamePlay/receivedEmojiParent"));

    // A's button comes back after 5 s of A's time, the ring emptying meanwhile.
    a.Advance(2.5);
    const double ring = a.Get("GamePlay/maskTimer").value("fillAmount", -1.0);
    EXPECT_GT(ring, 0.3);
    EXPECT_LT(ring, 0.7);
    EXPECT_FALSE(a.Get("GamePlay/emojiButton").value("interactable", true));
    a.Advance(2.3);
    EXPECT_FALSE(a.Get("GamePlay/emojiButton").value("interactable", true));
    a.Advance(0.4);
    EXPECT_TRUE(a.Get("GamePlay/emojiButton").value("interactable", false));
    EXPECT_EQ(a.Get("GamePlay/maskTimer").value("fillAmount", -1.0), 0.0);
    // And it works again: a second emoji reaches B. The server keeps its own, shorter
    // pause in real time, which the client's virtual 5 s may not have covered.
    std::this_thread::sleep_until(sentAt + std::chrono::milliseconds(1200));
    a.Tap("GamePlay/emojiButton");
    a.Tap("GamePlay/emojisHolder/" + entries[0]);
    EXPECT_FALSE(a.Get("GamePlay/emojiButton").value("interactable", true));
    EXPECT_TRUE(b.WaitFor([&] { return b.Active("GamePlay/receivedEmojiParent"); }, 10, 0.05));
  };
  ASSERT_TRUE(PlayToResult({&a, &b}, emoji, 150)) << a.Stderr().substr(0, 2000);

  auto ha = a.Ask({{"cmd", "hand"}}), hb = b.Ask({{"cmd", "hand"}});
  const int sa = ha.value("myScore", 0), sb = hb.value("myScore", 0);
  EXPECT_EQ(sa, hb.value("opponentScore", -1));
  EXPECT_EQ(sb, ha.value("opponentScore", -1));
  EXPECT_EQ(sa + sb, 120);
  ASSERT_TRUE(a.LeaveToHome());
  ASSERT_TRUE(b.LeaveToHome());
  const int won = sa > sb ? 100 : sa < sb ? -100 : 0;
  EXPECT_TRUE(a.WaitFor([&] { return a.HomeCoins() == coinsA + won; })) << a.HomeCoins() << " vs " << coinsA;
  EXPECT_TRUE(b.WaitFor([&] { return b.HomeCoins() == coinsB - won; })) << b.HomeCoins() << " vs " << coinsB;
}

namespace {
// How B meets a challenge from A (two seeded friends), and what A is told.
enum class Answer { acceptPopup, rejectPopup, rejectList, blockList, senderLeaves, none };
struct AnswerCase {
  const char* name;
  Answer answer;
  std::vector<std::string> env;
  const char* toA;  // the message A returns Home with, if any
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class FriendChallengeAnswer : public ::testing::TestWithParam<AnswerCase> {};

const char* kRequestText = "Amani challenged you to a game for 100 coins.";
}  // namespace

TEST_P(FriendChallengeAnswer, EndsAsTheAnswerSays) {
  const AnswerCase& p = GetParam();
  StandIn server(QuickMatch(p.env));
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server.Url(), FreshDir(), {"--debug"});
  ASSERT_TRUE(SignIn(a, "amani@tarquell.local"));
  ASSERT_TRUE(SignIn(b, "baraka@tarquell.local"));
  const int coinsA = a.HomeCoins(), coinsB = b.HomeCoins();

  if (p.answer == Answer::rejectList || p.answer == Answer::blockList) {
    const std::string row = DroppedWhileQueuedThenListed(a, b, "Baraka", "Amani", 100);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(row.empty());
    if (p.answer == Answer::rejectList) {
      b.Tap(std::string(kRequestList) + "/" + row + "/Reject");
      EXPECT_EQ(RowNamed(b, kRequestList, "Amani"), "") << "gone at once";
    } else {
      // Blocking the sender answers the request too, or A would wait for nothing.
      b.Tap(std::string(kRequestList) + "/" + row + "/Block");
      EXPECT_NE(b.Text("SecondaryUniversalPopup/messageTextmesh").find("Amani"), std::string::npos) << "asked first";
      ASSERT_TRUE(b.Tap("SecondaryUniversalPopup/primaryButton"));
      EXPECT_TRUE(b.WaitFor([&] { return RowNamed(b, kRequestList, "Amani").empty() && !b.Loading(); }));
    }
    EXPECT_TRUE(b.Active("PlayWithFriends/noGameRequests"));
  } else {
    ASSERT_NO_FATAL_FAILURE(Challenge(a, "Baraka", 100));
    ASSERT_EQ(AwaitSecondaryPopup(b), kRequestText);
    EXPECT_EQ(b.Text("SecondaryUniversalPopup/primaryButton"), "Reject");
    EXPECT_EQ(b.Text("SecondaryUniversalPopup/secondaryButton"), "Accept");
    if (p.answer == Answer::rejectPopup) b.Tap("SecondaryUniversalPopup/primaryButton");
    if (p.answer == Answer::acceptPopup) b.Tap("SecondaryUniversalPopup/secondaryButton");
  }
  if (p.answer == Answer::senderLeaves) {
    // A gives up waiting: Home at once, with nothing to read.
    a.Tap("MatchMaking/back");
    ASSERT_TRUE(a.WaitFor([&] { return a.Visible("Home") && !a.Visible("MatchMaking") && !a.Visible("SecondaryLoadingScreen"); }));
    EXPECT_EQ(a.SecondaryPopup(), "");
  }

  if (p.answer == Answer::acceptPopup) {
    ASSERT_TRUE(b.WaitFor([&] { return b.Visible("MatchMaking"); }));
    EXPECT_EQ(b.Text("MatchMaking/heading"), "Play With Friend");
    EXPECT_EQ(b.SecondaryPopup(), "");
    ASSERT_TRUE(a.WaitFor([&] { return a.Text("MatchMaking/opponentUsername") == "Baraka"; }));
    EXPECT_EQ(a.Text("MatchMaking/messageTxt"), "Request Accepted");
    EXPECT_FALSE(a.Active("MatchMaking/timerTxt"));
    ASSERT_TRUE(b.WaitFor([&] { return b.Text("MatchMaking/opponentUsername") == "Amani"; }));
    EXPECT_TRUE(a.WaitFor([&] { return a.Scene() == "Game"; }));
    EXPECT_TRUE(b.WaitFor([&] { return b.Scene() == "Game"; }));
    EXPECT_EQ(b.SecondaryPopup(), "");
    return;
  }

  if (p.answer != Answer::senderLeaves) {
    ASSERT_NO_FATAL_FAILURE(TellsAndReturnsHome(a, p.toA));
  }
  if (p.answer != Answer::none && p.answer != Answer::senderLeaves) {
    Pause(b, 1);
    EXPECT_EQ(b.SecondaryPopup(), "") << "B's answer needs no reply, and the request does not come back";
  }
  EXPECT_EQ(a.HomeCoins(), coinsA);
  EXPECT_EQ(b.HomeCoins(), coinsB);
  if (p.answer == Answer::none || p.answer == Answer::senderLeaves) {
    // B answers the popup only after the challenge ended: told so, and left on Home.
    ASSERT_EQ(b.SecondaryPopup(), kRequestText);
    b.Tap("SecondaryUniversalPopup/secondaryButton");
    EXPECT_EQ(AwaitSecondaryPopup(b), "This game request is no longer available.");
    EXPECT_TRUE(b.WaitFor([&] { return b.Visible("Home") && !b.Visible("MatchMaking") && !b.Loading(); }));
    b.Tap("SecondaryUniversalPopup/primaryButton");
    // Nor is it left among B's game requests.
    ASSERT_TRUE(OpenPlayWithFriends(b, 50));
    b.Tap("PlayWithFriends/gameRequests");
    EXPECT_TRUE(b.WaitFor([&] { return b.Active("PlayWithFriends/noGameRequests") && !b.Loading(); }));
    EXPECT_EQ(RowNamed(b, kRequestList, "Amani"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    FriendChallenge, FriendChallengeAnswer,
    ::testing::Values(AnswerCase{"AcceptedFromThePopup", Answer::acceptPopup, {}, ""},
                      AnswerCase{"RejectedFromThePopup", Answer::rejectPopup, {}, "Baraka declined your game request."},
                      AnswerCase{"RejectedFromTheList", Answer::rejectList, {}, "Baraka declined your game request."},
                      AnswerCase{"SenderBlockedFromTheList", Answer::blockList, {}, "Baraka declined your game request."},
                      AnswerCase{"GivenUpBySender", Answer::senderLeaves, {}, ""},
                      // The stand-in's waiting time, shortened from the minute of the
                      // waiting screen.
                      AnswerCase{"LeftUnanswered", Answer::none, {"TARQUELL_FRIEND_REQUEST_WAIT_MS=4000"},
                                 "Baraka did not answer your game request."}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// B is in a match (against a house bot) when A's challenge comes: B sees it once back in
// the menu, and can still take it.
TEST(FriendChallenge, ARequestDuringAMatchIsShownBackInTheMenu) {
  // The challenge outlives B's whole match against the bot.
  StandIn server(QuickMatch({"TARQUELL_HOUSE_BOTS=1", "TARQUELL_HOUSE_BOT_WAIT_MS=300", "TARQUELL_BOT_THINK_MAX_MS=300",
                             "TARQUELL_FRIEND_REQUEST_WAIT_MS=600000"}));
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server.Url(), FreshDir(), {"--debug"});
  ASSERT_TRUE(SignIn(a, "amani@tarquell.local"));
  ASSERT_TRUE(SignIn(b, "baraka@tarquell.local"));
  ASSERT_NO_FATAL_FAILURE(QueueRandom(b));
  ASSERT_TRUE(b.WaitFor([&] { return b.Scene() == "Game"; }, 20));
  const int before = RequestsLogged(b);
  ASSERT_NO_FATAL_FAILURE(Challenge(a, "Baraka", 100));
  ASSERT_TRUE(b.WaitFor([&] { return RequestsLogged(b) > before; }));
  EXPECT_EQ(b.SecondaryPopup(), "") << "not in the match";
  ASSERT_TRUE(PlayToResult({&b}, nullptr, 150));
  EXPECT_EQ(b.SecondaryPopup(), "");
  ASSERT_TRUE(b.LeaveToHome());
  ASSERT_EQ(AwaitSecondaryPopup(b, 5), kRequestText);
  b.Tap("SecondaryUniversalPopup/secondaryButton");
  ASSERT_TRUE(b.WaitFor([&] { return b.Visible("MatchMaking"); }));
  EXPECT_TRUE(a.WaitFor([&] { return a.Scene() == "Game"; }));
  EXPECT_TRUE(b.WaitFor([&] { return b.Scene() == "Game"; }));
}

// A refusal of the game server reaches the screen whose request it refuses: B accepts,
// from the list of game requests, a challenge that A gave up after B's list was drawn; the
// server refuses the answer, and B's wait for the friend ends on Home with the server's
// reason, nothing left loading, no coins moved, free to play.
TEST(FriendChallenge, AcceptingFromTheListAChallengeItsSenderGaveUpEndsOnHomeWithTheServersReason) {
  StandIn server(QuickMatch());
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server.Url(), FreshDir(), {"--debug"});
  ASSERT_TRUE(SignIn(a, "amani@tarquell.local"));
  ASSERT_TRUE(SignIn(b, "baraka@tarquell.local"));
  const int coinsA = a.HomeCoins(), coinsB = b.HomeCoins();
  const std::string row = DroppedWhileQueuedThenListed(a, b, "Baraka", "Amani", 100);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(row.empty());

  a.Tap("MatchMaking/back");
  ASSERT_TRUE(a.WaitFor([&] { return a.Visible("Home") && !a.Visible("MatchMaking") && !a.Loading(); }));
  // B's list was drawn before A gave up: the row is still there to tap.
  ASSERT_TRUE(b.Tap(std::string(kRequestList) + "/" + row + "/Accept"));
  ASSERT_TRUE(b.Active("ConfirmationPopUp/okay"));
  b.Tap("ConfirmationPopUp/okay");
  ASSERT_NO_FATAL_FAILURE(TellsAndReturnsHome(b, "This game request is no longer available."));
  EXPECT_EQ(a.SecondaryPopup(), "") << "A is told nothing of it";
  EXPECT_EQ(a.HomeCoins(), coinsA);
  EXPECT_EQ(b.HomeCoins(), coinsB);
}
