#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Services.h"

using namespace engine;

namespace {
std::string TempDir(const char* tag) {
  std::string tmpl = std::string(::testing::TempDir()) + "/tq_" + tag + "_XXXXXX";
  char* made = ::mkdtemp(tmpl.data());
  return made ? std::string(made) : std::string();
}

void CheckTypedStore(Preferences& p) {
  EXPECT_EQ(p.GetInt("missing", 7), 7);
  p.SetInt("i", 42);
  p.SetFloat("f", 0.25f);
  p.SetString("s", std::string("a\0b", 3));
  EXPECT_EQ(p.GetInt("i"), 42);
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.25f);
  EXPECT_EQ(p.GetString("s"), std::string("a\0b", 3));
  EXPECT_EQ(p.GetInt("s", -1), -1);  // a value keeps its type
  EXPECT_TRUE(p.HasKey("f"));
  p.DeleteKey("f");
  EXPECT_FALSE(p.HasKey("f"));
  p.SetString("i", "now text");
  EXPECT_EQ(p.GetString("i"), "now text");
  p.DeleteAll();
  EXPECT_FALSE(p.HasKey("i"));
}
}  // namespace

TEST(Preferences, MemoryAndSqliteBehaveAlike) {
  MemoryPreferences mem;
  CheckTypedStore(mem);
  std::string dir = TempDir("prefs");
  SqlitePreferences sql(dir + "/prefs.db");
  ASSERT_TRUE(sql.Ok());
  CheckTypedStore(sql);
}

TEST(Preferences, WriteSurvivesSigkill) {
  std::string dir = TempDir("kill");
  std::string file = dir + "/prefs.db";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SqlitePreferences p(file);
    p.SetString("gameLanguage", "1");
    p.SetInt("sound", 0);
    ::kill(::getpid(), SIGKILL);  // no destructor, no close
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  SqlitePreferences again(file);
  EXPECT_EQ(again.GetString("gameLanguage"), "1");
  EXPECT_EQ(again.GetInt("sound", 1), 0);
}

TEST(Preferences, UnopenableFileGivesDefaults) {
  SqlitePreferences p("/proc/definitely/not/here.db");
  EXPECT_FALSE(p.Ok());
  p.SetInt("x", 1);
  EXPECT_EQ(p.GetInt("x", 5), 5);
}

TEST(Credentials, FileStoreIsOwnerOnlyAndAtomic) {
  std::string dir = TempDir("cred") + "/secrets";
  FileCredentialStore store(dir);
  EXPECT_FALSE(store.Get("access-token"));
  ASSERT_TRUE(store.Set("access-token", "Bearer abc"));
  EXPECT_EQ(store.Get("access-token").value_or(""), "Bearer abc");
  struct stat st {};
  for (auto& entry : std::filesystem::directory_iterator(dir)) {
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
  }
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  store.Set("access-token", "Bearer xyz");
  EXPECT_EQ(store.Get("access-token").value_or(""), "Bearer xyz");
  store.Delete("access-token");
  EXPECT_FALSE(store.Get("access-token"));
}

TEST(Audio, SilentDeviceRecordsAndTracksPlaying) {
  SilentAudioDevice dev;
  auto src = dev.CreateSource("movement");
  src->clip = AssetClip("sounds/timer.ogg");
  src->loop = true;
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  src->Resume();
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(dev.Count("play", "sounds/timer.ogg"), 1u);
  EXPECT_EQ(dev.Calls().back().action, "stop");
}

TEST(DataFolder, CreatedOwnerOnly) {
  std::string dir = TempDir("data") + "/nested/tarquell";
  DataFolder::Set(dir);
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(DataFolder::File("x"), dir + "/x");
}
