// The folders of src/ stand in one order, each on those below it only: engine, shell,
// pictures, connectivity, session, online, backend, services, gameplay, menus, app (the
// libraries link in this order too, see CMakeLists.txt). An include of a folder above its own is a loop between folders in
// the making, so it is named here, file and line, before it lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"engine",  "shell",   "pictures", "connectivity", "session", "online",
                                          "backend", "services", "gameplay", "menus",       "app"};

// The match model: plain state and rules that know no screen, no clock and no network.
const std::set<std::string> kModel = {"gameplay/SuitAndSide.h", "gameplay/Rules.h", "gameplay/Match.h",
                                      "gameplay/Expert.h", "gameplay/ExpertReview.h"};

// The configuration and its texts (with the log, which the configuration's flag opens):
// read by every room of the shell and above, so they reach only the engine and each
// other, and are the next room to stand in a folder of its own below the shell. The shell
// object hands them the configuration it holds.
const std::set<std::string> kConfigurationAndTexts = {
    "shell/Enums.h",        "shell/GameLibrary.h", "shell/GameLibrary_Exclusive.h", "shell/GameMessages.h",
    "shell/DebugMessage.h", "shell/TimeFormat.h",  "shell/RegexUtil.h",             "shell/HalvornExtensions.h"};

struct Include {
  std::string from;  // "gameplay/Match.cpp"
  int line;
  std::string to;  // "engine/Random.h"
};

std::vector<Include> IncludesOfSrc() {
  const fs::path src = fs::path(TARQUELL_SOURCE_DIR) / "src";
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(e.path());
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
      ++n;
      std::smatch m;
      if (std::regex_search(text, m, include)) out.push_back({fs::relative(e.path(), src).generic_string(), n, m[1]});
    }
  }
  return out;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

TEST(FolderLayers, EveryIncludeReachesItsOwnFolderOrOneBelowIt) {
  const auto includes = IncludesOfSrc();
  ASSERT_GT(includes.size(), 500u) << "the sources were not found under " << TARQUELL_SOURCE_DIR;
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < kLayers.size(); ++i) rank[kLayers[i]] = i;
  std::vector<std::string> wrong;
  for (const auto& inc : includes) {
    const auto from = rank.find(FolderOf(inc.from));
    const auto to = rank.find(FolderOf(inc.to));
    if (from == rank.end()) {
      wrong.push_back(inc.from + ": a folder of no layer");
    } else if (inc.to.find('/') == std::string::npos || to == rank.end()) {
      // Every include of ours names its folder, so an include is never read as the wrong file.
      wrong.push_back(inc.from + ":" + std::to_string(inc.line) + ": \"" + inc.to + "\" names no folder of src/");
    } else if (to->second > from->second) {
      wrong.push_back(inc.from + ":" + std::to_string(inc.line) + ": " + from->first + " includes " + inc.to +
                      ", a folder above it");
    }
  }
  std::sort(wrong.begin(), wrong.end());
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const auto& w : wrong) all += w + "\n";
    return all;
  }();
}

// Each include by a file of `group` (a header and its .cpp) of a file that is neither in
// the engine nor in the group.
std::vector<std::string> ReachedOutside(const std::set<std::string>& group) {
  for (const auto& header : group)
    EXPECT_TRUE(fs::exists(fs::path(TARQUELL_SOURCE_DIR) / "src" / header)) << header << " moved: name it here anew";
  std::vector<std::string> wrong;
  for (const auto& inc : IncludesOfSrc()) {
    const std::string header = inc.from.substr(0, inc.from.rfind('.')) + ".h";
    if (group.count(header) && FolderOf(inc.to) != "engine" && !group.count(inc.to))
      wrong.push_back(inc.from + ":" + std::to_string(inc.line) + ": " + inc.to);
  }
  return wrong;
}

TEST(FolderLayers, TheMatchModelReachesNothingButTheEngineAndItself) {
  const auto wrong = ReachedOutside(kModel);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(FolderLayers, TheConfigurationAndTextsReachNothingButTheEngineAndThemselves) {
  const auto wrong = ReachedOutside(kConfigurationAndTexts);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// The engine is a platform for any game: a word of this one in its code or its comments
// is a part of the game that has slipped below the line.
TEST(FolderLayers, TheEngineKnowsNoWordOfTheGame) {
  const std::regex word(R"re(\b(cards?|suits?|trumps?|bids?|tricks?|badges?|coins?|stakes?|tournaments?)re"
                        R"re(|practice|opponents?|decks?|shop|avatars?|emoji|leaderboard|halvorn)\b)re",
                        std::regex::icase);
  std::vector<std::string> found;
  const fs::path engine = fs::path(TARQUELL_SOURCE_DIR) / "src" / "engine";
  for (const auto& e : fs::recursive_directory_iterator(engine)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(e.path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n)
      if (std::smatch m; std::regex_search(text, m, word))
        found.push_back(fs::relative(e.path(), engine).generic_string() + ":" + std::to_string(n) + ": " + m[1].str());
  }
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
