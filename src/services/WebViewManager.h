#pragma once
// The game's web pages (how to play, privacy, terms, tournament rules). A phone shows them
// in an in-app browser over the game; this program hands them to the system's browser,
// which opens beside the window, so the loading screen comes down as soon as the browser
// has been started (or has failed to start) instead of waiting for a close that never
// comes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace web {

class Browser {
 public:
  virtual ~Browser() = default;
  // Starts showing `url`; false when nothing could be started. Must not block on the
  // page loading.
  virtual bool Open(const std::string& url, const std::string& title) = 0;
  // True when the page covers the game until the player closes it (an in-app browser);
  // the browser then calls WebViewManager::OnBrowserClosed itself.
  virtual bool CoversGame() const { return false; }
};

// The desktop's own browser through xdg-open (or $TARQUELL_BROWSER, a program name),
// started without a shell so that nothing in an address is ever run as a command. Only
// http and https addresses are opened.
class SystemBrowser : public Browser {
 public:
  bool Open(const std::string& url, const std::string& title) override;
  static std::string Program();
};

// Remembers what would have been opened; for tests and drive mode.
class RecordingBrowser : public Browser {
 public:
  bool Open(const std::string& url, const std::string& title) override {
    opened.push_back({url, title});
    return succeed;
  }
  struct Page {
    std::string url, title;
  };
  std::vector<Page> opened;
  bool succeed = true;
};

// http:// or https:// followed by a host; no control characters or spaces anywhere.
bool IsWebAddress(const std::string& url);
// "market://details?id=" and a package name: the store page of an app.
bool IsStoreAddress(const std::string& url);

}  // namespace web

class WebViewManager {
 public:
  // `onClosed` runs once when the page is closed or handed over, or when it could not be
  // opened at all.
  static void OpenBrowser(const std::string& Url, const std::string& pageTitle,
                          std::function<void()> onClosed = nullptr);
  static void OpenExternalLink(const std::string& url) { OpenBrowser(url, ""); }
  static void CloseBrowser();
  static void OnBrowserClosed();

  // A page of the game by its name ("howToPlay", "privacy", "terms", "tournamentRules")
  // under the configuration's web-page address, with its title.
  static void OpenPage(const std::string& pageName);
  // The app's store page ("market://details?id=..."), handed to the desktop as it is.
  static bool OpenStore(const std::string& address);
  static std::string PageTitle(const std::string& pageName);

  // Raised when a page is closed (or, for the system browser, handed over), so a paused
  // practice match resumes its clock.
  static inline engine::Event<> onBrowserClosed;

  static std::shared_ptr<web::Browser>& Browser();
};
