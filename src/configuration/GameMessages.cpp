/*
 * Builds the texts shown to the player, in Swahili or English. Short texts are fetched by key from
 * the library's text table through Localized, while many sentences that carry numbers or names are
 * written out here in both languages, with IsSwahili choosing between them. Both ways ask
 * CurrentLanguage again on each call, so a language change takes effect with the next text built.
 * The language and the library come from functions kept in shared static slots, and without a
 * library each looked-up text is empty, so a source has to be set before texts are needed. The key
 * lists at the end name entries of that table.
 */
#include "configuration/GameMessages.h"

#include <algorithm>
#include <charconv>

#include "configuration/GameLibrary.h"
#include "engine/Engine.h"

namespace {

// The three slots are function-local statics, built on first call, so a setter may run even during
// another file's static initialisation. Each starts empty, and the readers test for that before
// calling it.
std::function<GameLanguage()>& LanguageSource() {
  static std::function<GameLanguage()> source;
  return source;
}
std::function<GameLibrary*()>& LibrarySource() {
  static std::function<GameLibrary*()> source;
  return source;
}
// Fallback for LibrarySource: Localized asks it only while no library source is set.
std::function<GameLibrary*()>& Configuration() {
  static std::function<GameLibrary*()> library;
  return library;
}

// Only ASCII letters change case: the texts are UTF-8 and a byte of a multi-byte
// character must never be altered.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
// Changes an ASCII first letter only. An empty text, or one that starts with a digit or a
// multi-byte character, comes back as it was.
std::string CapitaliseFirst(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Any language other than Swahili takes the English branch of the sentences written out in this
// file.
bool IsSwahili() { return GameMessages::CurrentLanguage() == GameLanguage::Swahili; }

std::string Shortest(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace

// The setters replace the stored function. Passing an empty one clears the slot, which brings the
// fallbacks in CurrentLanguage and Localized back into play.
void GameMessages::SetLanguageSource(std::function<GameLanguage()> source) { LanguageSource() = std::move(source); }
void GameMessages::SetLibrarySource(std::function<GameLibrary*()> source) { LibrarySource() = std::move(source); }
void GameMessages::SetConfiguration(std::function<GameLibrary*()> library) { Configuration() = std::move(library); }

// The source that was set wins, then the engine's saved preference, then English when no engine is
// running.
GameLanguage GameMessages::CurrentLanguage() {
  if (LanguageSource()) return LanguageSource()();
  // The preference holds the enumerator's number and is cast straight back, so renumbering
  // GameLanguage would change the meaning of choices already saved.
  if (auto* eng = engine::Engine::Current())
    return static_cast<GameLanguage>(eng->Prefs().GetInt(kLanguagePreference, 0));
  return GameLanguage::English;
}

// Gives an empty string, not an error, for a missing library or key. Wins relies on this to notice
// an absent text.
std::string GameMessages::Localized(const std::string& key) {
  GameLibrary* library = nullptr;
  // A library source that is set decides alone: if it returns null, the configuration is not tried
  // and the text is empty.
  if (LibrarySource()) library = LibrarySource()();
  else if (Configuration()) library = Configuration()();
  if (!library) return {};
  return library->GetLocalizedValue(CurrentLanguage(), key).value_or(std::string());
}

// A count of 1 uses "oneWin" when that text exists. Every other count, and 1 without that text,
// goes through "manyWins".
std::string GameMessages::Wins(int count) {
  const std::string n = std::to_string(count);
  if (count == 1)
    if (std::string one = Localized("oneWin"); !one.empty()) return one;
  std::string many = Localized("manyWins");
  const auto at = many.find("{0}");
  // Without a placeholder, or without the text at all, the number would be lost, so it is put in
  // front of the plain "wins" text instead.
  if (at == std::string::npos) return n + " " + Localized("wins");
  // The 3 is the length of "{0}". Only the first placeholder is filled.
  return many.replace(at, 3, n);
}

// The argument is itself a text key, and its text is the whole prompt; nothing is put before it as
// PleaseSelect does.
std::string GameMessages::PleaseEnter(const std::string& fieldName) { return Localized(fieldName); }

std::string GameMessages::PleaseSelect(const std::string& fieldName) {
  return Localized(GameMessagesKey::PleaseSelect) + " " + Lower(Localized(fieldName)) + ".";
}

std::string GameMessages::FieldLength(const std::string& fieldName, const std::string& characters) {
  if (!IsSwahili()) return Localized(fieldName) + " must contain " + characters + " characters.";
  std::string count = characters;
  // "at least 3" becomes " 3": the Swahili sentence already says "at least" (angalau).
  if (count.find("at least") != std::string::npos) count = count.substr(8);
  return Localized(fieldName) + " lazima liwe na angalau vibambo" + count + ".";
}

// Both arguments are text keys. The first text opens the sentence and gets a capital, while the
// second is lowered throughout: texts "password" and "New Code" give "Password and new code",
// followed by the "shouldBeSame" text, if "and" reads "and".
std::string GameMessages::MatchField(const std::string& firstField, const std::string& secondField) {
  return CapitaliseFirst(Localized(firstField)) + " " + Localized("and") + " " + Lower(Localized(secondField)) + " " +
         Localized("shouldBeSame");
}

std::string GameMessages::WinAmount(const std::string& coins) {
  if (IsSwahili()) return "Mshindi atajishindia sarafu " + coins + " za ziada.";
  return "The winner will win " + coins + " additional coins.";
}

std::string GameMessages::BuyItem(const std::string& itemName, const std::string& cost) {
  if (IsSwahili()) return "Ununue " + itemName + " kwa sarafu " + cost + "?";
  return "Buy " + itemName + " for " + cost + " coins?";
}

std::string GameMessages::WelcomeCoins(int coins) {
  const std::string n = std::to_string(coins);
  if (IsSwahili()) return "<b>Hongera!</b>\n\nUnaanza mchezo na sarafu " + n + ".";
  return "<b>Congratulations!</b>\n\nYou start the game with " + n + " coins.";
}

std::string GameMessages::Balance(int coins) {
  const std::string n = std::to_string(coins);
  if (IsSwahili()) return "Salio: sarafu " + n;
  return "Balance: " + n + " coins";
}

std::string GameMessages::StakeLine(int coins) {
  const std::string n = std::to_string(coins);
  if (IsSwahili()) return "Dau: sarafu " + n;
  return "Stake: " + n + " coins";
}

// The sign comes from the outcome, not from the number, so stake is passed as a positive amount. A
// stake of 50 reads "+50 coins" when won.
std::string GameMessages::ResultCoins(CoinOutcome outcome, int stake) {
  const std::string n = std::to_string(stake);
  // A true minus sign, as a price is written, not a hyphen.
  switch (outcome) {
    case CoinOutcome::won:
      return IsSwahili() ? std::string("Sarafu +") + n : std::string("+") + n + " coins";
    case CoinOutcome::lost:
      return IsSwahili() ? std::string("Sarafu \u2212") + n : std::string("\u2212") + n + " coins";
    // Any outcome other than won or lost reads as a returned stake, without an amount.
    default:
      return IsSwahili() ? "Dau limerudishwa" : "Stake returned";
  }
}

// Zero or less stands for no limit and gives the "off" text. LimitWaiting puts the same wording
// into its sentence.
std::string GameMessages::LimitChoice(int coins) {
  if (coins <= 0) return Localized("off");
  return IsSwahili() ? "Sarafu " + std::to_string(coins) : std::to_string(coins) + " coins";
}

std::string GameMessages::Duration(int seconds) {
  // Rounds up to whole minutes, so 61 seconds show as 2 minutes and a wait still running never
  // reads as zero. Negative times count as 0.
  const int minutes = std::max(0, (seconds + 59) / 60);
  // 90000 seconds are 1500 minutes: 1 day, 25 % 24 = 1 hour and 0 minutes, shown as "1 day 1 h".
  const int days = minutes / (24 * 60), hours = minutes / 60 % 24, mins = minutes % 60;
  std::string out;
  // Swahili puts the unit before the number, English after it. The space is added only between
  // parts.
  auto part = [&](int n, const char* en, const char* sw) {
    if (!out.empty()) out += " ";
    out += IsSwahili() ? std::string(sw) + " " + std::to_string(n) : std::to_string(n) + " " + en;
  };
  if (days) part(days, days == 1 ? "day" : "days", "siku");
  if (hours) part(hours, "h", "saa");
  // Zero parts are left out, but when nothing else was written the minutes stay, so the result is
  // "0 min" and never empty.
  if (mins || out.empty()) part(mins, "min", "dakika");
  return out;
}

// Negative totals are shown as 0, and Duration does the same for the time left.
std::string GameMessages::StakeStatus(int stakedToday, int lostToday, int resetsInSeconds) {
  const std::string staked = std::to_string(std::max(0, stakedToday)), lost = std::to_string(std::max(0, lostToday));
  if (IsSwahili())
    return "Leo: dau la sarafu " + staked + ", hasara ya sarafu " + lost + ". Inaanza upya baada ya " +
           Duration(resetsInSeconds) + ".";
  return "Today: " + staked + " coins staked, " + lost + " coins lost. It resets in " + Duration(resetsInSeconds) + ".";
}

std::string GameMessages::LimitWaiting(bool stakeLimit, int coins, int inSeconds) {
  const std::string value = LimitChoice(coins);
  if (IsSwahili())
    return std::string(stakeLimit ? "Kikomo cha dau" : "Kikomo cha hasara") + " kitakuwa " + value + " baada ya " +
           Duration(inSeconds) + ".";
  return std::string(stakeLimit ? "Your stake limit" : "Your loss limit") + " becomes " + value + " in " +
         Duration(inSeconds) + ".";
}

std::string GameMessages::CoolDownLeft(int seconds) {
  if (IsSwahili()) return "Uko mapumzikoni: hakuna michezo ya sarafu kwa " + Duration(seconds) + ".";
  return "You are taking a break: no games for coins for " + Duration(seconds) + ".";
}

// Only the exact text "7d" selects the week; any other length is worded as 24 hours, so a new
// length needs its own wording here.
std::string GameMessages::ConfirmCoolDown(const std::string& length) {
  const bool week = length == "7d";
  if (IsSwahili())
    return std::string("Upumzike kutoka michezo ya sarafu kwa ") + (week ? "siku 7" : "saa 24") +
           "? Mapumziko hayawezi kufupishwa.";
  return std::string("Take a break from games for coins for ") + (week ? "7 days" : "24 hours") +
         "? A break cannot be shortened.";
}

// Duration takes seconds, hence the factor 60; whole minutes pass through its rounding unchanged.
std::string GameMessages::PlayReminder(int minutes, int net) {
  const std::string played = Duration(minutes * 60);
  // Built by appending: GCC 12 warns falsely on a literal added to a temporary string.
  std::string result = net > 0 ? "+" : net < 0 ? "\u2212" : "";
  // The sign is already written, so the number follows without its own: -50 becomes the minus sign
  // and "50", and 0 has no sign.
  result += std::to_string(net < 0 ? -net : net);
  if (IsSwahili()) return "Umecheza michezo ya sarafu kwa " + played + ". Matokeo ya kipindi hiki: sarafu " + result + ".";
  return "You have played for coins for " + played + ". This session: " + result + " coins.";
}

std::string GameMessages::QuitStake(int stake) {
  const std::string n = std::to_string(stake);
  if (IsSwahili()) return "Uondoke na kupoteza dau lako la sarafu " + n + "?";
  return "Leave and lose your " + n + "-coin stake?";
}

std::string GameMessages::RejoinTimer(float time) {
  const std::string t = Shortest(time);
  if (IsSwahili()) return "Una sekunde " + t + " za kujiunga tena na mchezo wa mwisho.";
  return "You have " + t + " seconds to rejoin the last game.";
}

// Built once on the first call and shared afterwards, so the returned reference stays valid while
// the program runs.
const std::vector<std::string>& GameMessagesKey::All() {
  static const std::vector<std::string> keys = {
      VerifyEmail,       ServerError,      AcceptTermsAndConditions, ResetPassword,     CorrectpasswordFormat,
      InternetConnection, GuestLoginCheck, ProgressLost,             GivePermission,    ConfirmRandomGame,
      RandomMatch,       PlayWithFriends,  FindingPlayers,           PlayerFound,       SendRequest,
      AcceptRequest,     WaitingForFriend, RequestAccepted,          BidWon,            BidLose,
      QuitGame,          QuitTournament,   SelectAmount,             LostDueToInternet, OTPSent,
      CanNotPlayCard,    PleaseSelect,     PleaseEnter,              WonMessage,        LoseMessage,
      DrawMessage,       Bid,              RateUs,                   WelcomeBonus,      InDevelopment,
      OtherPlayerLeftWon, MatchPassword,   TournamentRules,          DeleteAccount,     SocialLoginFailed,
      TournamentEnded};
  return keys;
}

// All() plus keys written as plain literals, among them those that Wins and MatchField look up.
const std::vector<std::string>& GameMessagesKey::NamedKeys() {
  static const std::vector<std::string> keys = [] {
    // Works on a copy, so adding the further keys leaves the list behind All() unchanged.
    std::vector<std::string> k = All();
    for (const char* key : {
             // loading screen and popup buttons
             "loading", "continue", "cancel", "yes", "no", "back", "login", "buy", "accept", "reject", "update",
             "okay",
             // words composed into screen texts
             "coins", "wins", "oneWin", "manyWins", "youMark", "for", "purchased", "equipped", "owned", "select",
             "default", "you", "waiting", "tournament", "today",
             "start", "registered", "registerFor", "players", "prize", "winner", "runnerUp", "guest", "eliminated",
             "deck", "and", "shouldBeSame",
             // form fields and their prompts
             "password", "gameUsername", "otp", "newPassword", "confirmNewPassword", "day", "month", "year",
             "country", "enterFullName", "enterGameUsername", "enterEmail", "enterValidEmail", "enterPassword",
             "enterNewPassword", "enterConfirmPassword", "fillOtp", "pleaseEnterReferralCode",
             // the table's guidance, the emoji button's hints and the question before blocking
             "bidPutCard", "opponentDeciding", "timeRanOut", "opponentTimeRanOut", "emojiFromShop",
             "emojiOnlineOnly", "blockAsk"})
      k.emplace_back(key);
    return k;
  }();
  return keys;
}
