/*
 * Turns the JSON configuration into a GameLibrary, checks it and then answers lookups from it.
 * LoadFile reads the text, LoadJson parses it and lets Reader copy the fields, the language files
 * are merged in, and Validate adds its findings to the same list of problems. The getters work on
 * the loaded lists: the first call builds a table or an address and later calls reuse it, so a
 * change to a list shows only once its cache is cleared. Where a key is repeated in a list, the
 * first entry wins. Card faces take one more step, which looks on disk for a four-colour or
 * Swahili variant and remembers the outcome.
 */
#include "configuration/GameLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "configuration/GameMessages.h"
#include "configuration/HalvornExtensions.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/json/Json.h"

namespace {

using json = engine::json::Value;
using engine::json::Kind;
namespace fs = std::filesystem;

// The configuration and its text files are ours, not a peer's: only the nesting limit
// applies, not the limit on a server's body.
constexpr std::size_t kMaxConfigurationBytes = static_cast<std::size_t>(-1);

// Changes only the ASCII letters A to Z, whatever the locale, so the bytes of an accented UTF-8
// letter pass through unchanged.
std::string Lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Used in messages only. A value outside the enumeration falls out of the switch and is shown as
// its number.
std::string LanguageName(GameLanguage language) {
  switch (language) {
    case GameLanguage::English: return "English";
    case GameLanguage::Swahili: return "Swahili";
  }
  return std::to_string(static_cast<int>(language));
}

// Builds a lookup table from a list on first use. Keeps the first entry of each key; the
// duplicate line (when given) names the key that was skipped.
template <typename Map, typename List, typename KeyFn, typename ValueFn>
void BuildOnce(std::optional<Map>& table, const List& list, KeyFn key, ValueFn value,
               const char* duplicatePrefix, const char* duplicateSuffix) {
  // An engaged optional means "already built", even when the list was empty and the table holds
  // nothing. Entries added to the list afterwards are not seen until the optional is reset.
  if (table) return;
  table.emplace();
  for (const auto& entry : list) {
    std::string k = key(entry);
    // The first entry stays and a later one with the same key is dropped. A null prefix makes the
    // drop silent, as GetAvatar wants it.
    if (!HalvornExtensions::AddIfNotAvailable(*table, k, value(entry)) && duplicatePrefix)
      engine::log::Error(std::string(duplicatePrefix) + k + duplicateSuffix);
  }
}

// Gives a copy of the value, or an empty value of the table's type when the key is missing. A null
// prefix keeps the miss out of the log; otherwise it goes to engine::log::Error, so the caller
// need not report it again but still has to cope with the empty result.
template <typename Map>
typename Map::mapped_type Find(const Map& table, const std::string& key, const char* missPrefix,
                               const char* missSuffix) {
  if (auto it = table.find(key); it != table.end()) return it->second;
  if (missPrefix) engine::log::Error(std::string(missPrefix) + key + missSuffix);
  return {};
}

const char* TypeName(const json& v) { return engine::json::KindName(v); }

// Reads typed fields into the library under the scalar rules every record follows
// (engine/json/Json.h); a field of the wrong type keeps its default and leaves one
// sentence in `problems`.
class Reader {
 public:
  // Holds a reference, so the vector must outlive the reader. LoadJson passes the list of its own
  // result, which puts reading problems ahead of those from Validate.
  explicit Reader(std::vector<std::string>& problems) : problems_(problems) {}

  void Wrong(const std::string& where, const char* expected, const json& got) {
    problems_.push_back("Field '" + where + "' should be " + expected + " but is " + TypeName(got) + ".");
  }
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  // An empty result means that the key is absent. The Read overloads then leave the target alone,
  // which is how a default set in GameLibrary survives a configuration that does not mention the
  // field.
  std::optional<json> Member(const json& obj, const char* key) { return obj.Find(key); }

  void Read(const json& obj, const char* key, const std::string& where, bool& out) {
    if (auto v = Member(obj, key); v && !engine::json::ReadScalar(*v, out)) Wrong(where, "true or false", *v);
  }
  void Read(const json& obj, const char* key, const std::string& where, std::string& out) {
    if (auto v = Member(obj, key); v && !engine::json::ReadScalar(*v, out)) Wrong(where, "a text", *v);
  }
  // Tells two failures apart: a value that is no whole number, and one that is but does not fit.
  // For example 3000000000 is a whole number above 2147483647, so it is reported as out of range
  // and not as the wrong type.
  void Read(const json& obj, const char* key, const std::string& where, int& out) {
    auto v = Member(obj, key);
    if (!v || engine::json::ReadScalar(*v, out)) return;
    // A whole number it cannot hold is the right kind of value, only too large.
    if (v->kind() == Kind::Integer || v->kind() == Kind::Unsigned) {
      Problem("Field '" + where + "' is out of range (at most 2147483647 either way).");
    } else {
      Wrong(where, "a whole number", *v);
    }
  }
  // Works like the int overload, but any of the three number kinds that cannot be stored counts as
  // out of range; only a value that is no number at all is reported as the wrong type.
  void Read(const json& obj, const char* key, const std::string& where, float& out) {
    auto v = Member(obj, key);
    if (!v || engine::json::ReadScalar(*v, out)) return;
    const Kind k = v->kind();
    if (k == Kind::Integer || k == Kind::Unsigned || k == Kind::Double) {
      Problem("Field '" + where + "' is out of range.");
    } else {
      Wrong(where, "a number", *v);
    }
  }
  // A list in the file replaces the default list and is not added to it. Texts that occur twice
  // are kept once.
  void Read(const json& obj, const char* key, const std::string& where, std::vector<std::string>& out) {
    auto v = Member(obj, key);
    if (!v) return;
    if (!v->IsArray()) return Wrong(where, "a list of texts", *v);
    // Cleared only after the array check, so a value of the wrong type leaves the default list
    // whole.
    out.clear();
    std::size_t i = 0;
    v->ForEachElement([&](json item) {
      std::string text;
      if (engine::json::ReadScalar(item, text)) {
        HalvornExtensions::AddIfNotAvailable(out, text);
      } else {
        Wrong(where + "[" + std::to_string(i) + "]", "a text", item);
      }
      // Counts rejected items too, so the index in a message is the position in the file: if the
      // second item is wrong, it is named [1] whatever happened to the first.
      ++i;
    });
  }
  // Reads the number into an int first and casts only after the range check, so an enum field
  // never receives a value outside 0 to `last`. With last = 3, a 4 is reported as "is 4, outside 0
  // to 3" and the field keeps its default. `last` must follow the enumeration when a value is
  // added to it.
  template <typename E>
  void ReadEnum(const json& obj, const char* key, const std::string& where, E& out, int last) {
    // Starts from the present value, so that a Read which stores nothing gives the default back.
    int value = static_cast<int>(out);
    auto v = Member(obj, key);
    if (!v) return;
    // Read returns nothing, so a longer problem list is the sign that it failed. Stopping then
    // avoids a second message about the same field.
    int before = static_cast<int>(problems_.size());
    Read(obj, key, where, value);
    if (static_cast<int>(problems_.size()) != before) return;
    if (value < 0 || value > last) {
      Problem("Field '" + where + "' is " + std::to_string(value) + ", outside 0 to " + std::to_string(last) + ".");
      return;
    }
    out = static_cast<E>(value);
  }
  // A picture or clip is an asset-relative path; an empty text or null means none.
  template <typename Ptr, typename Make>
  void ReadAsset(const json& obj, const char* key, const std::string& where, Ptr& out, Make make) {
    // An absent key and a null both leave `out` as it was, while an empty text sets it to null.
    // Whether the file exists is not looked at here; Validate does that for the whole library.
    auto v = Member(obj, key);
    if (!v || v->IsNull()) return;
    std::string path;
    if (!engine::json::ReadScalar(*v, path)) return Wrong(where, "a file path", *v);
    out = path.empty() ? nullptr : make(path);
  }

  // Walks a list of objects, calling `each(entry, where)` for every object.
  template <typename Each>
  void List(const json& obj, const char* key, Each each) {
    auto v = Member(obj, key);
    if (!v) return;
    if (!v->IsArray()) return Wrong(key, "a list", *v);
    std::size_t i = 0;
    v->ForEachElement([&](json item) {
      // The index goes up for entries that are not objects as well, so "cards[3]" is the fourth
      // entry of the file even if an earlier one was skipped.
      std::string where = std::string(key) + "[" + std::to_string(i++) + "]";
      if (item.IsObject()) {
        each(item, where);
      } else {
        Wrong(where, "an object", item);
      }
    });
  }

 private:
  std::vector<std::string>& problems_;
};

// Reads in binary mode, so line ends arrive as they are in the file. `out` is changed only on
// success. An empty file counts as read and gives an empty text.
bool ReadTextFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

// One language's texts: a flat object of key to text, or the record form, a list of
// {key, value}. File order is kept.
void ReadTexts(Reader& r, const json& source, const std::string& where,
               std::vector<GameLibrary_Exclusive::LanguageData>& out) {
  // Both forms append to `out` and keep repeated keys. Which text of a key counts is decided
  // later, where the first one wins, so the order of the appends matters.
  if (source.IsObject()) {
    source.ForEachField([&](std::string_view key, json value) {
      std::string text;
      if (engine::json::ReadScalar(value, text)) {
        out.push_back({std::string(key), std::move(text)});
      } else {
        r.Wrong(where + "." + std::string(key), "a text", value);
      }
    });
  } else if (source.IsArray()) {
    std::size_t i = 0;
    source.ForEachElement([&](json item) {
      std::string at = where + "[" + std::to_string(i++) + "]";
      if (!item.IsObject()) {
        r.Wrong(at, "an object", item);
        return;
      }
      GameLibrary_Exclusive::LanguageData data;
      r.Read(item, "key", at + ".key", data.key);
      r.Read(item, "value", at + ".value", data.value);
      // An entry whose key or value was rejected is still added, with the default in that field;
      // the problem has already been noted by then.
      out.push_back(std::move(data));
    });
  } else {
    r.Wrong(where, "an object of texts", source);
  }
}

// A text file of one language, read once the configuration itself has been read: the
// parser holds one text at a time.
struct PendingTexts {
  // An index into localization.languages and not a pointer, because that vector still grows while
  // entries are being read and may move its elements.
  std::size_t holder;
  fs::path path;
  // The name as written in the configuration, used as the label in messages about single texts;
  // `path` is the one that is opened.
  std::string file;
};

void ReadLocalization(Reader& r, const json& root, GameLibrary& lib, const fs::path& baseDir,
                      std::vector<PendingTexts>& files) {
  // Only notes which files are to be read; ReadLanguageFiles opens them afterwards. An entry
  // without a usable languageType, or with a `file` of the wrong type, is reported and dropped
  // whole, its inline texts included.
  auto loc = r.Member(root, "localization");
  if (!loc) return;
  if (!loc->IsObject()) return r.Wrong("localization", "an object", *loc);
  r.List(*loc, "languages", [&](const json& item, const std::string& at) {
    std::string where = "localization." + at;
    GameLibrary_Exclusive::LanguageHolder holder;
    auto type = r.Member(item, "languageType");
    if (!type) return r.Problem("Entry '" + where + "' has no languageType.");
    if (type->kind() != Kind::Integer || type->Int() < 0 || type->Int() > 1)
      return r.Problem("Field '" + where + ".languageType' should be 0 (English) or 1 (Swahili).");
    holder.languageType = static_cast<GameLanguage>(type->Int());
    std::optional<PendingTexts> file;
    if (auto f = r.Member(item, "file")) {
      std::string name;
      if (!engine::json::ReadScalar(*f, name)) return r.Wrong(where + ".file", "a file path", *f);
      // The current size is the index that this holder gets from the push_back below. Nothing
      // between the two may add a language or leave the lambda, or the file's texts would go to
      // the wrong entry.
      file = PendingTexts{lib.localization.languages.size(), baseDir / name, name};
    }
    if (auto inline_ = r.Member(item, "dictionary")) ReadTexts(r, *inline_, where + ".dictionary", holder.dictionary);
    lib.localization.languages.push_back(std::move(holder));
    if (file) files.push_back(std::move(*file));
  });
}

// Must run after ReadLocalization has added the languages, since each entry points to one by
// index. A file that cannot be read or parsed is reported and passed over; the language then keeps
// only its inline texts.
void ReadLanguageFiles(Reader& r, GameLibrary& lib, const std::vector<PendingTexts>& files) {
  for (const PendingTexts& f : files) {
    auto& holder = lib.localization.languages[f.holder];
    const std::string language = LanguageName(holder.languageType);
    std::string text;
    if (!ReadTextFile(f.path, text)) {
      r.Problem("Text file '" + f.path.string() + "' of " + language + " cannot be read.");
      continue;
    }
    auto texts = engine::json::Parse(text, kMaxConfigurationBytes);
    if (!texts) {
      r.Problem("Text file '" + f.path.string() + "' of " + language + " is not valid JSON.");
      continue;
    }
    // The file's texts come before the inline ones, in file order.
    std::vector<GameLibrary_Exclusive::LanguageData> fromFile;
    ReadTexts(r, *texts, f.file, fromFile);
    // Being in front decides conflicts: lookups take the first text of a key, so the file wins
    // over the inline dictionary. If the file says "Play" and the dictionary says "Start" for the
    // same key, the player sees "Play".
    holder.dictionary.insert(holder.dictionary.begin(), std::make_move_iterator(fromFile.begin()),
                             std::make_move_iterator(fromFile.end()));
  }
}

void ReadAll(Reader& r, const json& root, const fs::path& baseDir, GameLibrary& lib,
             std::vector<PendingTexts>& files) {
  // ReadAsset calls these only for a path that is not empty, so an entry without a picture or clip
  // holds null and not an asset with an empty path.
  auto sprite = [](const std::string& p) { return engine::AssetSprite(p); };
  auto clip = [](const std::string& p) { return engine::AssetClip(p); };

  r.Read(root, "isDebuggable", "isDebuggable", lib.isDebuggable);
  r.Read(root, "setLocalization", "setLocalization", lib.setLocalization);
  r.Read(root, "AndroidAppVersion", "AndroidAppVersion", lib.AndroidAppVersion);
  r.Read(root, "iOSAppVersion", "iOSAppVersion", lib.iOSAppVersion);
  // The 3 is ServerType::Live, the last value of that enumeration. The same bound for
  // aiDifficultyLevel below stands for AIDifficultyLevel::expert.
  r.ReadEnum(root, "serverType", "serverType", lib.serverType, 3);
  r.Read(root, "RESTAPIProtocol", "RESTAPIProtocol", lib.RESTAPIProtocol);
  r.Read(root, "SocketProtocol", "SocketProtocol", lib.SocketProtocol);
  r.Read(root, "SocketAdditionalURLData", "SocketAdditionalURLData", lib.SocketAdditionalURLData);
  r.Read(root, "localURL", "localURL", lib.localURL);
  r.Read(root, "staggingURL", "staggingURL", lib.staggingURL);
  r.Read(root, "liveURL", "liveURL", lib.liveURL);
  r.Read(root, "localLinksUrl", "localLinksUrl", lib.localLinksUrl);
  r.Read(root, "staggingLinksUrl", "staggingLinksUrl", lib.staggingLinksUrl);
  r.Read(root, "liveLinksUrl", "liveLinksUrl", lib.liveLinksUrl);
  r.Read(root, "googleWebClientId", "googleWebClientId", lib.googleWebClientId);
  r.Read(root, "keysToBeDeleted", "keysToBeDeleted", lib.keysToBeDeleted);
  r.Read(root, "bannerAdId_Android", "bannerAdId_Android", lib.bannerAdId_Android);
  r.Read(root, "interstitialAdId_Android", "interstitialAdId_Android", lib.interstitialAdId_Android);
  r.Read(root, "rewardedAdId_Android", "rewardedAdId_Android", lib.rewardedAdId_Android);
  r.Read(root, "bannerAdId_iOS", "bannerAdId_iOS", lib.bannerAdId_iOS);
  r.Read(root, "interstitialAdId_iOS", "interstitialAdId_iOS", lib.interstitialAdId_iOS);
  r.Read(root, "rewardedAdId_iOS", "rewardedAdId_iOS", lib.rewardedAdId_iOS);

  // Shared by the two lists with the same record shape. Here and in the lists below an entry with
  // a bad field is still added, with defaults in the bad places, so positions in the list match
  // the file and Validate sees the entry too.
  auto spriteList = [&](const char* key, std::vector<GameLibrary::SpriteData>& out) {
    r.List(root, key, [&](const json& item, const std::string& at) {
      GameLibrary::SpriteData d;
      r.Read(item, "uniqueID", at + ".uniqueID", d.uniqueID);
      r.ReadAsset(item, "sprite", at + ".sprite", d.sprite, sprite);
      out.push_back(std::move(d));
    });
  };
  spriteList("spriteLibrary", lib.spriteLibrary);
  spriteList("defaultAvatars", lib.defaultAvatars);
  r.List(root, "audioLibrary", [&](const json& item, const std::string& at) {
    GameLibrary::AudioData d;
    r.Read(item, "uniqueID", at + ".uniqueID", d.uniqueID);
    r.ReadAsset(item, "audioClip", at + ".audioClip", d.audioClip, clip);
    lib.audioLibrary.push_back(std::move(d));
  });
  r.List(root, "cards", [&](const json& item, const std::string& at) {
    GameLibrary::CardData d;
    r.Read(item, "cardId", at + ".cardId", d.cardId);
    r.Read(item, "cardPoints", at + ".cardPoints", d.cardPoints);
    r.Read(item, "cardvalue", at + ".cardvalue", d.cardvalue);
    r.ReadAsset(item, "cardSprite", at + ".cardSprite", d.cardSprite, sprite);
    lib.cards.push_back(std::move(d));
  });
  r.List(root, "themes", [&](const json& item, const std::string& at) {
    GameLibrary::Theme d;
    r.Read(item, "key", at + ".key", d.key);
    r.ReadAsset(item, "theme", at + ".theme", d.theme, sprite);
    lib.themes.push_back(std::move(d));
  });
  r.List(root, "decks", [&](const json& item, const std::string& at) {
    GameLibrary::Deck d;
    r.Read(item, "key", at + ".key", d.key);
    r.ReadAsset(item, "deck", at + ".deck", d.deck, sprite);
    lib.decks.push_back(std::move(d));
  });
  r.List(root, "countries", [&](const json& item, const std::string& at) {
    GameLibrary::Country d;
    r.Read(item, "name", at + ".name", d.name);
    r.Read(item, "code", at + ".code", d.code);
    r.ReadAsset(item, "flag", at + ".flag", d.flag, sprite);
    lib.countries.push_back(std::move(d));
  });
  // Fills `files` but opens none of them, so the texts are not complete when ReadAll returns.
  ReadLocalization(r, root, lib, baseDir, files);

  r.Read(root, "totalCardsInDeck", "totalCardsInDeck", lib.totalCardsInDeck);
  r.Read(root, "cardsPerPlayer", "cardsPerPlayer", lib.cardsPerPlayer);
  r.Read(root, "turnTime", "turnTime", lib.turnTime);
  r.Read(root, "warningTimeForTurn", "warningTimeForTurn", lib.warningTimeForTurn);
  r.Read(root, "cardDistributionTime", "cardDistributionTime", lib.cardDistributionTime);
  r.Read(root, "maxTurnTimeForAI", "maxTurnTimeForAI", lib.maxTurnTimeForAI);
  r.Read(root, "tournamentSpectatorRefreshTime", "tournamentSpectatorRefreshTime", lib.tournamentSpectatorRefreshTime);
  r.Read(root, "minimumAge", "minimumAge", lib.minimumAge);
  r.Read(root, "waitingScreenPlayWithFriendsTime", "waitingScreenPlayWithFriendsTime",
         lib.waitingScreenPlayWithFriendsTime);
  r.Read(root, "waitingScreenRandomTime", "waitingScreenRandomTime", lib.waitingScreenRandomTime);
  r.ReadEnum(root, "aiDifficultyLevel", "aiDifficultyLevel", lib.aiDifficultyLevel, 3);
  r.Read(root, "liveAPIHost", "liveAPIHost", lib.liveAPIHost);
  r.Read(root, "internetProbeUrl", "internetProbeUrl", lib.internetProbeUrl);
}

// Pictures and sounds are drawn from the asset folder only.
bool StaysInside(const std::string& relative) {
  fs::path p(relative);
  // The root name is tested separately because on Windows a path such as "C:card.png" has a drive
  // but is not absolute.
  if (p.is_absolute() || p.has_root_name()) return false;
  // Compares whole path components, not characters: "a..b/card.png" passes, while
  // "cards/../card.png" is refused even though it would end up inside the folder again.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Addresses

std::string GameLibrary::GetRestAPIURL() {
  // A filled cache answers first, which is also how an address set by OverrideBackend takes
  // precedence over serverType. With ServerType::None nothing is stored and the result is empty.
  if (!_fetchedRestAPIURL.empty()) return _fetchedRestAPIURL;
  switch (serverType) {
    case ServerType::Live: _fetchedRestAPIURL = RESTAPIProtocol + liveURL; break;
    case ServerType::Staging: _fetchedRestAPIURL = RESTAPIProtocol + staggingURL; break;
    case ServerType::Local: _fetchedRestAPIURL = RESTAPIProtocol + localURL; break;
    case ServerType::None: break;
  }
  return _fetchedRestAPIURL;
}

std::string GameLibrary::GetSocketURL() {
  if (!_fetchedSocketURL.empty()) return _fetchedSocketURL;
  switch (serverType) {
    case ServerType::Live:
      // The live socket is put together from liveAPIHost with a fixed scheme, port and query, so
      // liveURL, SocketProtocol and SocketAdditionalURLData have no effect on it. The other two
      // servers do use the configured protocol and suffix.
      _fetchedSocketURL = "wss://" + liveAPIHost + ":3000" + "/socket.io/?EIO=3&transport=websocket";
      break;
    case ServerType::Staging: _fetchedSocketURL = SocketProtocol + staggingURL + SocketAdditionalURLData; break;
    case ServerType::Local: _fetchedSocketURL = SocketProtocol + localURL + SocketAdditionalURLData; break;
    case ServerType::None: break;
  }
  return _fetchedSocketURL;
}

std::string GameLibrary::GetLinksURL() {
  // OverrideBackend depends on this rebuild: it clears the cache and calls here to learn the
  // configured address.
  if (!_fetchedLinksURL.empty()) return _fetchedLinksURL;
  switch (serverType) {
    case ServerType::Live: _fetchedLinksURL = RESTAPIProtocol + liveLinksUrl; break;
    case ServerType::Staging: _fetchedLinksURL = RESTAPIProtocol + staggingLinksUrl; break;
    case ServerType::Local: _fetchedLinksURL = RESTAPIProtocol + localLinksUrl; break;
    case ServerType::None: break;
  }
  return _fetchedLinksURL;
}

bool GameLibrary::OverrideBackend(const std::string& baseUrl) {
  // Everything up to the last character check works on local copies, so a refused address returns
  // false and leaves the cached addresses as they were.
  std::string url = baseUrl;
  std::string scheme;
  if (url.rfind("http://", 0) == 0) scheme = "ws://";
  else if (url.rfind("https://", 0) == 0) scheme = "wss://";
  else return false;
  const std::string rest = url.substr(scheme == "ws://" ? 7 : 8);
  // An empty rest or a leading slash means that there is no host.
  if (rest.empty() || rest[0] == '/') return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '#' || c == '?' || c >= 0x7f) return false;
  // The pages path and the socket suffix are appended directly, so the base must end in exactly
  // this separator. An address that already has it is not given a second one.
  if (url.back() != '/') url += '/';
  // The web pages keep the path they have on the configured host ("pages/").
  _fetchedLinksURL.clear();
  // The cache was cleared just before, so this is the configured address and not the one of an
  // earlier override. The path is what follows the first slash after the host: a configured host
  // with "/pages/" behind it gives "pages/". With no address configured it stays empty.
  const std::string configuredLinks = GetLinksURL();
  std::string pagesPath;
  if (auto host = configuredLinks.find("://"); host != std::string::npos)
    if (auto slash = configuredLinks.find('/', host + 3); slash != std::string::npos)
      pagesPath = configuredLinks.substr(slash + 1);
  // From here on the three getters return these values, whatever serverType says. The socket
  // address uses the configured SocketAdditionalURLData even when serverType is Live.
  _fetchedRestAPIURL = url;
  _fetchedLinksURL = url + pagesPath;
  _fetchedSocketURL = scheme + url.substr(scheme == "ws://" ? 7 : 8) + SocketAdditionalURLData;
  return true;
}

std::string GameLibrary::GetAdId(AdType type) const {
  switch (type) {
    case AdType::banner: return bannerAdId_Android;
    case AdType::interstitial: return interstitialAdId_Android;
    case AdType::rewarded: return rewardedAdId_Android;
    case AdType::none: break;
  }
  return {};
}

// Drops cached values and leaves the loaded lists alone. The next call of a getter whose cache was
// cleared builds it again from the present lists and settings, and logs repeated keys once more.
void GameLibrary::ResetMembers() {
  _fetchedRestAPIURL.clear();
  _fetchedSocketURL.clear();
  spriteDictionary.reset();
  audioDictionary.reset();
  countryNamesDictionary.reset();
  countryFlagsDictionary.reset();
}

// ---------------------------------------------------------------------------------------
// Named lookups

engine::Sprite GameLibrary::GetSprite(const std::string& spriteID) {
  BuildOnce(spriteDictionary, spriteLibrary, [](const SpriteData& d) { return d.uniqueID; },
            [](const SpriteData& d) { return d.sprite; }, "ERROR: Sprite ID : ",
            " already exists in the sprite dictionary.");
  return Find(*spriteDictionary, spriteID, "ERROR: Sprite ID : ", " does not exists in the sprite dictionary.");
}

// Unlike the other picture lookups it logs neither a repeated nor an unknown id; null is the only
// sign that there is no such avatar.
engine::Sprite GameLibrary::GetAvatar(const std::string& avatar) {
  BuildOnce(defaultAvatarsDictionary, defaultAvatars, [](const SpriteData& d) { return d.uniqueID; },
            [](const SpriteData& d) { return d.sprite; }, nullptr, nullptr);
  return Find(*defaultAvatarsDictionary, avatar, nullptr, nullptr);
}

engine::AudioClip GameLibrary::GetAudioClip(const std::string& audioClipID) {
  BuildOnce(audioDictionary, audioLibrary, [](const AudioData& d) { return d.uniqueID; },
            [](const AudioData& d) { return d.audioClip; }, "ERROR: Audio ID : ",
            " already exists in the audio dictionary.");
  return Find(*audioDictionary, audioClipID, "ERROR: Audio ID : ", " does not exists in the audio dictionary.");
}

// The table is keyed by the lower-case code, but the argument is compared as given, so callers
// must pass lower case: a country listed as "KE" is found under "ke". An empty optional means
// unknown, which keeps it apart from a country whose name is empty.
std::optional<std::string> GameLibrary::GetCountry(const std::string& countryCode) {
  BuildOnce(countryNamesDictionary, countries, [](const Country& c) { return Lowercase(c.code); },
            [](const Country& c) { return c.name; }, "ERROR: Country Name : ",
            " already exists in the country code dictionary.");
  if (auto it = countryNamesDictionary->find(countryCode); it != countryNamesDictionary->end()) return it->second;
  engine::log::Error("ERROR: Country name : " + countryCode + " does not exists in the country code dictionary.");
  return std::nullopt;
}

// Keyed by the lower-case country name, not by the code; here too the argument must already be in
// lower case.
engine::Sprite GameLibrary::GetCountryFlag(const std::string& country) {
  BuildOnce(countryFlagsDictionary, countries, [](const Country& c) { return Lowercase(c.name); },
            [](const Country& c) { return c.flag; }, "ERROR: Country Name : ",
            " already exists in the country code dictionary.");
  return Find(*countryFlagsDictionary, country, "ERROR: Country name : ",
              " does not exists in the country code dictionary.");
}

// Names come in catalogue order with their original capitals, and repeated countries are not
// removed.
std::vector<std::string> GameLibrary::FetchCountries() const {
  std::vector<std::string> names;
  names.reserve(countries.size());
  for (const auto& c : countries) names.push_back(c.name);
  return names;
}

// Returns a copy, or nothing when the language or the key is unknown, and each of these misses is
// logged. An empty text that is present is returned as such.
std::optional<std::string> GameLibrary::GetLocalizedValue(GameLanguage language, const std::string& localizationKey) {
  if (localizationDictionary.empty()) {
    // A language given twice is merged; within a language the first text of a key wins.
    for (const auto& holder : localization.languages) {
      // Creates the language's table even if its dictionary is empty, so a later miss there is
      // reported as a missing key and not as a missing language.
      auto& table = localizationDictionary[holder.languageType];
      for (const auto& entry : holder.dictionary) HalvornExtensions::AddIfNotAvailable(table, entry.key, entry.value);
    }
  }
  auto lang = localizationDictionary.find(language);
  if (lang == localizationDictionary.end()) {
    engine::log::Error("Language '" + LanguageName(language) + " ' is not available in localization dictionary.");
    return std::nullopt;
  }
  auto it = lang->second.find(localizationKey);
  if (it == lang->second.end()) {
    engine::log::Error("Key '" + localizationKey + " ' is not available in localization dictionary.");
    return std::nullopt;
  }
  return it->second;
}

// ---------------------------------------------------------------------------------------
// Card catalogue

void GameLibrary::BuildCardsDictionary() {
  // Every card lookup passes through here first. The table keeps a copy of each card, so edits to
  // `cards` after the first lookup do not reach it.
  if (cardsDictionary) return;
  cardsDictionary.emplace();
  for (const auto& card : cards)
    if (!HalvornExtensions::AddIfNotAvailable(*cardsDictionary, card.cardId, card))
      engine::log::Error("ERROR: Card ID : " + card.cardId + " already exists in the card dictionary.");
}

engine::Sprite GameLibrary::GetCard(const std::string& cardId) {
  // Without an engine there is no stored choice (tools reading the catalogue alone): the
  // catalogue's own colours, in English.
  auto* eng = engine::Engine::Current();
  // Only a stored 1 turns the four colours on; a missing preference reads as 0.
  const bool fourColour = eng && eng->Prefs().GetInt(kFourColourPreference, 0) == 1;
  return GetCardFace(cardId, fourColour, GameMessages::CurrentLanguage());
}

std::string GameLibrary::FourColourFacePath(const std::string& facePath) {
  return VariantPath(facePath, true, GameLanguage::English);
}

// Puts the variant folders between the picture's folder and its file name. "cards/d7.png" with
// four colours in Swahili becomes "cards/four-colour/sw/d7.png", and a bare "d7.png" with four
// colours only becomes "four-colour/d7.png". The order of the two folders is fixed by the layout
// on disk. Without either choice the path comes back unchanged.
std::string GameLibrary::VariantPath(const std::string& picturePath, bool fourColour, GameLanguage language) {
  std::string folder;
  if (fourColour) folder += "four-colour/";
  // The suit letters are words: a language other than English has its own faces.
  if (language == GameLanguage::Swahili) folder += "sw/";
  auto slash = picturePath.find_last_of('/');
  if (slash == std::string::npos) return folder + picturePath;
  return picturePath.substr(0, slash + 1) + folder + picturePath.substr(slash + 1);
}

engine::Sprite GameLibrary::PictureVariant(const engine::Sprite& picture, bool fourColour, GameLanguage language) {
  // There is nothing to derive a variant from without a path, and one that begins with a slash is
  // not relative to the asset folder. Such pictures, null included, are returned as they came.
  if (!picture || picture->path.empty() || picture->path[0] == '/') return picture;
  if (!fourColour && language == GameLanguage::English) return picture;
  if (!variantDictionary) variantDictionary.emplace();
  const std::string key = VariantPath(picture->path, fourColour, language);
  // Inserts an empty sprite for a new key. If no file turns up below, that empty entry stays as
  // the record of the failed search, so the disk is searched only once for each variant.
  auto [found, added] = variantDictionary->try_emplace(key);
  if (added) {
    // A catalogue with pictures of its own may have no such set: the nearest one stays,
    // the colours before the language, since the four-colour setting is about telling suits apart.
    const fs::path root = assetRoot.empty() ? fs::path(engine::AssetRoot()) : fs::path(assetRoot);
    // For "cards/d7.png" with four colours in Swahili the order is "cards/four-colour/sw/d7.png",
    // then "cards/four-colour/d7.png", then "cards/sw/d7.png". Whichever is found is stored under
    // the first path, the one that was asked for.
    std::vector<std::string> candidates{key};
    if (fourColour && language != GameLanguage::English) {
      candidates.push_back(VariantPath(picture->path, true, GameLanguage::English));
      candidates.push_back(VariantPath(picture->path, false, language));
    }
    for (const auto& path : candidates) {
      std::error_code ec;
      // The error_code form reports a failed file check as false instead of throwing, so an
      // unreadable folder merely leads on to the next candidate.
      if (StaysInside(path) && fs::is_regular_file(root / "pictures" / path, ec)) {
        found->second = engine::AssetSprite(path);
        break;
      }
    }
  }
  // The empty entry of a failed search turns into the original picture here, so a picture that was
  // given never comes back as null.
  return found->second ? found->second : picture;
}

engine::Sprite GameLibrary::GetCardFace(const std::string& cardId, bool fourColour, GameLanguage language) {
  // Needed before the lookup, which dereferences the optional. An unknown id is logged and gives
  // null; a known card without a picture gives null silently.
  BuildCardsDictionary();
  auto it = cardsDictionary->find(cardId);
  if (it == cardsDictionary->end()) {
    engine::log::Error("ERROR: Card ID : " + cardId + " does not exist in the card dictionary.");
    return nullptr;
  }
  return PictureVariant(it->second.cardSprite, fourColour, language);
}

const std::vector<GameLibrary::CardData>& GameLibrary::GetCardData() {
  // Filled once and returned by reference, so callers share one list and no copy is made.
  if (!cardDataList.empty()) return cardDataList;
  BuildCardsDictionary();
  // The dictionary's insertion order is the catalogue order without repeats; walking the
  // catalogue and taking each id once gives exactly that order.
  std::set<std::string> seen;
  // Takes the card from the dictionary, so of a repeated id the first record counts: ids d7, c7,
  // d7 give d7 and c7, with the points of the first d7.
  for (const auto& card : cards)
    if (cardsDictionary->count(card.cardId) && seen.insert(card.cardId).second)
      cardDataList.push_back(cardsDictionary->at(card.cardId));
  return cardDataList;
}

engine::Sprite GameLibrary::GetDeck(const std::string& deckKey) {
  BuildOnce(deckDictionary, decks, [](const Deck& d) { return d.key; }, [](const Deck& d) { return d.deck; },
            "ERROR: Deck ID : ", " already exists in the deck dictionary.");
  return Find(*deckDictionary, deckKey, "ERROR: Deck ID : ", " does not exist in the deck dictionary.");
}

engine::Sprite GameLibrary::GetTheme(const std::string& themeKey) {
  BuildOnce(themeDictionary, themes, [](const Theme& t) { return t.key; }, [](const Theme& t) { return t.theme; },
            "ERROR: Theme ID : ", " already exists in the theme dictionary.");
  return Find(*themeDictionary, themeKey, "ERROR: Theme ID : ", " does not exist in the theme dictionary.");
}

// ---------------------------------------------------------------------------------------
// Validation

std::vector<std::string> GameLibrary::Validate() const {
  // Collects every problem and does not stop at the first, so that a configuration can be
  // corrected in one go; an empty list means nothing was found. The method is const and so cannot
  // use the lazily built tables; it makes its own sets and maps from the raw lists.
  std::vector<std::string> problems;
  auto add = [&](std::string text) { problems.push_back(std::move(text)); };

  // Cards and rule settings: the match engine relies on every one of these. Every number
  // is held to what a match can play, so that no sum, product or count of them can
  // overflow an int: a deck of at most kMaxDeck cards worth at most kMaxPoints each
  // scores at most a million.
  constexpr int kMaxPoints = 1000;
  constexpr int kMaxDeck = 1000;
  constexpr int kMinHand = 2;   // the bid takes one card from each hand before the first trick
  constexpr int kMaxHand = 10;  // the hand row and the opponent's hand pictures end there
  constexpr int kMinTurn = 3;   // the opponent thinks at least 2 s of a turn
  constexpr int kMaxTurn = 86400;  // a day: long turns serve tests played by hand
  constexpr double kMaxDistribution = 10;   // seconds per dealt card
  constexpr int kMaxRefresh = 3600;         // seconds
  constexpr int kMaxAge = 120;              // years
  constexpr double kMaxWaiting = 3600;      // seconds
  // Both bounds are allowed values. It returns true when it has added a problem. Callers test the
  // cases with a sentence of their own first and come here in the else branch, so one value is not
  // reported twice.
  auto outside = [&](const std::string& name, long long value, long long low, long long high,
                     const std::string& why) {
    if (value >= low && value <= high) return false;
    add(name + " is " + std::to_string(value) + "; it must lie between " + std::to_string(low) + " and " +
        std::to_string(high) + (why.empty() ? "." : " (" + why + ")."));
    return true;
  };
  auto outsideSeconds = [&](const std::string& name, double value, double low, double high, bool lowIncluded) {
    // isfinite is needed for infinities and NaN. `lowIncluded` decides about the lower bound
    // itself: 0 is accepted for cardDistributionTime but refused for the waiting times.
    const bool fine = std::isfinite(value) && (lowIncluded ? value >= low : value > low) && value <= high;
    if (fine) return;
    std::ostringstream text;
    text << name << " is " << value << "; it must be " << (lowIncluded ? "at least " : "above ") << low
         << " and at most " << high << " seconds.";
    add(text.str());
  };

  std::set<std::string> ids;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const auto& card = cards[i];
    if (card.cardId.empty()) {
      add("Card " + std::to_string(i) + " of the catalogue has an empty cardId.");
      // A card with an empty id is left out of `ids`, so it does not count towards the deck size
      // checked below.
      continue;
    }
    // Case is ignored, so "D7" and "d7" both pass the suit test, yet they remain two different ids
    // in the set.
    const char suit = static_cast<char>(Lowercase(card.cardId.substr(0, 1))[0]);
    if (suit != 'd' && suit != 'c' && suit != 's' && suit != 'h')
      add("Card id '" + card.cardId + "' does not begin with a suit letter (d, c, s or h).");
    if (!ids.insert(card.cardId).second) add("Card id '" + card.cardId + "' appears more than once in the catalogue.");
    if (!card.cardSprite) add("Card '" + card.cardId + "' has no face picture.");
    if (card.cardPoints < 0) add("Card '" + card.cardId + "' has negative points.");
    else outside("cardPoints of card '" + card.cardId + "'", card.cardPoints, 0, kMaxPoints, "the scores must not overflow");
    outside("cardvalue of card '" + card.cardId + "'", card.cardvalue, 0, kMaxPoints, "");
  }
  // Repeated ids count once, because the card dictionary keeps only one card for each of them.
  const int distinct = static_cast<int>(ids.size());
  if (cardsPerPlayer <= 0) add("cardsPerPlayer is " + std::to_string(cardsPerPlayer) + "; a hand needs at least one card.");
  else outside("cardsPerPlayer", cardsPerPlayer, kMinHand, kMaxHand, "the bid takes a card from each hand");
  if (totalCardsInDeck > distinct)
    add("totalCardsInDeck is " + std::to_string(totalCardsInDeck) + " but the catalogue has only " +
        std::to_string(distinct) + " distinct cards.");
  // Comparing with 0 also catches negative odd numbers, whose remainder is -1. Together with the
  // test against both hands this sets the smallest deck: for 10 cards per player 20 does not
  // exceed twice the hand and 21 is odd, so 22 is the least.
  if (totalCardsInDeck % 2 != 0) add("totalCardsInDeck is " + std::to_string(totalCardsInDeck) + "; it must be even.");
  outside("totalCardsInDeck", totalCardsInDeck, 0, kMaxDeck, "");
  // In 64 bits: twice a huge hand must not wrap round and pass.
  if (static_cast<long long>(totalCardsInDeck) <= 2LL * cardsPerPlayer)
    add("totalCardsInDeck is " + std::to_string(totalCardsInDeck) + "; it must exceed twice cardsPerPlayer (" +
        std::to_string(2LL * cardsPerPlayer) + ") so that a bid card remains after the deal.");
  if (turnTime <= 0) add("turnTime is " + std::to_string(turnTime) + "; it must be positive.");
  else outside("turnTime", turnTime, kMinTurn, kMaxTurn, "seconds");
  // Must be strictly less, so that the AI's longest thinking time ends before its turn does.
  if (maxTurnTimeForAI >= turnTime)
    add("maxTurnTimeForAI is " + std::to_string(maxTurnTimeForAI) + "; it must be below turnTime (" +
        std::to_string(turnTime) + ").");
  else outside("maxTurnTimeForAI", maxTurnTimeForAI, 0, kMaxTurn, "seconds");
  // Both ends are allowed: 0, and a warning as long as the turn itself.
  if (warningTimeForTurn < 0 || warningTimeForTurn > turnTime)
    add("warningTimeForTurn is " + std::to_string(warningTimeForTurn) + "; it must lie between 0 and turnTime.");
  if (cardDistributionTime < 0) add("cardDistributionTime is negative.");
  else outsideSeconds("cardDistributionTime", cardDistributionTime, 0, kMaxDistribution, true);
  if (tournamentSpectatorRefreshTime <= 0) add("tournamentSpectatorRefreshTime must be positive.");
  else outside("tournamentSpectatorRefreshTime", tournamentSpectatorRefreshTime, 1, kMaxRefresh, "seconds");
  if (minimumAge < 0) add("minimumAge is negative.");
  else outside("minimumAge", minimumAge, 0, kMaxAge, "years");
  // A NaN is not <= 0, so it passes this test and is caught by the isfinite check in
  // outsideSeconds.
  if (waitingScreenRandomTime <= 0 || waitingScreenPlayWithFriendsTime <= 0)
    add("The matchmaking waiting times must be positive.");
  else {
    outsideSeconds("waitingScreenRandomTime", waitingScreenRandomTime, 0, kMaxWaiting, false);
    outsideSeconds("waitingScreenPlayWithFriendsTime", waitingScreenPlayWithFriendsTime, 0, kMaxWaiting, false);
  }

  // Addresses of the chosen backend.
  auto host = [&](const std::string& value, const char* name) {
    // The closing slash gives the configured address the same form that OverrideBackend produces,
    // so a path can be appended to either in the same way.
    if (value.empty()) add(std::string(name) + " is empty but serverType selects it.");
    else if (value.back() != '/') add(std::string(name) + " '" + value + "' must end with a slash.");
  };
  // Only the address that serverType selects is checked; the others may stay empty.
  // ServerType::None needs none, since the address getters then return an empty text.
  switch (serverType) {
    case ServerType::Local: host(localURL, "localURL"); break;
    case ServerType::Staging: host(staggingURL, "staggingURL"); break;
    case ServerType::Live:
      host(liveURL, "liveURL");
      // Does not go through host(), because GetSocketURL puts the port directly behind this name
      // and a closing slash would spoil the address.
      if (liveAPIHost.empty()) add("liveAPIHost is empty but serverType is Live.");
      break;
    case ServerType::None: break;
  }

  // Texts: both languages, the same keys, no empty text, every key the program names.
  std::map<GameLanguage, std::map<std::string, std::string>> texts;
  // emplace keeps the first text of a key and merges a language given twice, as GetLocalizedValue
  // does, so the checks see the very texts that the player will get.
  for (const auto& holder : localization.languages)
    for (const auto& entry : holder.dictionary) texts[holder.languageType].emplace(entry.key, entry.value);
  for (GameLanguage language : {GameLanguage::English, GameLanguage::Swahili}) {
    const std::string name = LanguageName(language);
    // The continue also keeps texts[language] below from creating an empty entry, which would make
    // the comparison of the two languages run against nothing.
    if (!texts.count(language)) {
      add("The text table has no " + name + " texts.");
      continue;
    }
    for (const auto& [key, value] : texts[language])
      if (value.empty()) add(name + " text of key '" + key + "' is empty.");
    for (const std::string& key : GameMessagesKey::NamedKeys())
      if (!texts[language].count(key)) add(name + " text of key '" + key + "', which the program uses, is missing.");
  }
  // Compared only when both languages are there; otherwise every key of the one would be reported
  // as missing in the other.
  if (texts.count(GameLanguage::English) && texts.count(GameLanguage::Swahili)) {
    const auto& en = texts[GameLanguage::English];
    const auto& sw = texts[GameLanguage::Swahili];
    for (const auto& [key, value] : en)
      if (!sw.count(key)) add("Key '" + key + "' has an English text but no Swahili text.");
    for (const auto& [key, value] : sw)
      if (!en.count(key)) add("Key '" + key + "' has a Swahili text but no English text.");
  }

  // Named entries the program itself asks for.
  auto hasId = [](const std::vector<SpriteData>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const SpriteData& d) { return d.uniqueID == id; });
  };
  std::vector<std::string> namedSprites = {"selectedButton", "unSelectedButton", "selectedAmount",
                                           "unSelectedAmount", "winner", "loser", "draw"};
  // One picture for each possible hand size: with cardsPerPlayer 10 these are "1_Card" to
  // "10_Card". The limit of 64 matters because a huge cardsPerPlayer has been reported above but
  // has not ended the validation, and would otherwise give a message for every number.
  for (int n = 1; n <= cardsPerPlayer && n <= 64; ++n) namedSprites.push_back(std::to_string(n) + "_Card");
  for (const auto& id : namedSprites)
    if (!hasId(spriteLibrary, id)) add("spriteLibrary has no picture '" + id + "', which the program uses.");
  for (const char* id : {"defaultPicture", "avatar5"})
    if (!hasId(defaultAvatars, id)) add(std::string("defaultAvatars has no picture '") + id + "', which the program uses.");
  for (const char* id : {"background", "gameOver", "buttonClick", "distributeCard", "timer"})
    if (std::none_of(audioLibrary.begin(), audioLibrary.end(), [&](const AudioData& d) { return d.uniqueID == id; }))
      add(std::string("audioLibrary has no sound '") + id + "', which the program uses.");
  if (std::none_of(decks.begin(), decks.end(), [](const Deck& d) { return d.key == "default"; }))
    add("decks has no 'default' card back.");
  if (std::none_of(themes.begin(), themes.end(), [](const Theme& t) { return t.key == "default"; }))
    add("themes has no 'default' board.");

  // `key` picks the text to compare. Each further copy is reported, so an entry present three
  // times gives two messages.
  auto duplicates = [&](const char* list, auto const& entries, auto key) {
    std::set<std::string> seen;
    for (const auto& e : entries)
      if (!seen.insert(key(e)).second) add(std::string(list) + " holds '" + key(e) + "' more than once.");
  };
  duplicates("spriteLibrary", spriteLibrary, [](const SpriteData& d) { return d.uniqueID; });
  duplicates("defaultAvatars", defaultAvatars, [](const SpriteData& d) { return d.uniqueID; });
  duplicates("audioLibrary", audioLibrary, [](const AudioData& d) { return d.uniqueID; });
  // Compared in lower case because GetCountry keys its table that way: "KE" and "ke" are the same
  // country there.
  duplicates("countries", countries, [](const Country& c) { return Lowercase(c.code); });

  // Referenced files.
  const fs::path root = assetRoot.empty() ? fs::path(engine::AssetRoot()) : fs::path(assetRoot);
  // Pictures live under the asset folder's pictures/; sound paths name their own folder.
  auto check = [&](const fs::path& base, const std::string& what, const std::string& path) {
    // Tested before the disk is touched, so each path gets one message at most: outside the
    // folder, or missing.
    if (!StaysInside(path)) return add(what + " refers to '" + path + "', outside the asset folder.");
    std::error_code ec;
    if (!fs::is_regular_file(base / path, ec)) add(what + " refers to '" + path + "', which does not exist.");
  };
  // Pictures are looked for in the same "pictures" folder that PictureVariant searches. A sound
  // path starts at the asset root, so it must name its folder itself.
  auto file = [&](const std::string& what, const std::string& path) { check(root / "pictures", what, path); };
  auto sound = [&](const std::string& what, const std::string& path) { check(root, what, path); };
  for (const auto& d : spriteLibrary)
    if (d.sprite) file("Picture '" + d.uniqueID + "'", d.sprite->path);
  for (const auto& d : defaultAvatars)
    if (d.sprite) file("Avatar '" + d.uniqueID + "'", d.sprite->path);
    else add("Avatar '" + d.uniqueID + "' has no picture.");
  for (const auto& d : audioLibrary)
    if (d.audioClip) sound("Sound '" + d.uniqueID + "'", d.audioClip->path);
    else add("Sound '" + d.uniqueID + "' has no clip.");
  // A card without a face was already reported in the card checks, so it is passed over here.
  for (const auto& c : cards)
    if (c.cardSprite) file("Card '" + c.cardId + "'", c.cardSprite->path);
  for (const auto& d : decks)
    if (d.deck) file("Deck '" + d.key + "'", d.deck->path);
  for (const auto& t : themes)
    if (t.theme) file("Theme '" + t.key + "'", t.theme->path);
  for (const auto& c : countries)
    if (c.flag) file("Flag of '" + c.name + "'", c.flag->path);
  return problems;
}

// ---------------------------------------------------------------------------------------
// Loading

GameLibraryLoad GameLibrary::LoadJson(const std::string& text, const std::string& baseDir) {
  // The library and the problems are independent: a configuration with problems still yields a
  // library, and it is for the caller to decide whether it will do. The library is null only when
  // the text is not valid JSON, is not an object, or something threw.
  GameLibraryLoad result;
  try {
    auto root = engine::json::Parse(text, kMaxConfigurationBytes);
    if (!root) {
      result.problems.push_back("The configuration is not valid JSON.");
      return result;
    }
    if (!root->IsObject()) {
      result.problems.push_back("The configuration must be a JSON object.");
      return result;
    }
    auto lib = std::make_shared<GameLibrary>();
    Reader reader(result.problems);
    std::vector<PendingTexts> files;
    ReadAll(reader, *root, fs::path(baseDir), *lib, files);
    // Has to come before Validate, which would otherwise report every key that is found only in a
    // text file as missing.
    ReadLanguageFiles(reader, *lib, files);
    for (auto& p : lib->Validate()) result.problems.push_back(std::move(p));
    // Set last, so an exception on the way never hands out a half-read library.
    result.library = std::move(lib);
  } catch (const std::exception& e) {
    // Problems found before the exception stay in the list ahead of this one.
    result.problems.push_back(std::string("The configuration could not be read: ") + e.what());
  }
  return result;
}

GameLibraryLoad GameLibrary::LoadFile(const std::string& path) {
  std::string text;
  if (!ReadTextFile(path, text)) {
    GameLibraryLoad result;
    result.problems.push_back("The configuration file '" + path + "' cannot be read.");
    return result;
  }
  // The folder of the configuration becomes the base for its text files: for "data/game.json" a
  // language file "en.json" is read from "data/en.json". A bare file name gives an empty base, so
  // the files are then looked for in the working directory.
  return LoadJson(text, fs::path(path).parent_path().string());
}
