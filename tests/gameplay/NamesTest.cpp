// The match screen cuts names as the menu screens do (the menus' table of screens holds the
// same cases): the opponent's name at the table, and both names again on the result.
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "gameplay/TablePresenter.h"
#include "shell/AppContext.h"
#include "state/State.h"

namespace gptest {

TEST_F(MatchFixture, TheMatchAndItsResultShortenTheOpponentsNameAsTheMenusDo) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {{"Kibo", "Kibo"},
                        {"TenLetters", "TenLetters"},
                        {"ElevenChars", "ElevenC..."},
                        {"ZawadiTheGreat", "ZawadiT..."},
                        {"Ñandú_Mwenyeji", "Ñandú_M..."}};
  // The player's own name reaches the match as the profile stored it (already cut).
  PlayerState::userName = "Amani";
  LoadGame();
  ASSERT_NE(app->match.table, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    Ui().SetOpponentDetails(c.name, "", "", "gold");
    EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "opponentUsername")->text, c.shown) << "at the table";
    app->match.table->FillResult(70, 50);
    EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultOpponentName")->text, c.shown) << "on the result";
    EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultMyName")->text, "Amani");
  }
  PlayerState::userName.clear();
}

}  // namespace gptest
