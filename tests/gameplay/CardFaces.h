#pragma once
// Card faces for tests of the rules and of the opponents: ids with the catalogue's points
// and values, hands from lists of ids, and the whole 40-card deck.
#include <initializer_list>
#include <string>
#include <vector>

#include "gameplay/Rules.h"

namespace testfaces {

// Points as the catalogue counts them, from the rank after the suit letter.
inline gameplay::CardFace F(const std::string& id) {
  const std::string rank = id.substr(1);
  const int points = rank == "A" ? 11 : rank == "3" ? 10 : rank == "K" ? 4 : rank == "Q" ? 3 : rank == "J" ? 2 : 0;
  const int value = rank == "A" ? 10 : rank == "3" ? 9 : rank == "K" ? 8 : rank == "Q" ? 7 : rank == "J" ? 6
                                                                                                         : std::stoi(rank) - 1;
  return {gameplay::SuiteOfId(id), points, value, id};
}

inline std::vector<gameplay::CardFace> Faces(std::initializer_list<const char*> ids) {
  std::vector<gameplay::CardFace> out;
  for (const char* id : ids) out.push_back(F(id));
  return out;
}

inline std::vector<gameplay::CardFace> FullDeck() {
  std::vector<gameplay::CardFace> deck;
  for (char suit : {'d', 'c', 's', 'h'})
    for (const char* rank : {"A", "3", "K", "Q", "J", "7", "6", "5", "4", "2"}) deck.push_back(F(std::string(1, suit) + rank));
  return deck;
}

}  // namespace testfaces
