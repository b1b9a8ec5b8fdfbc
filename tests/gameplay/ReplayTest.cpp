// The replay of a stored match: the steps a history row kept, applied again to a match
// model, give the same tricks, points and result as the match itself, whichever way a
// position is reached (stepping, seeking, jumping to a trick); an online row whose
// opponent's cards were backs replays the same; a row edited on disk replays as far as it
// goes. On the match screen the replay is the presenter's third driver: the screen shows
// the same events as it did while the match was played.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Fixture.h"
#include "gameplay/AIHandler.h"
#include "gameplay/CardFaces.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/Replay.h"
#include "gameplay/ReplayScreen.h"
#include "shell/AppContext.h"

namespace {
using gameplay::CardFace;
using gameplay::HistoryRow;
using gameplay::Match;
using gameplay::MatchEventKind;
using gameplay::MatchEvents;
using gameplay::MatchPhase;
using gameplay::Replay;
using gameplay::TrickRecord;
constexpr auto kMe = TurnHandler::myTurn;
constexpr auto kThem = TurnHandler::opponentTurn;

// A whole seeded match refereed by the model; every event it gave, in order.
MatchEvents PlayWhole(std::uint64_t seed, bool acceptBid, Match& m) {
  engine::Random rng(seed);
  m = Match();
  m.SetDeck(testfaces::FullDeck());
  MatchEvents all;
  const auto keep = [&](const MatchEvents& e) { all.insert(all.end(), e.begin(), e.end()); };
  keep(m.Deal(rng));
  keep(m.AnswerBid(acceptBid, rng));
  for (int guard = 0; guard < 400 && m.Phase() != MatchPhase::over; ++guard) {
    switch (m.Phase()) {
      case MatchPhase::bidPlay:
      case MatchPhase::trick: {
        const TurnHandler side = m.Awaiting();
        const auto& mine = m.Hand(side);
        const auto& other = m.Hand(side == kMe ? kThem : kMe);
        const CardFace* c = m.Led() ? AIHandler::ChooseAnswer(mine, m.Led()->card, m.Dominant(), m.InBid())
                                    : AIHandler::ChooseLead(AIDifficultyLevel::hard, mine, other, m.Dominant(), rng);
        if (!c) return all;
        keep(m.Play(side, c->id));
        break;
      }
      case MatchPhase::bidResolve: keep(m.ResolveBid(rng)); break;
      case MatchPhase::trickComplete: keep(m.DecideTrick()); break;
      case MatchPhase::drawing: keep(m.Draw(rng)); break;
      default: return all;
    }
  }
  return all;
}

// The opponent's cards as an online player saw them: backs until played.
MatchEvents AsSeenOnline(MatchEvents moves) {
  for (auto& e : moves)
    if (e.side == kThem && (e.kind == MatchEventKind::dealt || e.kind == MatchEventKind::drawn)) e.card = CardFace{};
  return moves;
}

std::string Tricks(const std::vector<TrickRecord>& tricks) {
  std::string out;
  for (const auto& t : tricks)
    out += t.myCardId + "/" + t.opponentCardId + ">" + std::to_string(static_cast<int>(t.winner)) + ":" +
           std::to_string(t.points) + " ";
  return out;
}

std::string Events(const MatchEvents& events) {
  std::string out;
  for (const auto& e : events)
    out += std::to_string(static_cast<int>(e.kind)) + "/" + std::to_string(static_cast<int>(e.side)) + "/" + e.card.id + "/" +
           std::to_string(e.points) + " ";
  return out;
}

std::string State(const Match& m) {
  std::string out = Tricks(m.Tricks()) + "| ";
  for (TurnHandler side : {kMe, kThem}) {
    for (const auto& c : m.Hand(side)) out += (c.Known() ? c.id : "?") + " ";
    out += "| ";
  }
  for (const auto& p : m.Table()) out += p.card.id + " ";
  return out + "| " + std::to_string(m.Score(kMe)) + "-" + std::to_string(m.Score(kThem)) + " phase " +
         std::to_string(static_cast<int>(m.Phase())) + " suit " + std::to_string(static_cast<int>(m.Dominant()));
}

TEST(Replay, AStoredMatchReplaysToTheSameTricksPointsAndResultHoweverEachPositionIsReached) {
  const struct {
    const char* name;
    std::uint64_t seed;
    bool acceptBid;
    bool online;
  } cases[] = {
      {"declined bid, both hands known", 3, false, false},
      {"accepted bid, both hands known", 4, true, false},
      {"accepted bid, opponent's cards as backs", 8, true, true},
      {"declined bid, opponent's cards as backs", 11, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Match live;
    HistoryRow row;
    row.moves = PlayWhole(c.seed, c.acceptBid, live);
    ASSERT_EQ(live.Phase(), MatchPhase::over);
    if (c.online) row.moves = AsSeenOnline(row.moves);

    Replay replay(row, testfaces::FullDeck(), 5);
    EXPECT_EQ(replay.Tricks(), 20);
    Match m;
    replay.Reset(m);
    std::vector<std::string> states{State(m)};
    MatchEvents replayed;
    while (!replay.AtEnd()) {
      const MatchEvents step = replay.Next(m);
      replayed.insert(replayed.end(), step.begin(), step.end());
      states.push_back(State(m));
    }
    // The model gives again every event the match gave, the bid's answer included.
    EXPECT_EQ(Events(replayed), Events(row.moves));
    EXPECT_EQ(Tricks(m.Tricks()), Tricks(live.Tricks()));
    EXPECT_EQ(m.Score(kMe), live.Score(kMe));
    EXPECT_EQ(m.Score(kThem), live.Score(kThem));
    EXPECT_EQ(m.Phase(), MatchPhase::over);
    EXPECT_EQ(m.Result(), live.Result());
    EXPECT_EQ(m.Dominant(), live.Dominant());
    EXPECT_EQ(replay.DeckCountAt(replay.Steps()), 0);

    // Seeking rebuilds every position exactly as stepping reached it, backwards too.
    for (int k = replay.Steps(); k >= 0; k -= 3) {
      replay.Seek(m, k);
      ASSERT_EQ(State(m), states[static_cast<std::size_t>(k)]) << "position " << k;
    }
    // Each trick starts with its first card coming next, at that trick.
    for (int t = 1; t <= replay.Tricks(); ++t) {
      const int at = replay.StartOfTrick(t);
      EXPECT_EQ(replay.TrickAt(at), t);
      ASSERT_FALSE(replay.Recorded(at).empty());
      EXPECT_EQ(replay.Recorded(at).front().kind, MatchEventKind::played) << "trick " << t;
      replay.Seek(m, at);
      EXPECT_EQ(static_cast<int>(m.Tricks().size()), t - 1);
      EXPECT_TRUE(m.Table().empty());
    }
  }
}

TEST(Replay, RowsEditedOnDiskReplayAsFarAsTheyGoAndNeverThrow) {
  Match live;
  const MatchEvents whole = PlayWhole(5, true, live);
  const auto cut = [&](std::size_t n) { return MatchEvents(whole.begin(), whole.begin() + static_cast<long>(n)); };
  MatchEvents unknown = whole, shuffled = whole, duplicated = whole;
  for (auto& e : unknown)
    if (e.kind == MatchEventKind::played) e.card.id = "zz";
  std::reverse(shuffled.begin(), shuffled.end());
  duplicated.insert(duplicated.end(), whole.begin(), whole.end());
  const struct {
    const char* name;
    MatchEvents moves;
  } cases[] = {
      {"no moves", {}}, {"cut after the deal", cut(11)}, {"cut mid-match", cut(whole.size() / 2)},
      {"unknown card ids", unknown}, {"in reverse", shuffled}, {"the match twice", duplicated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryRow row;
    row.moves = c.moves;
    Replay replay(row, testfaces::FullDeck(), 5);
    Match m;
    replay.Reset(m);
    for (int guard = 0; guard < 2000 && !replay.AtEnd(); ++guard) replay.Next(m);
    EXPECT_TRUE(replay.AtEnd());
    EXPECT_LE(m.Score(kMe) + m.Score(kThem), 120);
    EXPECT_LE(replay.TrickAt(replay.Steps()), std::max(1, replay.Tricks()));
    replay.Seek(m, replay.Steps() / 2);
    replay.Seek(m, -4);
    EXPECT_EQ(replay.Position(), 0);
  }
}

// On the match screen: a practice match played to its end, then its replay.
class ReplayOnScreen : public gptest::MatchFixture {
 protected:
  void TearDown() override {
    ReplayScreen::pendingRow = 0;
    gptest::MatchFixture::TearDown();
  }
  void PlayPracticeToTheEnd() {
    LoadGame();
    ASSERT_TRUE(RunUntil(
        [&] {
          if (Gm().Model().Phase() == MatchPhase::over) return true;
          if (BidQuestionShown()) AnswerBid(true);
          for (Card* c : Gm().playerCards)
            if (Gm().MayTap(c)) {
              Gm().PlayCard(c, kMe, true);
              break;
            }
          return false;
        },
        400));
    Run(2.0);
    ASSERT_NE(Gm().RecordedRow(), 0);
  }
  void OpenReplay(std::int64_t row, int trick = 0) {
    ReplayScreen::Open(row, trick);
    eng->Step();
    ASSERT_NE(app->match.replay, nullptr);
    ASSERT_TRUE(app->match.replay->Active());
  }
  ReplayScreen& Rs() const { return *app->match.replay; }
};

TEST_F(ReplayOnScreen, TheReplayShowsTheSameEventsAsTheMatchAndStepsBackAndForth) {
  PlayPracticeToTheEnd();
  const std::int64_t row = Gm().RecordedRow();
  const MatchEvents live = Gm().Presented();
  const std::string liveTricks = Tricks(Gm().Model().Tricks());
  const int myScore = Gm().Model().Score(kMe);

  OpenReplay(row);
  EXPECT_EQ(GameInfo::gameMode, GameMode::replay);
  EXPECT_TRUE(Rs().Playing()) << "from the start it plays by itself";
  ASSERT_TRUE(Rs().SetSpeed(4));
  EXPECT_FALSE(Rs().SetSpeed(3));
  std::set<std::string> lines;  // what the line under the bar said, step after step
  ASSERT_TRUE(RunUntil([&] {
    lines.insert(Rs().InfoText());
    return Rs().Position() >= Rs().Steps() && !Rs().Busy();
  }, 400));
  EXPECT_EQ(Tricks(Gm().Model().Tricks()), liveTricks);
  // The line says the bid and its outcome, each trick's points and, at the end, the result.
  EXPECT_TRUE(lines.count("Bid: both put down a card.")) << "the bid was accepted";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Bid: ", 0) == 0 && l.find(" was turned and ") != std::string::npos; }));
  for (std::size_t t = 0; t < Gm().Model().Tricks().size(); ++t) {
    const auto& trick = Gm().Model().Tricks()[t];
    const std::string n = std::to_string(t + 1), points = std::to_string(trick.points);
    const std::string said = trick.winner == kMe ? "Trick " + n + ": you took " + points + " points."
                                                 : "Trick " + n + ": Computer took " + points + " points.";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(said, 0) == 0; }))
        << "trick " << n;
  }
  const int theirScore = Gm().Model().Score(kThem);
  const char* result = myScore > theirScore ? "You have won this game!" : myScore < theirScore ? "You have lost this game!" : "Match Draw";
  EXPECT_NE(Rs().InfoText().find("\n" + std::string(result) + " " + std::to_string(myScore) + " : " + std::to_string(theirScore)),
            std::string::npos)
      << Rs().InfoText();
  EXPECT_EQ(Gm().Model().Score(kMe), myScore);
  // The presenter was handed what it showed during the match, in the same order.
  const MatchEvents& shown = Gm().Presented();
  ASSERT_EQ(shown.size(), live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(shown[i].kind, live[i].kind) << i;
    ASSERT_EQ(shown[i].side, live[i].side) << i;
    ASSERT_EQ(shown[i].card.id, live[i].card.id) << i;
    ASSERT_EQ(shown[i].points, live[i].points) << i;
  }
  // Nothing is sent nor recorded again: the history still holds the one match.
  EXPECT_EQ(gameplay::MatchHistory(eng->Prefs()).Rows().size(), 1u);
  // The clock plays no part in a replay: no turn runs.
  EXPECT_FALSE(Tm().IsMyTurn);

  // Back one step from the end, then a jump: the table is what the match held there.
  Rs().StepBack();
  EXPECT_FALSE(Rs().Playing());
  EXPECT_LT(Rs().Position(), Rs().Steps());
  // Forward over tricks whose collection never ran on the screen: the cards shown are the
  // hands the match held there, none left over from earlier tricks.
  Rs().JumpToTrick(1);
  Rs().JumpToTrick(7);
  EXPECT_EQ(Rs().Trick(), 7);
  EXPECT_EQ(Gm().Model().Tricks().size(), 6u);
  EXPECT_TRUE(Gm().Model().Table().empty());
  const auto shownIn = [](engine::Node* parent) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; parent && i < parent->ChildCount(); ++i)
      if (auto* c = parent->Child(i)->GetComponent<Card>(); c && c->GetNode()->ActiveInHierarchy()) ids.push_back(c->cardid);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const auto ids = [](const std::vector<CardFace>& faces) {
    std::vector<std::string> out;
    for (const auto& f : faces) out.push_back(f.id);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(shownIn(Gm().myCardsParent.Get()), ids(Gm().Model().Hand(kMe)));
  EXPECT_EQ(shownIn(Gm().opponentCardsParent.Get()), ids(Gm().Model().Hand(kThem)));
  // One step forward shows the trick's first card on the table.
  Rs().StepForward();
  Run(1.0);
  ASSERT_EQ(Gm().Model().Table().size(), 1u);
  Card* led = Gm().CardNode(Gm().Model().Table().front().card);
  ASSERT_NE(led, nullptr);
  EXPECT_TRUE(led->GetNode()->ActiveInHierarchy());
  EXPECT_FALSE(led->showsBack);
  // Both hands lie face up in a replay of a practice match.
  int faceUp = 0;
  for (Card* c : Gm().opponentCards.empty() ? AiCards() : Gm().opponentCards)
    if (c->GetNode()->ActiveInHierarchy() && !c->showsBack) ++faceUp;
  EXPECT_EQ(faceUp, static_cast<int>(Gm().Model().Hand(kThem).size()));
}

TEST_F(ReplayOnScreen, OpenedAtATrickItWaitsThereAndAMissingRowGoesBack) {
  PlayPracticeToTheEnd();
  const std::int64_t row = Gm().RecordedRow();
  OpenReplay(row, 12);
  EXPECT_FALSE(Rs().Playing());
  EXPECT_EQ(Rs().Trick(), 12);
  Run(3.0);
  EXPECT_EQ(Rs().Trick(), 12) << "a replay opened at a trick waits there";
  EXPECT_EQ(Gm().Model().Tricks().size(), 11u);

  // The bar's slider reaches any trick at once, paused, and follows the replay.
  auto* slider = eng->Scenes().ActiveRoot()->FindByKeyAs<engine::Slider>("replayTrickSlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Value(), 12.0f);
  EXPECT_EQ(slider->maxValue, 20.0f);
  slider->SetNormalized(0.8f);  // 16.2 of 1..20: trick 16
  EXPECT_EQ(Rs().Trick(), 16);
  EXPECT_FALSE(Rs().Playing());
  EXPECT_EQ(Gm().Model().Tricks().size(), 15u);
  Rs().JumpToTrick(3);
  EXPECT_EQ(slider->Value(), 3.0f);

  // A row that is gone (dropped, or the file edited) leaves for the menus at once.
  ReplayScreen::Open(row + 40);
  eng->Step();
  EXPECT_NE(GameInfo::gameMode, GameMode::replay);
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::history);
  HelperUtil::screenToOpen = ScreenToOpen::home;
}

}  // namespace

namespace {
// The deal's mark as History and the replay say it, from a row's "fairDeal" extension: the
// file is anybody's to edit, so only our own marks and reasons are shown, and the seeds are
// cut to what a player compares by eye.
TEST_F(ReplayOnScreen, TheDealsMarkIsReadFromTheRowAndOnlyOurOwnWordsAreShown) {
  using nlohmann::json;
  const std::string server(64, 'a'), mine(32, 'b');
  const json seeds = json::array({{{"userId", "me"}, {"clientSeed", mine}}, {{"userId", "opp"}, {"clientSeed", "c0ffee"}}});
  const struct {
    const char* name;
    json check;
    const char* listed;   // on History's row
    const char* detailed; // in the replay
  } cases[] = {
      {"verified, with its seeds", {{"mark", "verified"}, {"serverSeed", server}, {"clientSeeds", seeds}}, "Deal verified",
       "Deal verified\nSeeds: server aaaaaaaaaaaa\u2026, players bbbbbbbbbbbb\u2026, c0ffee"},
      {"failed, with our reason", {{"mark", "failed"}, {"reason", "dealNoReveal"}}, "Deal could not be verified",
       "Deal could not be verified: the server did not reveal the deal."},
      {"failed, a reason not ours", {{"mark", "failed"}, {"reason", "gameWin"}}, "Deal could not be verified",
       "Deal could not be verified"},
      {"failed, a text of ours that is no reason", {{"mark", "failed"}, {"reason", "dealVerified"}}, "Deal could not be verified",
       "Deal could not be verified"},
      {"no verdict", {{"mark", ""}, {"serverSeed", server}}, "", ""},
      {"an unknown mark", {{"mark", "trust me"}}, "", ""},
      {"not an object", "verified", "", ""},
      {"seeds of the wrong shape", {{"mark", "verified"}, {"serverSeed", 7}, {"clientSeeds", {{"clientSeed", 5}}}}, "Deal verified",
       "Deal verified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryRow row;
    row.extensions["fairDeal"] = c.check;
    EXPECT_EQ(ReplayScreen::DealMark(row, false), c.listed);
    EXPECT_EQ(ReplayScreen::DealMark(row, true), c.detailed);
  }
  EXPECT_EQ(ReplayScreen::DealMark(HistoryRow{}, true), "") << "a server that made no promise: no mark";
}
}  // namespace
