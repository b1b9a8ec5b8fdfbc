#pragma once
// The configuration asset: every value fixed before shipping (backend addresses, ad ids,
// named pictures and sounds, countries, the text table, the card catalogue and the rule
// settings). One instance for the run; read-only apart from the lookup tables built on
// first use, the cached addresses and the growing keysToBeDeleted.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "configuration/Enums.h"
#include "configuration/GameLibrary_Exclusive.h"
#include "engine/Assets.h"

class GameLibrary;

// What loading an asset file gives: the library (null only when the file could not be
// read or is not JSON at all) and every problem found, loading and validation together.
struct GameLibraryLoad {
  std::shared_ptr<GameLibrary> library;
  std::vector<std::string> problems;
  bool ok() const { return library && problems.empty(); }
};

class GameLibrary {
 public:
  using SpriteData = GameLibrary_Exclusive::SpriteData;
  using AudioData = GameLibrary_Exclusive::AudioData;
  using Country = GameLibrary_Exclusive::Country;
  using Theme = GameLibrary_Exclusive::Theme;
  using Deck = GameLibrary_Exclusive::Deck;
  using CardData = GameLibrary_Exclusive::CardData;
  using LocalizationSystem = GameLibrary_Exclusive::LocalizationSystem;

  // The fields in the asset's declaration order. A table held in std::optional does not
  // exist until its first lookup builds it.
  bool isDebuggable = false;
  bool setLocalization = true;
  std::string AndroidAppVersion;
  std::string iOSAppVersion;
  ServerType serverType = ServerType::None;
  std::string RESTAPIProtocol = "http://";
  std::string SocketProtocol = "ws://";
  std::string SocketAdditionalURLData = "socket.io/?EIO=3&transport=websocket";
  std::string localURL;
  std::string staggingURL;
  std::string liveURL;
  std::string _fetchedRestAPIURL;
  std::string _fetchedSocketURL;
  std::string localLinksUrl;
  std::string staggingLinksUrl;
  std::string liveLinksUrl;
  std::string _fetchedLinksURL;
  std::string googleWebClientId;
  std::vector<std::string> keysToBeDeleted;
  std::string bannerAdId_Android;
  std::string interstitialAdId_Android;
  std::string rewardedAdId_Android;
  std::string bannerAdId_iOS;
  std::string interstitialAdId_iOS;
  std::string rewardedAdId_iOS;
  std::vector<SpriteData> spriteLibrary;
  std::optional<std::unordered_map<std::string, engine::Sprite>> spriteDictionary;
  std::vector<SpriteData> defaultAvatars;
  std::optional<std::unordered_map<std::string, engine::Sprite>> defaultAvatarsDictionary;
  std::vector<AudioData> audioLibrary;
  std::optional<std::unordered_map<std::string, engine::AudioClip>> audioDictionary;
  std::vector<CardData> cards;
  std::optional<std::unordered_map<std::string, CardData>> cardsDictionary;
  std::vector<CardData> cardDataList;
  // Four-colour faces by card id, found on first use (null: the catalogue's face is used).
  std::optional<std::unordered_map<std::string, engine::Sprite>> variantDictionary;  // by variant path
  std::vector<Theme> themes;
  std::optional<std::unordered_map<std::string, engine::Sprite>> themeDictionary;
  std::vector<Deck> decks;
  std::optional<std::unordered_map<std::string, engine::Sprite>> deckDictionary;
  std::vector<Country> countries;
  std::optional<std::unordered_map<std::string, std::string>> countryNamesDictionary;
  std::optional<std::unordered_map<std::string, engine::Sprite>> countryFlagsDictionary;
  LocalizationSystem localization;
  std::map<GameLanguage, std::unordered_map<std::string, std::string>> localizationDictionary;
  int totalCardsInDeck = 40;
  int cardsPerPlayer = 5;
  int turnTime = 30;
  int warningTimeForTurn = 10;
  float cardDistributionTime = 0.25f;
  int maxTurnTimeForAI = 5;
  int tournamentSpectatorRefreshTime = 10;
  int minimumAge = 13;
  float waitingScreenPlayWithFriendsTime = 60;
  float waitingScreenRandomTime = 60;
  // Added to the asset: the practice opponent's level and the live backend's host, from
  // which the secure socket address of live builds is made.
  AIDifficultyLevel aiDifficultyLevel = AIDifficultyLevel::hard;
  std::string liveAPIHost;
  // Where the connectivity watch sends its probe (an http address answering HEAD with
  // 200); empty probes the backend's own base address.
  std::string internetProbeUrl;

  // Folder that picture and sound paths are relative to; empty means the engine's root.
  std::string assetRoot;

  // Addresses by server type, computed once and cached until ResetMembers.
  std::string GetRestAPIURL();
  std::string GetSocketURL();
  std::string GetLinksURL();
  // Points this run at another backend: "http[s]://host[:port][/prefix]" replaces the REST,
  // socket and web-page base addresses. False (nothing changed) for any other text.
  bool OverrideBackend(const std::string& baseUrl);
  const std::string& GetGoogleWebClientID() const { return googleWebClientId; }
  std::string GetAdId(AdType type) const;

  // Named lookups: none (nullptr / nullopt) on a miss. The first entry of a key wins.
  engine::Sprite GetSprite(const std::string& spriteID);
  engine::Sprite GetAvatar(const std::string& avatar);
  engine::AudioClip GetAudioClip(const std::string& audioClipID);
  std::optional<std::string> GetCountry(const std::string& countryCode);
  engine::Sprite GetCountryFlag(const std::string& country);
  std::vector<std::string> FetchCountries() const;
  std::optional<std::string> GetLocalizedValue(GameLanguage language, const std::string& localizationKey);

  // Card catalogue. GetCard gives the face to show: the four-colour one while
  // Settings::IsFourColourDeck() is on, with the suit letters of the player's language,
  // as far as those pictures exist, else the catalogue's face.
  engine::Sprite GetCard(const std::string& cardId);
  // The preference that stores the four-colour choice (1 for on), Settings' and GetCard's.
  static constexpr const char* kFourColourPreference = "fourColourDeck";
  engine::Sprite GetCardFace(const std::string& cardId, bool fourColour,
                             GameLanguage language = GameLanguage::English);
  // A shipped picture's variant for the deck's colours and the language (the nearest that
  // exists; the picture itself when none does): card faces and the dominant-suit icons.
  engine::Sprite PictureVariant(const engine::Sprite& picture, bool fourColour, GameLanguage language);
  // Where a variant lives: "cards/dA.png" -> "cards/four-colour/sw/dA.png".
  static std::string VariantPath(const std::string& picturePath, bool fourColour, GameLanguage language);
  static std::string FourColourFacePath(const std::string& facePath);
  const std::vector<CardData>& GetCardData();
  engine::Sprite GetDeck(const std::string& deckKey);
  engine::Sprite GetTheme(const std::string& themeKey);

  // Forgets the REST and socket addresses and the sprite, audio and country tables. The
  // web-page address and the avatar, card, theme, deck and text tables stay.
  void ResetMembers();

  // Every reason this asset cannot run a match or show its screens, one sentence each.
  std::vector<std::string> Validate() const;

  // Reads an asset file; localization files it names are relative to the file's folder.
  // Never throws: unreadable files, bad JSON and wrong-typed fields become problems.
  static GameLibraryLoad LoadFile(const std::string& path);
  // The same from text; `baseDir` resolves the localization files.
  static GameLibraryLoad LoadJson(const std::string& text, const std::string& baseDir);

 private:
  void BuildCardsDictionary();
};
