// Runs every other test of this program again in a child process, with the debug log on,
// one shared log file and both standard streams captured, and looks for the marker that
// every access token of the tests carries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BackendFixture.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(NoTokenInLogs, AFullRunWritesNoAccessTokenToTheLogFileOrTheStandardStreams) {
  if (std::getenv("TQ_LOG_FILE")) GTEST_SKIP() << "already the checked run";
  char pattern[] = "/tmp/tq-token-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string logFile = dir + "/debug.log";
  const std::string streams = dir + "/streams.txt";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "TQ_LOG_FILE='" + logFile + "' TQ_LOG_ECHO=1 '" + self +
                              "' --gtest_filter='-NoTokenInLogs.*' > '" + streams + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The log rotates past its cap: the older file is part of what the run wrote.
  const std::string log = ReadAll(logFile + ".1") + ReadAll(logFile);
  const std::string out = ReadAll(streams);
  EXPECT_EQ(WEXITSTATUS(status), 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);

  // The run did log what it handled, the login answers among it, to both places.
  EXPECT_NE(log.find("Login response::: "), std::string::npos);
  EXPECT_NE(out.find("Login response::: "), std::string::npos);
  EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos);
  EXPECT_EQ(log.find(backend_test::kSecretMarker), std::string::npos);
  EXPECT_EQ(out.find(backend_test::kSecretMarker), std::string::npos);

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
