// The data folder as a user meets it: what one run stores there the next run finds, and
// a folder that is not the user's own to keep secrets in is refused before anything is
// written to it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "Process.h"

namespace {
std::string TempDir() {
  // mkdtemp overwrites the six X's in place, hence the writable buffer, and creates a new folder
  // with mode 0700 on each call.
  std::string t = std::string(::testing::TempDir()) + "/tq_data_XXXXXX";
  return ::mkdtemp(t.data());
}

// The last argument turns parse exceptions off: a malformed reply becomes a discarded value, which
// is not an object, so Ok returns false instead of throwing.
nlohmann::json Json(const std::string& line) { return nlohmann::json::parse(line, nullptr, false); }

Child DrivePractice(const std::string& dataDir) {
  return Child({TARQUELL_BINARY, "--headless", "--drive", "--practice", "--data-dir", dataDir});
}

bool Ok(Child& c, const std::string& command) {
  auto reply = Json(c.Ask(command));
  // The type check comes first because value() throws on anything but an object. A reply without
  // "ok" counts as a failure.
  return reply.is_object() && reply.value("ok", false);
}
}  // namespace

TEST(DataFolder, SoundTurnedOffInOneDriveRunIsOffInTheNext) {
  const std::string dir = TempDir();
  {
    Child c = DrivePractice(dir);
    ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":1})"));
    auto sound = Json(c.Ask(R"({"cmd":"get","path":"GamePlay/sound"})"));
    ASSERT_TRUE(sound.value("ok", false)) << sound.dump();
    ASSERT_TRUE(sound["node"]["value"].get<bool>());  // on in a fresh folder
    ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"GamePlay/settings"})"));
    ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":0.5})"));
    ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"GamePlay/sound"})"));
    sound = Json(c.Ask(R"({"cmd":"get","path":"GamePlay/sound"})"));
    ASSERT_FALSE(sound["node"]["value"].get<bool>());
    ASSERT_TRUE(Ok(c, R"({"cmd":"quit"})"));
    // The first process has ended before the second opens the same folder, so the two runs share
    // only what was stored on disk.
    ASSERT_EQ(c.Wait(), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/prefs.db"));
  Child again = DrivePractice(dir);
  ASSERT_TRUE(Ok(again, R"({"cmd":"advance","seconds":1})"));
  auto sound = Json(again.Ask(R"({"cmd":"get","path":"GamePlay/sound"})"));
  ASSERT_TRUE(sound.value("ok", false)) << sound.dump();
  // A fresh folder starts with the sound on, as checked above, so off here can only come from the
  // first run.
  EXPECT_FALSE(sound["node"]["value"].get<bool>());
  ASSERT_TRUE(Ok(again, R"({"cmd":"quit"})"));
  EXPECT_EQ(again.Wait(), 0);
}

TEST(DataFolder, AFolderOtherUsersCanWriteToIsRefusedAndLeftAsItWas) {
  // Open to everyone, open to everyone with the sticky bit, and open to the group alone: each is
  // refused.
  for (mode_t mode : {0777, 01777, 0770}) {
    // The trace prints the mode in decimal: 511, 1023 and 504 for these three.
    SCOPED_TRACE(mode);
    const std::string dir = TempDir();
    ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
    Child c({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir});
    // No command is sent, so the refusal has to come from startup itself.
    c.CloseInput();
    EXPECT_NE(c.Wait(), 0);
    const std::string err = c.Stderr();
    EXPECT_NE(err.find(dir), std::string::npos) << err;
    EXPECT_NE(err.find("can be written by other users"), std::string::npos) << err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits but keeps the sticky bit, so 01777 is compared whole.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

TEST(DataFolder, AnExistingFolderOfTheUserKeepsItsMode) {
  const std::string dir = TempDir();
  // Others may read this folder but not write to it, so it is accepted. The mode also differs from
  // the 0700 that mkdtemp gave, so a program that tightened it would be caught below.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  Child c({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir});
  ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":0.5})"));
  ASSERT_TRUE(Ok(c, R"({"cmd":"quit"})"));
  EXPECT_EQ(c.Wait(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A folder that does not exist yet is made owner-only.
  const std::string fresh = TempDir() + "/new/tarquell";
  // Both "new" and "tarquell" are missing here, so the program has to create the parent too; only
  // the last folder's mode is checked.
  Child d({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", fresh});
  ASSERT_TRUE(Ok(d, R"({"cmd":"quit"})"));
  EXPECT_EQ(d.Wait(), 0);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}
