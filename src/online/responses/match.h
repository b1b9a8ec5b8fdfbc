#pragma once
// The bodies of a running match: the start record, the bid round, turns, tricks, draws,
// the end, emoji, and the snapshot of a rejoined match; and what the client sends during
// a match. Each field is named as its JSON key and declared once, in the description
// after its struct; engine/json/Record.h holds the reading rules.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

// ---- cards: the one layout every card on the wire shares; the card records differ only
// in name and in where they appear.
struct WireCard {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;  // the card id
  int cardvalue = 0;
  std::string _id;
};
BOOST_DESCRIBE_STRUCT(WireCard, (), (name, points, suit, value, cardvalue, _id))

#define TQ_WIRE_CARD(R)                            \
  struct R : WireCard {                            \
    static R FromText(std::string_view text);      \
  };                                               \
  BOOST_DESCRIBE_STRUCT(R, (WireCard), ())
TQ_WIRE_CARD(Card)
TQ_WIRE_CARD(OpponentCard)
TQ_WIRE_CARD(Deck)
TQ_WIRE_CARD(RandomCardFromDeck)
TQ_WIRE_CARD(Card_Smd)
TQ_WIRE_CARD(OpponentCard_Smd)
TQ_WIRE_CARD(Deck_Smd)
#undef TQ_WIRE_CARD

// A card on the table in a snapshot; an empty `value` means no card on that side.
struct TableCard {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
};
BOOST_DESCRIBE_STRUCT(TableCard, (), (name, points, suit, value, cardvalue))

struct MyCardPlayed : TableCard {
  static MyCardPlayed FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(MyCardPlayed, (TableCard), ())
struct OpponentCardPlayed : TableCard {
  static OpponentCardPlayed FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(OpponentCardPlayed, (TableCard), ())

// ---- the opponent
struct PlayerInfo {
  std::string _id;           // the opponent's user id
  std::string userName;
  std::string profileImage;  // a full address, a path under the backend's base, or empty
  std::string avatar;        // built-in avatar, used when profileImage is empty
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(PlayerInfo, (), (_id, userName, profileImage, avatar, badge))

struct OpponentInfo : PlayerInfo {
  static OpponentInfo FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(OpponentInfo, (PlayerInfo), ())
struct Opponent : PlayerInfo {
  static Opponent FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(Opponent, (PlayerInfo), ())

// ---- received

// "gameStart". The socket controller keeps the last match's, each read afresh from its own
// body: a key the body leaves out has its default, never the previous match's value.
struct GameStartResponse {
  std::string matchId;
  std::vector<Deck> deck;
  std::string turn;
  bool bidRound = false;
  std::vector<Card> cards;
  std::vector<OpponentCard> opponentCards;
  OpponentInfo opponentInfo;

  static GameStartResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(GameStartResponse, (), (matchId, deck, turn, bidRound, cards, opponentCards, opponentInfo))

struct PlayBidResponse {  // "playBidCard"
  bool playBidCard = false;
  std::string turn;
  static PlayBidResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(PlayBidResponse, (), (playBidCard, turn))

struct PlayBidTurnResponse {  // "playBidTurn"
  bool playBidTurn = false;
  std::string turn;
  static PlayBidTurnResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(PlayBidTurnResponse, (), (playBidTurn, turn))

struct UpdatedMatchDetails {  // "updatedMatchDetails"
  std::string dominantSuite;
  std::vector<Deck> deck;
  std::vector<Card> cards;
  bool bidRound = false;
  RandomCardFromDeck randomCardFromDeck;
  std::string bidWinner;
  static UpdatedMatchDetails FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(UpdatedMatchDetails, (), (dominantSuite, deck, cards, bidRound, randomCardFromDeck, bidWinner))

struct PlayCardResponse {  // "playCard"
  std::string turn;
  std::string card;
  bool automatic = false;  // the server's clock played it for a player whose time ran out
  static PlayCardResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(PlayCardResponse, (), (turn, card, automatic))

struct GameTurnResponse {  // "gameTurn"
  std::string turn;
  static GameTurnResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(GameTurnResponse, (), (turn))

struct RoundEndResponse {  // "roundWinner"
  bool winner = false;
  std::vector<Deck> deck;
  bool gameComplete = false;
  std::string gameWinner;
  bool gameDraw = false;
  int points = 0;
  bool tournamentEnd = false;
  std::string specialMove;
  static RoundEndResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(RoundEndResponse, (),
                      (winner, deck, gameComplete, gameWinner, gameDraw, points, tournamentEnd, specialMove))

struct DeckCardResponse {  // "deckCard"
  std::string card;
  std::string opponentCard;
  static DeckCardResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(DeckCardResponse, (), (card, opponentCard))

struct GameWinResponse {  // "gameWin"
  std::string winnerId;
  static GameWinResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(GameWinResponse, (), (winnerId))

struct ChatResponse {  // "chatMessage"
  std::string imageUrl;
  static ChatResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(ChatResponse, (), (imageUrl))

struct MatchDetails {
  std::vector<Deck_Smd> deck;
  std::vector<Card_Smd> cards;
  std::vector<OpponentCard_Smd> opponentCards;
  bool bidRound = false;
  bool bidStatus = false;
  std::string turn;
  int myPoints = 0;
  int opponentPoints = 0;
  MyCardPlayed myCardPlayed;
  OpponentCardPlayed opponentCardPlayed;
  float turnleftTime = 0.0f;
  Opponent opponent;
  std::string dominantSuite;
  static MatchDetails FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(MatchDetails, (),
                      (deck, cards, opponentCards, bidRound, bidStatus, turn, myPoints, opponentPoints, myCardPlayed,
                       opponentCardPlayed, turnleftTime, opponent, dominantSuite))

struct SelfMatchDetailsResponse {  // "selfMatchDetails"
  MatchDetails matchDetails;
  bool isGameEnd = false;
  static SelfMatchDetailsResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(SelfMatchDetailsResponse, (), (matchDetails, isGameEnd))

// ---- sent

struct BidRoundRequest {  // "bidRound": the answer to the bid question
  bool status = false;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(BidRoundRequest, (), (status))

struct BidCardRequest {  // "bidCard"
  std::string card;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(BidCardRequest, (), (card))

struct PlayCardRequest {  // "playCard"
  std::string card;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(PlayCardRequest, (), (card))

struct ChatRequest {  // "chat": one of the player's purchased emoji
  std::string emoji;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(ChatRequest, (), (emoji))

}  // namespace halvorn::socket::responses
