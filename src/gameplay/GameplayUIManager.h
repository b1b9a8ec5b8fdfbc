#pragma once
// The match screen: names, pictures and badges, board, deck counter, the opponent's hand
// picture, the two scores with their chip animations, the bid text, the result popup and
// the screen's buttons. Every item lives under the screen name "GamePlay".
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/ScreenRegistry.h"
#include "engine/Widgets.h"
#include "gameplay/SuitAndSide.h"
#include "shell/Badges.h"

namespace GameplayScreen {
inline constexpr const char* Name = "GamePlay";
}

// The registry's badge record: the same rows serve the menus and the match screen.

class AppContext;

class GameplayUIManager : public engine::Component {
 public:
  // The match screen of one client: what it reaches beyond its scene is in `app`.
  explicit GameplayUIManager(AppContext& app) : app(app) {}
  AppContext& app;
  ~GameplayUIManager() override;
  void OnDestroy() override;

  // The totals on show. The match model keeps the score; practice shows its totals
  // through SetPoints, online the server's.
  int myPoints = 0;
  int opponentPoints = 0;
  bool isTournamentEnd = false;
  engine::Handle<engine::Node> resultDataHolder;

  // Registries by screen name, then item key. Items come from every node of the scene
  // whose "screen" is set: a node tagged "object" is an object whatever its type, one
  // tagged "badges" is a badge list (its children are the badges, named by badge id);
  // the rest go by widget type.
  void BuildRegistries(engine::Node& sceneRoot);
  void Start();

  void SetText(const std::string& screenName, const std::string& textName, const std::string& textToSet);
  engine::Text* GetText(const std::string& screenName, const std::string& itemName) const;
  engine::Button* GetButton(const std::string& screenName, const std::string& itemName) const;
  engine::Toggle* GetToggle(const std::string& screenName, const std::string& itemName) const;
  engine::Image* GetImage(const std::string& screenName, const std::string& itemName) const;
  engine::Node* GetObject(const std::string& screenName, const std::string& itemName) const;
  const std::vector<engine::NamedChild>* GetBadges(const std::string& screenName, const std::string& itemName) const;

  void SetDeckCount(int count);
  void SetOpponentCardsImage(int cardsCount);
  int OpponentCardsShown() const { return opponentCardsShown_; }
  // Adds a trick's points to the winner's shown total, with the chip animation. The match
  // model keeps the score: practice shows the model's totals through SetPoints.
  void AddPoints(TurnHandler winner, int myCardPoints, int opponentCardPoints);
  void SetPoints(TurnHandler winner, int points);
  void SetPoints(int myPointsToSet, int opponentPointsToSet);
  void SetResultPopUp(const std::string& winnerId, bool tournamentEnd);
  void PopUpAnimation();
  // The result's word on the deal of an online match (online/FairDeal.h); none when the
  // server made no promise about it.
  void ShowDealMark();
  void SetMyInfo();
  void SetAiInfo();
  // The coins at stake in this match, or 0 (practice, a tournament, none known).
  int StakeInPlay() const;
  void SetOpponentDetails(const std::string& userName, const std::string& profile, const std::string& avatar,
                          const std::string& badge);
  void SetBoardTheme();
  void UpdateBadge(const std::string& screenName, const std::string& keyName, const std::string& badgeName);
  void OnNotificationRecieved(const std::string& notification);

  engine::Node* SettingsPanel() const { return GetObject(GameplayScreen::Name, "settings"); }
  engine::Node* ResultPanel() const { return GetObject(GameplayScreen::Name, "resultPanel"); }
  engine::Node* EmojiHolder() const { return GetObject(GameplayScreen::Name, "emojiHolder"); }
  engine::Node* myChip() const { return GetObject(GameplayScreen::Name, "myChip"); }
  engine::Node* opponenetChip() const { return GetObject(GameplayScreen::Name, "opponenetChip"); }
  engine::Node* HowToPlay() const { return GetObject(GameplayScreen::Name, "howToPlay"); }
  engine::Image* maskTimer() const { return GetImage(GameplayScreen::Name, "maskTimer"); }

  // Opens a web page in the browser and reports its close (the app wires the web-page
  // service in; unset, only the rules panel shows).
  static inline std::function<void(const std::string& url, const std::string& title, std::function<void()> onClose)>
      openWebPage;

 private:
  void WireButtons();
  void OnButton(const std::string& key);
  void ChipAnimation(engine::Node* chipGroup, bool mine);
  void SetPicture(engine::Image* image, const std::string& profile, const std::string& avatar);
  void LeaveToMenu();
  static void StopMatchSounds(AppContext& app);
  static bool Practice();

  engine::ScreenRegistry registry_{kBadgeRowTag};
  int opponentCardsShown_ = 0;
};
