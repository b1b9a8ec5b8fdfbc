#pragma once
// Message keys of the popups and the messages composed from localized parts.
#include <functional>
#include <string>
#include <vector>

#include "configuration/Enums.h"

class GameLibrary;

// What a finished match for coins did to the stake.
enum class CoinOutcome { won, lost, returned };

// Localization keys of the popup messages.
struct GameMessagesKey {
  static constexpr const char* VerifyEmail = "verifyEmail";
  static constexpr const char* ServerError = "serverError";
  static constexpr const char* AcceptTermsAndConditions = "acceptTerms";
  static constexpr const char* ResetPassword = "resetPasswordSuccess";
  static constexpr const char* CorrectpasswordFormat = "passwordFormat";
  static constexpr const char* InternetConnection = "checkInternetConnection";
  static constexpr const char* GuestLoginCheck = "guestUserLogin";
  static constexpr const char* ProgressLost = "progressLost";
  static constexpr const char* GivePermission = "mediaPermission";
  static constexpr const char* ConfirmRandomGame = "confirmGame";
  static constexpr const char* RandomMatch = "randomMatch";
  static constexpr const char* PlayWithFriends = "playWithFriend";
  static constexpr const char* FindingPlayers = "findingPlayers";
  static constexpr const char* PlayerFound = "playerFound";
  static constexpr const char* SendRequest = "challengeRequest";
  static constexpr const char* AcceptRequest = "acceptChallengeRequest";
  static constexpr const char* WaitingForFriend = "waitingForFriend";
  static constexpr const char* RequestAccepted = "requestAccepted";
  static constexpr const char* BidWon = "bidWon";
  static constexpr const char* BidLose = "bidLose";
  static constexpr const char* QuitGame = "quitGame";
  static constexpr const char* QuitTournament = "quitTournament";
  static constexpr const char* SelectAmount = "selectAmountMessage";
  static constexpr const char* LostDueToInternet = "lostDueToInternet";
  static constexpr const char* OTPSent = "otpSent";
  static constexpr const char* CanNotPlayCard = "canNotPlayCard";
  static constexpr const char* PleaseSelect = "pleaseSelect";
  static constexpr const char* PleaseEnter = "pleaseEnter";
  static constexpr const char* WonMessage = "wonMessage";
  static constexpr const char* LoseMessage = "loseMessage";
  static constexpr const char* DrawMessage = "drawMessage";
  static constexpr const char* Bid = "bid";
  static constexpr const char* RateUs = "rateUsMessage";
  static constexpr const char* WelcomeBonus = "welcomeBonus";
  static constexpr const char* InDevelopment = "inDevelopment";
  static constexpr const char* OtherPlayerLeftWon = "otherPlayerLeftWon";
  static constexpr const char* MatchPassword = "matchPassword";
  static constexpr const char* TournamentRules = "acceptTournamentRules";
  static constexpr const char* DeleteAccount = "deleteAccount";
  static constexpr const char* SocialLoginFailed = "socialLoginFailed";
  static constexpr const char* TournamentEnded = "tournamentEnded";

  // Every key above.
  static const std::vector<std::string>& All();
  // Every key the program looks up by name: the constants above, the loading screen,
  // popup buttons, screen words, form fields and the texts of the screens. An asset whose
  // table lacks one of them fails validation.
  static const std::vector<std::string>& NamedKeys();
};

// Composed messages. L(k) below is the localized text of key k in the current language,
// the empty text when the key is missing.
class GameMessages {
 public:
  // English wording of the message keys (the same texts as the English table).
  static constexpr const char* VerifyEmail = "Please verify your email to continue with the application.";
  static constexpr const char* ServerError = "Server is busy. Please try again.";
  static constexpr const char* AcceptTermsAndConditions =
      "Please accept our privacy policy, terms and conditions to continue.";
  static constexpr const char* ResetPassword = "Your password reset successfully.";
  static constexpr const char* CorrectpasswordFormat =
      "Password must contain at least one uppercase letter, one lowercase letter, one number and one special "
      "character (!, @, #, $, %, &, *, ?)";
  static constexpr const char* InternetConnection = "Please check your internet connection.";
  static constexpr const char* GuestLoginCheck =
      "You have logged in as a guest, please create an account to use this feature.";
  static constexpr const char* ProgressLost =
      "If you continue, all your progress as a guest will be lost. Do you want to continue?";
  static constexpr const char* GivePermission = "Please allow media permission to select an image.";
  static constexpr const char* ConfirmGame = "Are you sure you want to play a random game?";
  static constexpr const char* RandomMatch = "Random Match";
  static constexpr const char* PlayWithFriends = "Play With Friend";
  static constexpr const char* FindingPlayers = "Finding Players...";
  static constexpr const char* PlayerFound = "Player Found";
  static constexpr const char* SendRequest = "Are you sure you want to send the challenge request?";
  static constexpr const char* AcceptRequest = "Are you sure you want to accept the challenge request?";
  static constexpr const char* WaitingForFriend = "Waiting for Friend to accept the request...";
  static constexpr const char* RequestAccepted = "Request Accepted";
  static constexpr const char* BidWon = "You won the bid";
  static constexpr const char* BidLose = "You lost the bid";
  static constexpr const char* QuitGame = "Do you want to quit the game?";
  static constexpr const char* SelectAmount = "Please select amount to play.";
  static constexpr const char* LostDueToInternet = "You lost the game due to internet disconnection.";
  static constexpr const char* OTPSent =
      "An OTP has been sent to your registered email, please enter the OTP and create a new password.";
  static constexpr const char* CanNotPlayCard = "You cannot play this card!";
  static constexpr const char* WonMessage = "You have won this game!";
  static constexpr const char* LoseMessage = "You have lost this game!";
  static constexpr const char* DrawMessage = "Match Draw";
  static constexpr const char* WelcomeBonus = "<b>Congratulations!</b>\n\nYou got 100 coins to start with the game.";
  static constexpr const char* InDevelopment = "This feature is in development.";
  static constexpr const char* OtherPlayerLeftWon = "You won the match because the other player left the game.";
  static constexpr const char* TournamentRules = "Please accept the tournament rules to enter.";
  static constexpr const char* DeleteAccount = "Are you sure you want to delete your account?";
  static constexpr const char* SocialSignInFailed = "Social login failed.";

  // Where the current language and the asset come from. By default: the player's stored
  // language (English while no engine runs) and the configuration (below).
  static void SetLanguageSource(std::function<GameLanguage()> source);
  static void SetLibrarySource(std::function<GameLibrary*()> source);
  // The configuration read while no source is set: the shell object gives it when it is
  // created (no texts until then).
  static void SetConfiguration(std::function<GameLibrary*()> library);
  static GameLanguage CurrentLanguage();
  // The preference that stores the player's language (its GameLanguage number).
  static constexpr const char* kLanguagePreference = "gameLanguage";

  static std::string PleaseEnter(const std::string& fieldName);
  static std::string PleaseSelect(const std::string& fieldName);
  static std::string FieldLength(const std::string& fieldName, const std::string& characters);
  static std::string MatchField(const std::string& firstField, const std::string& secondField);
  static std::string WinAmount(const std::string& coins);
  // "Buy Classic for 600 coins?": the price is asked before the coins go.
  static std::string BuyItem(const std::string& itemName, const std::string& cost);
  // Money said plainly: the opening balance, the balance, the stake, what a result did
  // to the coins, and what leaving a match for coins costs.
  static std::string WelcomeCoins(int coins);
  static std::string Balance(int coins);
  static std::string StakeLine(int coins);
  static std::string ResultCoins(CoinOutcome outcome, int stake);
  static std::string QuitStake(int stake);
  // A limit's choice ("Off", "500 coins"), a length of time ("23 h 5 min"), what the
  // limits screen says of today's play, of changes still waiting and of a break.
  static std::string LimitChoice(int coins);
  static std::string Duration(int seconds);
  static std::string StakeStatus(int stakedToday, int lostToday, int resetsInSeconds);
  static std::string LimitWaiting(bool stakeLimit, int coins, int inSeconds);
  static std::string CoolDownLeft(int seconds);
  static std::string ConfirmCoolDown(const std::string& length);
  static std::string PlayReminder(int minutes, int net);
  static std::string RejoinTimer(float time);
  // "1 win", "3 wins": the count where the language puts it.
  static std::string Wins(int count);

  // L(key): the localized text in the current language, empty when missing.
  static std::string Localized(const std::string& key);
};
