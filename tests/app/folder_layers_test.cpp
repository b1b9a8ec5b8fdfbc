// The folders of src/ stand in one order, each on those below it only: engine,
// configuration, state, shell, pictures, connectivity, session, online, backend, services,
// gameplay, menus, app. An include of a folder above its own is a loop between folders in
// the making, so it is named here, file and line, before it lands. The libraries of
// CMakeLists.txt link in the same order, each the folders its files include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The configuration and its texts (with the log, which the configuration's flag opens)
// stand right above the engine, then the player's state and wallet: every other room
// reads them, and the shell object hands them the configuration it holds.
const std::vector<std::string> kLayers = {"engine", "configuration", "state", "shell", "pictures",
                                          "connectivity", "session", "online", "backend", "services",
                                          "gameplay", "menus", "app"};

// The match model: plain state and rules that know no screen, no clock and no network.
const std::set<std::string> kModel = {"gameplay/SuitAndSide.h", "gameplay/Rules.h", "gameplay/Match.h",
                                      "gameplay/Expert.h", "gameplay/ExpertReview.h"};

struct Include {
  std::string from;  // "gameplay/Match.cpp"
  int line;
  std::string to;  // "engine/Random.h"
};

std::vector<Include> IncludesOfSrc() {
  const fs::path src = fs::path(TARQUELL_SOURCE_DIR) / "src";
  // Quoted, or in angle brackets when the path starts with a folder of src/.
  const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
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
      if (!std::regex_search(text, m, include)) continue;
      const std::string to = m[1].matched ? m[1].str() : m[2].str();
      if (m[1].matched || (to.find('/') != std::string::npos && fs::is_directory(src / to.substr(0, to.find('/')))))
        out.push_back({fs::relative(e.path(), src).generic_string(), n, to});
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

// The libraries of CMakeLists.txt: each folder's library links only libraries of folders
// below it, and links every folder its files include (the front ends' two libraries, of
// src/app, share one list), so the link order is the folders' order and no library finds
// a symbol only by luck of what another one pulled in.
std::map<std::string, std::set<std::string>> LinkedFolders() {
  std::ifstream in(fs::path(TARQUELL_SOURCE_DIR) / "CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  std::map<std::string, std::set<std::string>> links;
  const std::regex module(R"re(tarquell_module\((\w+)([^)]*)\))re");
  const std::regex front(R"re(target_link_libraries\(tq_front\s+PUBLIC([^)]*)\))re");
  const std::regex library(R"re(\btq_(\w+))re");
  auto read = [&](const std::string& folder, const std::string& list) {
    auto& into = links[folder];
    for (std::sregex_iterator it(list.begin(), list.end(), library), end; it != end; ++it) into.insert((*it)[1]);
  };
  for (std::sregex_iterator it(all.begin(), all.end(), module), end; it != end; ++it) read((*it)[1], (*it)[2]);
  if (std::smatch m; std::regex_search(all, m, front)) read("app", m[1]);
  return links;
}

TEST(FolderLayers, EachLibraryLinksTheFoldersItIncludesAndOnlyFoldersBelowIt) {
  const auto links = LinkedFolders();
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < kLayers.size(); ++i) rank[kLayers[i]] = i;
  std::vector<std::string> wrong;
  for (const auto& folder : kLayers)
    if (!links.count(folder)) wrong.push_back(folder + ": no library in CMakeLists.txt");
  for (const auto& [folder, linked] : links) {
    if (!rank.count(folder)) {
      wrong.push_back("tq_" + folder + ": the library of no folder");
      continue;
    }
    for (const auto& other : linked)
      if (rank.count(other) && rank[other] >= rank[folder]) wrong.push_back("tq_" + folder + " links tq_" + other);
  }
  std::set<std::string> unlinked;
  for (const auto& inc : IncludesOfSrc()) {
    const std::string from = FolderOf(inc.from), to = FolderOf(inc.to);
    if (from != to && links.count(from) && !links.at(from).count(to)) unlinked.insert(from + " includes " + to);
  }
  for (const auto& u : unlinked) wrong.push_back(u + " but does not link it");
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
