// The menu screens as data: every file loads with the engine's loader, every screen and
// row template holds the widgets its behaviour looks up, texts come from the localization
// in both languages, and everything stays on the phone's canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScreenData.h"
#include "app/RendererLayout.h"
#include "engine/Widgets.h"

using screendata::MenuScene;
using screendata::ScreenOf;

namespace {

using nlohmann::json;

// The kind is part of what a lookup has to match, because one key may stand for several widgets of
// a screen: "leaderboard" is expected as a button, as an object and as an image of the same
// screen.
enum class Kind { Button, Text, Input, Dropdown, Toggle, Slider, Image, Scroll, Badges, Object, Container };

// The names serve the failure messages only. A new enumerator needs its case here, or it is
// printed as the "?" after the switch.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Button: return "button";
    case Kind::Text: return "text";
    case Kind::Input: return "input field";
    case Kind::Dropdown: return "drop-down";
    case Kind::Toggle: return "toggle";
    case Kind::Slider: return "slider";
    case Kind::Image: return "image";
    case Kind::Scroll: return "scroll view";
    case Kind::Badges: return "badge row";
    case Kind::Object: return "object";
    case Kind::Container: return "container";
  }
  return "?";
}

// The registry's reading of a keyed node: a tag names objects, badge rows and layout
// containers whatever their type; otherwise the widget type decides, most derived first;
// plain nodes are display objects.
Kind KindOf(const engine::Node& n) {
  // Tags are tested before types, so a button tagged "object" counts as an object and not as a
  // button.
  if (n.tag == "object") return Kind::Object;
  if (n.tag == "badges") return Kind::Badges;
  // A horizontal layout is a container even without a tag, but one tagged "badges" has already
  // been claimed by the line above.
  if (n.tag == "transform" || dynamic_cast<const engine::HorizontalLayout*>(&n)) return Kind::Container;
  if (dynamic_cast<const engine::Button*>(&n)) return Kind::Button;
  if (dynamic_cast<const engine::Toggle*>(&n)) return Kind::Toggle;
  if (dynamic_cast<const engine::Slider*>(&n)) return Kind::Slider;
  if (dynamic_cast<const engine::InputField*>(&n)) return Kind::Input;
  if (dynamic_cast<const engine::Dropdown*>(&n)) return Kind::Dropdown;
  if (dynamic_cast<const engine::ScrollView*>(&n)) return Kind::Scroll;
  if (dynamic_cast<const engine::Text*>(&n)) return Kind::Text;
  if (dynamic_cast<const engine::Image*>(&n)) return Kind::Image;
  // Reached by an untagged node that has none of the widget types above.
  return Kind::Object;
}

// Where a widget is looked up: a screen of the menu scene, or a row template (by its path).
struct Expected {
  // The "UI/" prefix is what tells a template path from a screen name, see IsTemplate.
  const char* where;
  Kind kind;
  // Each key must be found exactly once with this kind at this place.
  std::vector<const char*> keys;
};

// Searching backwards from position 0 can only match at the very start, so this is a prefix test:
// "UI/CardDeck" gives 0, "Shop" gives npos.
bool IsTemplate(const std::string& where) { return where.rfind("UI/", 0) == 0; }

// The widgets that the behaviour of each screen and list row finds by key.
const std::vector<Expected>& Table() {
  // Built on the first call and shared afterwards. A row with a new "UI/" path does more than ask
  // for widgets: TemplatePaths picks the path up, so the template also enters the picture, text
  // and canvas checks.
  static const std::vector<Expected> t = {
      // The settings overlay is an object of Home.
      {"Home", Kind::Object, {"settings"}},
      {"SelectAmount", Kind::Button, {"coins_50", "coins_100", "coins_200", "coins_500", "next", "back"}},
      {"MatchMaking", Kind::Text, {"heading", "messageTxt", "myUsername", "opponentUsername", "timerTxt"}},
      {"MatchMaking", Kind::Image, {"myImage", "opponentImage"}},
      {"MatchMaking", Kind::Badges, {"myBadges", "opponentBadges"}},
      {"MatchMaking", Kind::Button, {"back"}},
      {"Profile", Kind::Image, {"profileImage"}},
      {"Profile", Kind::Badges, {"badges"}},
      {"Profile", Kind::Text, {"fullName", "userName", "dateOfBirth", "country"}},
      {"Profile", Kind::Object, {"dobObject"}},
      {"Profile", Kind::Button, {"edit", "back"}},
      {"EditProfile", Kind::Image, {"profilePicture"}},
      {"EditProfile", Kind::Input, {"fullName", "userName"}},
      {"EditProfile", Kind::Dropdown, {"month", "day", "year", "country"}},
      {"EditProfile", Kind::Button, {"update", "editProfile", "back"}},
      {"EditProfile", Kind::Object, {"dobObject"}},
      {"Settings", Kind::Toggle, {"sound"}},
      {"Settings", Kind::Slider, {"movementSound", "soundEffects", "backgroundSound"}},
      {"Settings", Kind::Button, {"english", "swahili", "close", "logOut", "delete", "blockedUsersList"}},
      {"Settings", Kind::Image, {"english", "swahili"}},
      {"ReferralCode", Kind::Input, {"refferalCode"}},
      {"ReferralCode", Kind::Object, {"refferalObject"}},
      {"ReferralCode", Kind::Button, {"submit", "close"}},
      {"HowToPlay", Kind::Button, {"back"}},
      {"LeaderBoard&Friends",
       Kind::Button,
       {"all", "daily", "weekly", "monthly", "yearly", "leaderboard", "friends", "searchLeaderBoard", "searchFriends",
        "back"}},
      {"LeaderBoard&Friends", Kind::Input, {"searchLeaderBoard", "searchFriends"}},
      {"LeaderBoard&Friends", Kind::Container, {"leaderBoardContent", "friendsContent"}},
      {"LeaderBoard&Friends", Kind::Object, {"leaderboard", "friends", "noUsers", "noFriends"}},
      {"LeaderBoard&Friends", Kind::Image, {"leaderboard", "friends"}},
      {"PlayWithFriends",
       Kind::Button,
       {"friendList", "gameRequests", "searchFriendsList", "searchGameRequests", "back"}},
      {"PlayWithFriends", Kind::Input, {"searchFriendList", "searchGameRequests"}},
      {"PlayWithFriends", Kind::Container, {"friendListContent", "gameRequestsContent"}},
      {"PlayWithFriends", Kind::Object, {"friendsList", "gameRequests", "noFriendsFound", "noGameRequests"}},
      {"PlayWithFriends", Kind::Image, {"friendList", "gameRequests"}},
      {"BlockedUsers", Kind::Button, {"back"}},
      {"BlockedUsers", Kind::Container, {"blockedUsersContent"}},
      {"BlockedUsers", Kind::Object, {"noBlockedUsers"}},
      {"FriendList", Kind::Button, {"search"}},
      {"Tournament", Kind::Container, {"tournamentsContent"}},
      {"Tournament", Kind::Object, {"noTournaments", "tournamentTerms"}},  // the terms overlay
      {"Tournament", Kind::Button, {"back"}},
      {"EnterTournament", Kind::Toggle, {"terms"}},
      {"EnterTournament", Kind::Button, {"proceed", "cancel"}},
      {"TournamentTermsPopUp", Kind::Object, {"tournamentTerms"}},
      {"TournamentFixture", Kind::Container, {"playersContent"}},
      {"TournamentFixture", Kind::Text, {"tournamentName", "players", "prize"}},
      {"TournamentFixture", Kind::Object, {"myPlayerEntry"}},
      {"TournamentFixture", Kind::Button, {"back"}},
      {"TournamentSpectate", Kind::Container, {"playersContent"}},
      {"TournamentSpectate", Kind::Text, {"tournamentName", "players", "prize"}},
      {"TournamentSpectate", Kind::Object, {"myPlayerEntry"}},
      {"TournamentSpectate", Kind::Scroll, {"spectateScroll"}},
      {"TournamentSpectate", Kind::Button, {"back"}},
      {"Notifications", Kind::Scroll, {"notificationScroll"}},
      {"Notifications", Kind::Container, {"notificationsContent"}},
      {"Notifications", Kind::Object, {"noNotifications"}},
      {"Notifications", Kind::Button, {"refresh", "back"}},
      {"Shop", Kind::Container, {"itemsContent"}},
      {"Shop", Kind::Button, {"back"}},
      // Row templates.
      {"UI/PlayerEntry", Kind::Text, {"userName", "numberOfWins"}},
      {"UI/PlayerEntry", Kind::Image, {"userImage"}},
      {"UI/PlayerEntry", Kind::Button, {"sendRequestBtn", "blockBtn", "unBlockBtn"}},
      {"UI/PlayerEntry", Kind::Badges, {"badgeData"}},
      {"UI/LeaderBoardEntry", Kind::Text, {"userName", "numberOfWins", "position"}},
      {"UI/LeaderBoardEntry", Kind::Image, {"userImage"}},
      {"UI/LeaderBoardEntry", Kind::Object, {"myUser"}},
      {"UI/LeaderBoardEntry", Kind::Button, {"addAsFriend", "blockBtn", "unBlockBtn"}},
      {"UI/LeaderBoardEntry", Kind::Badges, {"badgeData"}},
      {"UI/GameRequestEntry", Kind::Text, {"userName", "numberOfWins"}},
      {"UI/GameRequestEntry", Kind::Image, {"userImage"}},
      {"UI/GameRequestEntry", Kind::Button, {"acceptBtn", "rejectBtn", "blockBtn"}},
      {"UI/GameRequestEntry", Kind::Badges, {"badgeData"}},
      {"UI/TournamentEntry",
       Kind::Text,
       {"tournamentName", "startDateTime", "playerCount", "winnerPrize", "runnerUpPrize", "registerBtnText"}},
      {"UI/TournamentEntry", Kind::Button, {"registerButton", "joinButton", "spectateButton"}},
      {"UI/FixtureEntry", Kind::Text, {"rank", "userNameTxt", "wins", "playerStatusTxt"}},
      {"UI/FixtureEntry", Kind::Image, {"userImage", "playerStatusImg"}},
      {"UI/FixtureEntry", Kind::Badges, {"badgeData"}},
      {"UI/NotificationHolder", Kind::Text, {"notificationText"}},
      {"UI/NotificationHolder", Kind::Image, {"notificationBackground"}},
      {"UI/CardDeck", Kind::Text, {"itemDetailsText"}},
      {"UI/CardDeck", Kind::Image, {"itemImage"}},
      {"UI/CardDeck", Kind::Button, {"buyButton"}},
      {"UI/SkinPack", Kind::Text, {"itemDetailsText"}},
      {"UI/SkinPack", Kind::Image, {"itemImage"}},
      {"UI/SkinPack", Kind::Button, {"buyButton"}},
      {"UI/EmojiPack", Kind::Text, {"itemDetailsText"}},
      {"UI/EmojiPack", Kind::Image, {"itemImage"}},
      {"UI/EmojiPack", Kind::Button, {"buyButton"}},
      {"UI/CardDecksDataHolder", Kind::Container, {"content"}},
      {"UI/SkinsDataHolder", Kind::Container, {"content"}},
      {"UI/EmojisDataHolder", Kind::Container, {"content"}},
      {"UI/EmojisDataHolder", Kind::Object, {"noEmojis"}},
  };
  return t;
}

// The set folds the table's several rows for one template into one path: the four rows of
// UI/PlayerEntry yield a single entry, so each template is built once per test.
std::set<std::string> TemplatePaths() {
  std::set<std::string> out;
  for (const auto& e : Table())
    if (IsTemplate(e.where)) out.insert(e.where);
  return out;
}

// Every keyed node under `top`, as (screen, key) -> the kinds found, counted.
using Found = std::map<std::pair<std::string, std::string>, std::map<Kind, int>>;
// With `scoped`, each node is filed under the screen that ScreenOf gives for it, so a group nested
// in a screen keeps its own name and `where` is ignored; without it, the whole tree is filed under
// `where`. Counts are added to what `out` already holds, which lets several trees share one map.
void Collect(const engine::Node& n, const std::string& where, bool scoped, Found& out) {
  if (!n.key.empty()) ++out[{scoped ? ScreenOf(n) : where, n.key}][KindOf(n)];
  // The children of a node without a key are still visited, since keyed widgets may sit below
  // plain grouping nodes.
  for (auto& c : n.Children()) Collect(*c, where, scoped, out);
}

// Visits the parent first, then its children in order; the lookups for a first match depend on
// that order. The walk can't be stopped early, so such callers ignore the nodes that come after
// their first hit.
void ForEachNode(const engine::Node& n, const std::function<void(const engine::Node&)>& f) {
  f(n);
  for (auto& c : n.Children()) ForEachNode(*c, f);
}

// Walks a JSON node and the templates it includes (each template once).
void ForEachJson(const json& j, const std::function<void(const json&)>& f, std::set<std::string>& seen) {
  // A file that failed to parse arrives as a discarded value, which is no object, so it is passed
  // over here without an exception.
  if (!j.is_object()) return;
  f(j);
  // The insert both tests and records the path, so a template that includes itself, directly or
  // through another, doesn't recurse forever. The caller owns `seen` and passes a fresh set for
  // each tree it wants walked in full.
  if (auto t = j.find("template"); t != j.end() && t->is_string() && seen.insert(t->get<std::string>()).second) {
    auto file = std::filesystem::path(engine::AssetRoot()) / "templates" / (t->get<std::string>() + ".json");
    ForEachJson(json::parse(screendata::Slurp(file), nullptr, false), f, seen);
  }
  // A node may have both a template and children of its own; both are walked, the template first.
  if (auto c = j.find("children"); c != j.end() && c->is_array())
    for (const auto& child : *c) ForEachJson(child, f, seen);
}

// The JSON of every screen file, every row template and Home's overlays, with what they
// include.
std::vector<std::pair<std::string, json>> AllData() {
  // Parsing runs with exceptions off, so a broken file becomes a discarded value in the list
  // instead of ending the test. The string beside each value only labels failures.
  std::vector<std::pair<std::string, json>> out;
  for (const auto& file : screendata::ScreenFiles())
    out.emplace_back(file.filename().string(), json::parse(screendata::Slurp(file), nullptr, false));
  auto paths = TemplatePaths();
  // Adding to the set keeps an overlay that the table also lists from appearing twice. Both
  // iterators have to come from the same container, so HomeOverlays must return a reference to one
  // lasting list and not a fresh copy.
  paths.insert(screendata::HomeOverlays().begin(), screendata::HomeOverlays().end());
  for (const auto& path : paths) {
    auto file = std::filesystem::path(engine::AssetRoot()) / "templates" / (path + ".json");
    out.emplace_back(path, json::parse(screendata::Slurp(file), nullptr, false));
  }
  return out;
}

// Tells wording from figures and signs: "50" or "--:--" has no letter, "50 coins" has. An empty
// string has none either.
bool HasLetter(const std::string& s) {
  // The bytes are read as unsigned because isalpha is undefined for negative values, which a plain
  // char can yield for UTF-8 text.
  for (unsigned char c : s)
    if (std::isalpha(c)) return true;
  return false;
}

}  // namespace

TEST_F(MenuScene, EveryScreenFileLoadsAsOneScreenNamedLikeItsFile) {
  auto files = screendata::ScreenFiles();
  // Without this an empty or misplaced folder would let the loops over the files pass with nothing
  // checked.
  ASSERT_FALSE(files.empty()) << "no screen files in " << screendata::MenusFolder();
  std::set<std::string> screens;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    // With exceptions off, a syntax error reaches the assertion below, which reports it under the
    // file's name from the trace.
    json j = json::parse(screendata::Slurp(file), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "not valid JSON";
    ASSERT_TRUE(j.is_object());
    // value() throws on anything but an object, hence the assertion before it. For Shop.json the
    // root must say "Shop".
    EXPECT_EQ(j.value("screen", std::string()), file.stem().string()) << "the root names the file's screen";
    EXPECT_TRUE(screens.insert(file.stem().string()).second);
    // The default is true, so leaving the field out fails too: a screen has to state that it
    // starts inactive.
    EXPECT_FALSE(j.value("active", true)) << "a screen waits for its activation";
  }
  for (const auto& path : screendata::HomeOverlays()) {
    json j = json::parse(screendata::Slurp(std::filesystem::path(engine::AssetRoot()) / "templates" / (path + ".json")),
                         nullptr, false);
    ASSERT_TRUE(j.is_object()) << path;
    // An overlay's file name need not match its screen, unlike a screen file's; it only has to
    // name one.
    EXPECT_FALSE(j.value("screen", std::string()).empty()) << path << " names its group";
    screens.insert(j.value("screen", std::string()));
  }
  // Every screen and group of the stake, profile, social, tournament, notification and shop
  // screens is there, under the exact name the registry uses (groups nest inside a screen).
  for (const auto& file : files) {
    std::set<std::string> seen;
    ForEachJson(json::parse(screendata::Slurp(file), nullptr, false), [&](const json& n) {
      // Collects the names of nested groups, including those inside included templates. The name
      // check below needs this walk finished, as a group has no file of its own to add it.
      if (auto s = n.find("screen"); s != n.end() && s->is_string()) screens.insert(s->get<std::string>());
    }, seen);
  }
  for (const char* name : {"SelectAmount", "MatchMaking", "Profile", "EditProfile", "Settings", "ReferralCode",
                           "HowToPlay", "LeaderBoard&Friends", "PlayWithFriends", "BlockedUsers", "FriendList",
                           "Friends", "Tournament", "EnterTournament", "TournamentTermsPopUp", "TournamentFixture",
                           "TournamentSpectate", "Notifications", "Shop"})
    EXPECT_TRUE(screens.count(name)) << "no screen \"" << name << "\"";
  // The JSON checks so far read the files directly; this one sends them through the engine's
  // loader.
  BuildAll();
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Every picture named in the data is one of the game's pictures.
  for (const auto& [name, j] : AllData()) {
    std::set<std::string> seen;
    // The name is captured through an initializer because a lambda can't capture a structured
    // binding directly before C++20.
    ForEachJson(j, [&, &name = name](const json& n) {
      if (auto s = n.find("sprite"); s != n.end() && s->is_string()) {
        // The sprite value is a path below the pictures folder and must include the extension,
        // since nothing is appended here.
        auto file = std::filesystem::path(engine::AssetRoot()) / "pictures" / s->get<std::string>();
        EXPECT_TRUE(std::filesystem::exists(file)) << name << ": no picture " << *s;
      }
    }, seen);
  }
}

TEST_F(MenuScene, EveryScreenAndRowHoldsTheWidgetsItsBehaviourLooksUp) {
  engine::Node* canvas = BuildAll();
  // The overlays get a map of their own because the scene may already include them; in one map
  // their keys would then count twice and fail the check for exactly one.
  Found scene, overlays;
  Collect(*canvas, "", true, scene);
  // A separate parent for the rows. The canvas has been collected by now, so the rows can't be
  // counted as part of a screen.
  engine::Node* rows = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Rows");
  for (const auto& path : TemplatePaths()) {
    engine::Node* row = engine::Templates::Instantiate(path, *rows);
    ASSERT_NE(row, nullptr) << path;
    // Unscoped, so the widgets are filed under the template's path, the same string that the table
    // uses. That lets rows and screens share one map.
    Collect(*row, path, false, scene);
  }
  // Home's overlays, as Home includes them (unless the scene already does).
  engine::Node* home = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Home");
  // Has to be set before Collect runs, which asks ScreenOf for the screen each node belongs to;
  // the table expects "settings" under Home.
  home->screen = "Home";
  for (const auto& path : screendata::HomeOverlays()) ASSERT_NE(engine::Templates::Instantiate(path, *home), nullptr);
  Collect(*home, "", true, overlays);
  // Checked before the counting, so that a loading error shows up as itself and not as a long list
  // of missing widgets.
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Counts the nodes at one place with one key and the wanted kind. Other kinds under the same key
  // add 0, and a key that isn't there gives 0 without adding an entry to the map.
  auto count = [](const Found& found, const Expected& e, const char* key) {
    int n = 0;
    if (auto it = found.find({e.where, key}); it != found.end())
      for (auto [kind, k] : it->second) n += kind == e.kind ? k : 0;
    return n;
  };
  for (const auto& e : Table())
    for (const char* key : e.keys) {
      int n = count(scene, e, key);
      // The overlays are only a fallback. The two counts are not summed, so a widget present in
      // both still gives 1, while two in the scene give 2 and fail.
      if (n == 0) n = count(overlays, e, key);
      EXPECT_EQ(n, 1) << e.where << " needs exactly one " << KindName(e.kind) << " \"" << key << "\"";
    }
  // No screen registers a key twice within one kind: the registry would refuse it.
  for (const Found* found : {&scene, &overlays})
    for (const auto& [at, kinds] : *found)
      for (auto [kind, n] : kinds)
        EXPECT_LE(n, 1) << at.first << " has " << n << " of " << KindName(kind) << " \"" << at.second << "\"";
}

TEST_F(MenuScene, ListsAreLaidOutTheWayTheirOwnersReadThem) {
  engine::Node* canvas = BuildAll();
  // Returns the first node in tree order with this key on this screen, whatever its kind, or null.
  // The walk hands out const nodes; casting that away is valid because the canvas itself isn't
  // const.
  auto keyed = [&](const std::string& screen, const std::string& key) -> engine::Node* {
    engine::Node* found = nullptr;
    ForEachNode(*canvas, [&](const engine::Node& n) {
      if (!found && n.key == key && ScreenOf(n) == screen) found = const_cast<engine::Node*>(&n);
    });
    return found;
  };
  // A row that hides itself finds the empty-state label as its container's next sibling.
  struct Pair {
    const char* screen;
    const char* container;
    const char* empty;
  } pairs[] = {
      {"LeaderBoard&Friends", "leaderBoardContent", "noUsers"},
      {"LeaderBoard&Friends", "friendsContent", "noFriends"},
      {"PlayWithFriends", "friendListContent", "noFriendsFound"},
      {"PlayWithFriends", "gameRequestsContent", "noGameRequests"},
      {"BlockedUsers", "blockedUsersContent", "noBlockedUsers"},
      {"Tournament", "tournamentsContent", "noTournaments"},
      {"Notifications", "notificationsContent", "noNotifications"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.screen) + "/" + p.container);
    engine::Node* content = keyed(p.screen, p.container);
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->Parent(), nullptr);
    const auto& siblings = content->Parent()->Children();
    // The children are held by owning pointers, so the raw addresses are compared. The search
    // can't miss, as `content` comes from this very parent, which makes `at + 1` a valid position.
    auto at = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == content; });
    // A container that is the last child has no sibling to read, so the test must stop before the
    // dereference below.
    ASSERT_NE(at + 1, siblings.end());
    EXPECT_EQ((at + 1)->get()->key, p.empty);
    EXPECT_FALSE((at + 1)->get()->ActiveSelf()) << "the empty-state label waits for an empty list";
    EXPECT_EQ(content->ChildCount(), 0u) << "rows come from the backend's lists";
    // The rows scroll: the container is the content of its scroll view.
    auto* view = dynamic_cast<engine::ScrollView*>(content->Parent());
    // The scroll view must be the direct parent: a layout node put in between makes the cast null.
    // It follows that the empty-state label is a child of the scroll view as well.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Content(), content);
  }
  // The shop keeps the first child of its item list and replaces the rest.
  engine::Node* items = keyed("Shop", "itemsContent");
  ASSERT_NE(items, nullptr);
  // Both other cases are wrong for that owner: with no child there is nothing to keep, and a
  // second one is a row that should have come from the shop's data.
  EXPECT_EQ(items->ChildCount(), 1u);

  // Theme and deck lists start with the built-in item; the emoji list starts empty.
  engine::Node* rows = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Rows");
  // Only the first element spells out the pair; it fixes the type that the braces after it are
  // converted to.
  for (auto [path, defaults] : {std::pair{"UI/CardDecksDataHolder", 1u}, {"UI/SkinsDataHolder", 1u},
                                {"UI/EmojisDataHolder", 0u}}) {
    engine::Node* holder = engine::Templates::Instantiate(path, *rows);
    ASSERT_NE(holder, nullptr) << path;
    engine::Node* content = holder->FindByKey("content");
    ASSERT_NE(content, nullptr) << path;
    EXPECT_EQ(content->ChildCount(), defaults) << path;
    // The emoji list has no child 0 to look at, so only the lists with a built-in item are asked
    // for its buy button.
    if (defaults) {
      EXPECT_NE(content->Children()[0]->FindByKey("buyButton"), nullptr) << path;
    }
  }
  // The register button's label is the first text inside it.
  engine::Node* entry = engine::Templates::Instantiate("UI/TournamentEntry", *rows);
  ASSERT_NE(entry, nullptr);
  engine::Node* reg = entry->FindByKey("registerButton");
  ASSERT_NE(reg, nullptr);
  engine::Text* first = nullptr;
  // Relies on the parent-first order of the walk. Another text placed ahead of the label inside
  // the button would be taken instead and fail the key check.
  ForEachNode(*reg, [&](const engine::Node& n) {
    if (!first) first = const_cast<engine::Text*>(dynamic_cast<const engine::Text*>(&n));
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->key, "registerBtnText");

  // Every badge row can show each badge the backend hands out.
  ForEachNode(*canvas, [&](const engine::Node& n) {
    // The rows are found by their tag, so a badge row added to any screen is covered without being
    // listed here.
    if (n.tag != "badges") return;
    for (const char* badge : {"bronze", "silver", "gold"})
      EXPECT_NE(n.Find(badge), nullptr) << ScreenOf(n) << "/" << n.key << " lacks the badge " << badge;
  });
}

TEST_F(MenuScene, TextsComeFromTheLocalizationInBothLanguages) {
  for (const auto& [name, j] : AllData()) {
    std::set<std::string> seen;
    ForEachJson(j, [&, &name = name](const json& n) {
      const std::string who = name + ": " + n.value("name", std::string("?"));
      for (const char* field : {"text", "placeholder"}) {
        if (auto t = n.find(field); t != n.end() && t->is_string()) {
          // Only letters are refused, so a placeholder figure such as "0" may stand in the data.
          EXPECT_FALSE(HasLetter(t->get<std::string>())) << who << " has the literal " << field << " " << *t;
        }
      }
      if (auto o = n.find("options"); o != n.end() && o->is_array()) {
        for (const auto& opt : *o) {
          // The type is tested first because get<std::string>() throws on a number. Options such
          // as "12" pass, month names written out would not.
          EXPECT_FALSE(opt.is_string() && HasLetter(opt.get<std::string>())) << who;
        }
      }
      std::vector<std::string> keys;
      if (auto cs = n.find("components"); cs != n.end() && cs->is_array())
        for (const auto& c : *cs)
          if (auto k = c.find("localizationKey"); k != c.end() && k->is_string()) keys.push_back(k->get<std::string>());
      for (const auto& key : keys)
        for (GameLanguage lang : {GameLanguage::English, GameLanguage::Swahili}) {
          // A key that is missing and a key with an empty text both count as untranslated; the
          // value is dereferenced only when there is one.
          auto value = library->GetLocalizedValue(lang, key);
          EXPECT_TRUE(value && !value->empty()) << who << ": no text for \"" << key << "\" in language "
                                                << static_cast<int>(lang);
        }
    }, seen);
  }
  // Built in Swahili, the screens show Swahili, and switch with the language.
  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  engine::Node* canvas = BuildAll();
  engine::Node* howToPlay = screendata::ScreenRoot(*canvas, "HowToPlay");
  ASSERT_NE(howToPlay, nullptr);
  auto* title = dynamic_cast<engine::Text*>(howToPlay->Find("Title"));
  ASSERT_NE(title, nullptr);
  // The fallback keeps a missing translation from being dereferenced; the comparison is then made
  // with "?".
  EXPECT_EQ(title->text, library->GetLocalizedValue(GameLanguage::Swahili, "howToPlay").value_or("?"));
  PlayerState::SetGameLanguage(GameLanguage::English);
  // The screens are not rebuilt: the same title node has to change its text in response to this
  // event.
  HelperUtil::onLanguageUpdate.Invoke(GameLanguage::English);
  EXPECT_EQ(title->text, library->GetLocalizedValue(GameLanguage::English, "howToPlay").value_or("?"));
  // An empty field's hint follows the language too.
  auto* search = dynamic_cast<engine::InputField*>(
      screendata::ScreenRoot(*canvas, "LeaderBoard&Friends")->FindByKey("searchLeaderBoard"));
  // The table lists this key for a button too, so the cast also makes sure that the lookup
  // returned the input field.
  ASSERT_NE(search, nullptr);
  // The canvas was built in Swahili, so an English hint here can only come from the update event.
  EXPECT_EQ(search->placeholder, library->GetLocalizedValue(GameLanguage::English, "search").value_or("?"));
  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  HelperUtil::onLanguageUpdate.Invoke(GameLanguage::Swahili);
  // Switching back shows that the hint follows repeated changes and not just the first.
  EXPECT_EQ(search->placeholder, library->GetLocalizedValue(GameLanguage::Swahili, "search").value_or("?"));
}

TEST_F(MenuScene, EverythingStaysOnThePhoneCanvasAndInsideItsRow) {
  // Half a unit absorbs float rounding in the computed rectangles: against a right edge of 540, a
  // node ending at 540.4 passes and one ending at 540.6 fails.
  constexpr float kSlack = 0.5f;
  // The y axis points up, so bottom is the smaller value and top the larger one.
  auto inside = [&](const app::CanvasRect& r, const app::CanvasRect& box) {
    return r.left >= box.left - kSlack && r.right <= box.right + kSlack && r.bottom >= box.bottom - kSlack &&
           r.top <= box.top + kSlack;
  };
  auto describe = [](const engine::Node& n, const app::CanvasRect& r) {
    return std::string(n.name) + " [" + std::to_string(r.left) + ", " + std::to_string(r.bottom) + " .. " +
           std::to_string(r.right) + ", " + std::to_string(r.top) + "]";
  };
  // A text box is at least one line high.
  auto lineFits = [](const engine::Node& n) {
    // Nodes that aren't texts pass. For a font size of 40 the box must be at least 39.5 high; the
    // length of the text plays no part.
    auto* t = dynamic_cast<const engine::Text*>(&n);
    return !t || t->fontSize <= std::fabs(t->PixelSize().y) + kSlack;
  };
  engine::Node* canvas = BuildAll();
  // The origin is the centre of the canvas, which gives 540 + 540 = 1080 across and 960 + 960 =
  // 1920 upwards.
  app::CanvasRect phone{-540, -960, 540, 960};
  // The walk ignores the active flag, so screens still waiting for their activation are measured
  // as well.
  for (auto& root : canvas->Children())
    ForEachNode(*root, [&](const engine::Node& n) {
      app::CanvasRect r = app::NodeRect(n);
      EXPECT_TRUE(inside(r, phone)) << root->screen << ": " << describe(n, r) << " leaves the 1080x1920 canvas";
      EXPECT_TRUE(lineFits(n)) << root->screen << ": " << n.name << " is lower than its font";
    });
  engine::Node* rows = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Rows");
  // Puts the rectangles below this node on the same scale as the phone rectangle, so it has to be
  // set before any of them is read.
  rows->pixelsPerUnit = 1;
  for (const auto& path : screendata::HomeOverlays()) {
    engine::Node* overlay = engine::Templates::Instantiate(path, *rows);
    ASSERT_NE(overlay, nullptr) << path;
    // The overlay's root is measured too, because it covers the phone itself; a row's root below
    // serves as the box instead.
    ForEachNode(*overlay, [&](const engine::Node& n) {
      app::CanvasRect r = app::NodeRect(n);
      EXPECT_TRUE(inside(r, phone)) << path << ": " << describe(n, r) << " leaves the 1080x1920 canvas";
      EXPECT_TRUE(lineFits(n)) << path << ": " << n.name << " is lower than its font";
    });
  }
  for (const auto& path : TemplatePaths()) {
    engine::Node* row = engine::Templates::Instantiate(path, *rows);
    ASSERT_NE(row, nullptr) << path;
    // A row is measured against its own root and not the phone, since its final place is up to the
    // list that holds it.
    app::CanvasRect box = app::NodeRect(*row);
    for (auto& child : row->Children())
      ForEachNode(*child, [&](const engine::Node& n) {
        // Skips this node only; its children are still visited and measured. A node with just one
        // side of zero is checked like any other.
        if (n.size.x == 0 && n.size.y == 0) return;  // pure grouping nodes
        app::CanvasRect r = app::NodeRect(n);
        EXPECT_TRUE(inside(r, box)) << path << ": " << describe(n, r) << " leaves its row";
        EXPECT_TRUE(lineFits(n)) << path << ": " << n.name << " is lower than its font";
      });
  }
}
