// The JSON parsers the record reader could stand on, on the bodies it reads most: the
// 36-item shop answer (REST) and a gameStart body (socket). Each parses the text and walks
// every value once (what any record reader must do at least), reusing what the library
// lets it reuse between bodies, the way the reader runs on the main thread:
// - nlohmann::json: a fresh tree of heap nodes per body (the reader before);
// - Boost.JSON: a tree in a monotonic arena over a buffer kept between bodies;
// - simdjson DOM: the tape of a parser kept between bodies (the document is validated
//   whole, as an untrusted body must be).
// The ratios between the three lines of one body, from one run, decide the library. On
// the development machine (busy, one run, medians of 3): shop36 nlohmann 34.2 us, Boost.JSON
// 6.5 us, simdjson 1.97 us; gameStart 26.5, 5.7 and 2.0 us. simdjson DOM is about 3x
// Boost.JSON and 13-17x nlohmann, and it validates the whole text: it is the reader's parser.
// Through the whole reader (text to record, strings copied into the record) in the same
// run: the shop answer 3.8 us, a gameStart 4.0 us, a roundWinner body 0.13 us.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstddef>
#include <string>

#include "backend/response/shop.h"
#include "online/responses/match.h"

namespace {

std::string ShopAnswer() {
  std::string items;
  for (int i = 0; i < 12; ++i) {
    if (i) items += ",";
    items += R"({"_id":"item-)" + std::to_string(i) +
             R"(","name":"Item","type":"skin","cost":"250","costType":"coins","imageUrl":"shop/i.png","isPurchased":false})";
  }
  return R"({"success":true,"message":"","data":{"skins":[)" + items + R"(],"cardDecks":[)" + items +
         R"(],"emojis":[)" + items + "]}}";
}

std::string GameStartBody() {
  auto card = [](const char* v, int points, int cardvalue) {
    return std::string(R"({"name":"card","points":)") + std::to_string(points) + R"(,"suit":"s","value":")" + v +
           R"(","cardvalue":)" + std::to_string(cardvalue) + R"(,"_id":"64f0c2a1b2"})";
  };
  std::string hand = card("sA", 11, 10) + "," + card("h3", 10, 9) + "," + card("dK", 4, 8) + "," +
                     card("c7", 0, 5) + "," + card("s2", 0, 1);
  std::string deck;
  for (int i = 0; i < 30; ++i) {
    if (i) deck += ",";
    deck += card("d4", 0, 2);
  }
  return R"({"matchId":"m-1","deck":[)" + deck + R"(],"turn":"u1","bidRound":true,"cards":[)" + hand +
         R"(],"opponentCards":[)" + hand +
         R"(],"opponentInfo":{"_id":"u2","userName":"Baraka","profileImage":"","avatar":"avatar3","badge":"gold"}})";
}

const std::string& Body(int which) {
  static const std::string shop = ShopAnswer();
  static const std::string start = GameStartBody();
  return which == 0 ? shop : start;
}
const char* BodyName(int which) { return which == 0 ? "shop36" : "gameStart"; }

std::size_t Walk(const nlohmann::json& v) {
  std::size_t n = 1;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) n += it.key().size() + Walk(it.value());
  } else if (v.is_array()) {
    for (const auto& e : v) n += Walk(e);
  } else if (v.is_string()) {
    n += v.get_ref<const std::string&>().size();
  }
  return n;
}

std::size_t Walk(const boost::json::value& v) {
  std::size_t n = 1;
  if (const auto* o = v.if_object()) {
    for (const auto& kv : *o) n += kv.key().size() + Walk(kv.value());
  } else if (const auto* a = v.if_array()) {
    for (const auto& e : *a) n += Walk(e);
  } else if (const auto* s = v.if_string()) {
    n += s->size();
  }
  return n;
}

std::size_t Walk(simdjson::dom::element v) {
  std::size_t n = 1;
  switch (v.type()) {
    case simdjson::dom::element_type::OBJECT:
      for (auto field : simdjson::dom::object(v)) n += field.key.size() + Walk(field.value);
      break;
    case simdjson::dom::element_type::ARRAY:
      for (auto e : simdjson::dom::array(v)) n += Walk(e);
      break;
    case simdjson::dom::element_type::STRING:
      n += std::string_view(v).size();
      break;
    default:
      break;
  }
  return n;
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string& text = Body(static_cast<int>(state.range(0)));
  state.SetLabel(BodyName(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(Walk(v));
  }
}
BENCHMARK(BM_Nlohmann)->Arg(0)->Arg(1);

void BM_BoostJson(benchmark::State& state) {
  const std::string& text = Body(static_cast<int>(state.range(0)));
  state.SetLabel(BodyName(static_cast<int>(state.range(0))));
  static unsigned char buffer[64 * 1024];
  boost::json::parse_options options;
  options.max_depth = 64;
  boost::json::stream_parser parser({}, options);
  for (auto _ : state) {
    boost::json::monotonic_resource arena(buffer, sizeof buffer);
    parser.reset(&arena);
    boost::system::error_code ec;
    parser.write(text.data(), text.size(), ec);
    if (!ec) parser.finish(ec);
    if (ec) state.SkipWithError("parse failed");
    boost::json::value v = parser.release();
    benchmark::DoNotOptimize(Walk(v));
  }
}
BENCHMARK(BM_BoostJson)->Arg(0)->Arg(1);

void BM_SimdjsonDom(benchmark::State& state) {
  const std::string& text = Body(static_cast<int>(state.range(0)));
  state.SetLabel(BodyName(static_cast<int>(state.range(0))));
  simdjson::dom::parser parser(1024 * 1024);
  // The padding simdjson reads past the end: the body is copied once into a kept buffer,
  // as the reader must do with a text it does not own.
  std::string padded;
  for (auto _ : state) {
    padded.assign(text);
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    if (parser.parse(padded.data(), text.size(), false).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Walk(root));
  }
}
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1);

// The whole reader, text to record, through the parser chosen above: what the main thread
// pays per socket body and per REST answer.
void BM_RecordFromText(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& text = Body(which);
  state.SetLabel(BodyName(which));
  halvorn::api::response::ShopResponse shop;
  for (auto _ : state) {
    if (which == 0) {
      shop.ReadText(text);
      benchmark::DoNotOptimize(shop.data.skins.size());
    } else {
      auto start = halvorn::socket::responses::GameStartResponse::FromText(text);
      benchmark::DoNotOptimize(start.cards.size());
    }
  }
}
BENCHMARK(BM_RecordFromText)->Arg(0)->Arg(1);

// A small match body, the kind most socket events carry.
void BM_RoundWinnerFromText(benchmark::State& state) {
  const std::string text =
      R"({"winner":true,"deck":[],"gameComplete":false,"gameWinner":"","gameDraw":false,"points":21,)"
      R"("tournamentEnd":false,"specialMove":""})";
  for (auto _ : state) {
    auto r = halvorn::socket::responses::RoundEndResponse::FromText(text);
    benchmark::DoNotOptimize(r.points);
  }
}
BENCHMARK(BM_RoundWinnerFromText);

}  // namespace

BENCHMARK_MAIN();
