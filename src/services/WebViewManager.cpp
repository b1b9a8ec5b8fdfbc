/*
 * Opens web and store pages outside the game and tells the game when a web page is done with.
 * OpenPage turns a known page name into an address for OpenBrowser, which shows the loading
 * screen, hands the address to the replaceable browser and ends in OnBrowserClosed: at once when
 * opening fails or the browser does not cover the game, otherwise when CloseBrowser is called. The
 * callback waiting for that sits in a single process-wide slot.
 */
#include "services/WebViewManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

extern char** environ;

namespace web {

// Wants a lower-case scheme, something other than a slash after it, and no space or control
// character anywhere; bytes above 127 pass.
bool IsWebAddress(const std::string& url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest[0] == '/') return false;
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  return true;
}

// Only letters, digits, dots and underscores may follow the prefix, so an id such as
// com.example.game passes and one followed by "&" and more parameters does not.
bool IsStoreAddress(const std::string& url) {
  static const std::string prefix = "market://details?id=";
  if (url.rfind(prefix, 0) != 0 || url.size() == prefix.size()) return false;
  for (std::size_t i = prefix.size(); i < url.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(ch) && ch != '.' && ch != '_') return false;
  }
  return true;
}

std::string SystemBrowser::Program() {
  const char* chosen = std::getenv("TARQUELL_BROWSER");
  return chosen && *chosen ? chosen : "xdg-open";
}

bool SystemBrowser::Open(const std::string& url, const std::string& /*title*/) {
  if (!IsWebAddress(url) && !IsStoreAddress(url)) return false;
  const std::string program = Program();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser's chatter must not mix with drive mode's answers on standard output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = program, arg1 = url;
  // The address is a single argument and no shell is involved here, so an "&" in it has no special
  // meaning at this step.
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns the error number itself. Success means only that the
  // program started; its exit status comes later and is just logged.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open returns once the browser has the address; its status says whether it did.
  // Reaped on a thread of its own so the frame never waits on it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      DebugMessage::Write(engine::log::Level::Warning, "Browser exited with a failure:::");
  }).detach();
  return true;
}

}  // namespace web

namespace {

std::function<void()>& PendingClosed() {
  static std::function<void()> closed;
  return closed;
}

std::string L(const std::string& key) {
  if (!HelperUtil::HasGameLibrary()) return {};
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(std::string());
}

}  // namespace

std::shared_ptr<web::Browser>& WebViewManager::Browser() {
  static std::shared_ptr<web::Browser> browser = std::make_shared<web::SystemBrowser>();
  return browser;
}

void WebViewManager::OpenBrowser(const std::string& Url, const std::string& pageTitle,
                                 std::function<void()> onClosed) {
  // A blank address returns before the loading screen is shown, and onClosed is then not called.
  bool blank = true;
  for (unsigned char ch : Url)
    if (!std::isspace(ch)) blank = false;
  if (blank) return;
  PendingClosed() = std::move(onClosed);
  HelperUtil::ShowLoading();
  auto& browser = Browser();
  if (!browser || !browser->Open(Url, pageTitle)) {
    DebugMessage::Log("Browser could not be opened::: " + Url);
    // Hides the loading screen and runs onClosed on failure too, so a caller waiting for it can go
    // on.
    OnBrowserClosed();
    const std::string message = L("browserFailed");
    // The page service is the process's: its notice goes to the client whose step opened it.
    auto* eng = engine::Engine::Current();
    if (auto* toasts = eng ? ToastManager::On(*eng) : nullptr; toasts && !message.empty())
      toasts->ShowToast(message, 3);
    return;
  }
  if (!browser->CoversGame()) OnBrowserClosed();
}

void WebViewManager::CloseBrowser() { OnBrowserClosed(); }

void WebViewManager::OnBrowserClosed() {
  HelperUtil::HideLoading();
  // The callback is taken out of the slot before it runs, so it may open another page and set a
  // new one without having it erased. A moved-from std::function has no specified content, hence
  // the explicit nullptr.
  auto closed = std::move(PendingClosed());
  PendingClosed() = nullptr;
  if (closed) closed();
  onBrowserClosed.Invoke();
}

std::string WebViewManager::PageTitle(const std::string& pageName) {
  if (pageName == "howToPlay") return "How To Play";
  if (pageName == "privacy") return "Privacy Policy";
  if (pageName == "terms") return "Terms & Conditions";
  if (pageName == "tournamentRules") return "Tournament Rules";
  return {};
}

bool WebViewManager::OpenStore(const std::string& address) {
  auto& browser = Browser();
  return browser && browser->Open(address, "store");
}

void WebViewManager::OpenPage(const std::string& pageName) {
  // PageTitle doubles as the list of known pages: an empty title means the name is not one of
  // them, and nothing opens.
  if (!HelperUtil::HasGameLibrary() || PageTitle(pageName).empty()) return;
  OpenBrowser(HelperUtil::GameLibrary().GetLinksURL() + pageName, PageTitle(pageName));
}
