#pragma once
// Sharing the invitation. A phone opens its share sheet; this program has no such sheet,
// so the desktop one puts the text on the clipboard and says so in a toast.
#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

namespace share {

enum class ShareResult { Unknown, Shared, Dismissed, Failed };
const char* ResultName(ShareResult r);

// The system's share sheet: `done` runs on the main thread with what the player did and
// the app that took the text (empty when none).
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void Open(const std::string& subject, const std::string& text,
                    std::function<void(ShareResult, const std::string& app)> done) = 0;
};

// Where copied text goes. The desktop front end sets the window system's clipboard; the
// headless program keeps the text in memory, where drive mode can read it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool SetText(const std::string& text) = 0;
  virtual std::string GetText() const = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override {
    text_ = text;
    return true;
  }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace share

class AppContext;

namespace share {

// Copies the text and shows the localized "inviteCopied" toast of the client's context.
class ClipboardShareSheet : public ShareSheet {
 public:
  ClipboardShareSheet(std::shared_ptr<Clipboard> clipboard, AppContext& app)
      : clipboard_(std::move(clipboard)), app_(app) {}
  void Open(const std::string& subject, const std::string& text,
            std::function<void(ShareResult, const std::string& app)> done) override;

 private:
  std::shared_ptr<Clipboard> clipboard_;
  AppContext& app_;
};

}  // namespace share

class Share : public engine::Component {
 public:
  // The context's Share under its engine's persistent root; later calls for the same
  // context return it. A null sheet means the clipboard sheet over the process clipboard
  // (see Clipboard()).
  static Share* Create(AppContext& app, std::shared_ptr<share::ShareSheet> sheet = nullptr);
  ~Share() override;
  void OnDestroy() override;

  // Opens the share sheet with the invitation at the end of this frame.
  void Invite();
  // "Let's Play! Download Tarquell at https://<host>/appDownload.html & Sign-up with my
  // referral code: <code>".
  static std::string InviteText(const std::string& webHost, const std::string& referralCode);
  // The host of the web-page address of the configuration ("127.0.0.1:3000" for
  // "http://127.0.0.1:3000/pages/").
  static std::string WebHost(const std::string& linksUrl);

  // The process clipboard; the desktop front end replaces it at start.
  static std::shared_ptr<share::Clipboard>& Clipboard();

  static constexpr const char* subject = "Tarquell";

 private:
  void Leave();
  AppContext* app_ = nullptr;
  std::shared_ptr<share::ShareSheet> sheet_;
};
