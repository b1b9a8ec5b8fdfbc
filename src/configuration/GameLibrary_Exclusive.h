#pragma once
// Value records of the configuration asset. Field names are the asset's JSON keys.
#include <string>
#include <vector>

#include "configuration/Enums.h"
#include "engine/Assets.h"

namespace GameLibrary_Exclusive {

using ::AdType;
using ::ServerType;

struct SpriteData {
  std::string uniqueID;
  engine::Sprite sprite;
};

struct AudioData {
  std::string uniqueID;
  engine::AudioClip audioClip;
};

struct Country {
  std::string name;  // display name; also the key of the flag table
  std::string code;  // key of the name table
  engine::Sprite flag;
};

struct Theme {
  std::string key;
  engine::Sprite theme;
};

struct Deck {
  std::string key;
  engine::Sprite deck;
};

struct CardData {
  std::string cardId;
  int cardPoints = 0;  // also the first rank within a suit
  int cardvalue = 0;   // breaks ties of equal points within a suit
  engine::Sprite cardSprite;
};

struct LanguageData {
  std::string key;
  std::string value;
};

struct LanguageHolder {
  GameLanguage languageType = GameLanguage::English;
  std::vector<LanguageData> dictionary;
};

struct LocalizationSystem {
  std::vector<LanguageHolder> languages;
};

}  // namespace GameLibrary_Exclusive
