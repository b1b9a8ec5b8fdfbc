#include "app/Drive.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "engine/Engine.h"
#include "engine/Network.h"
#include "engine/RecyclingList.h"
#include "engine/Widgets.h"
#include "gameplay/GameManager.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/ReplayScreen.h"
#include "gameplay/TurnManager.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "services/Share.h"
#include "services/TextMeshLinkOpener.h"
#include "services/WebViewManager.h"
#include "shell/AppContext.h"
#include "shell/CanvasShape.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace app {
namespace {
using nlohmann::ordered_json;

constexpr double kFrame = 1.0 / 60.0;
// A single advance may not ask for more than a day of virtual time.
constexpr double kMaxAdvance = 86400.0;

std::string Error(const std::string& why) {
  ordered_json r;
  r["ok"] = false;
  r["error"] = why;
  return r.dump();
}

// The tricks a match decided, in order: who took each, its points and its two cards.
ordered_json DecidedTricks(const gameplay::Match& model) {
  auto tricks = ordered_json::array();
  for (const auto& t : model.Tricks())
    tricks.push_back({{"winner", t.winner == TurnHandler::myTurn ? "me" : "opponent"}, {"points", t.points},
                      {"mine", t.myCardId}, {"theirs", t.opponentCardId}});
  return tricks;
}

// Every node that roots a screen of that name, depth first.
void FindScreens(engine::Node* root, const std::string& name, std::vector<engine::Node*>& out) {
  if (!root) return;
  if (root->screen == name) out.push_back(root);
  for (auto& c : root->Children()) FindScreens(c.get(), name, out);
}

void CollectScreens(engine::Node* n, std::vector<std::string>& out) {
  if (!n || !n->ActiveInHierarchy()) return;
  if (!n->screen.empty() && engine::ShowsAnything(*n)) out.push_back(n->screen);
  for (auto& c : n->Children()) CollectScreens(c.get(), out);
}

// A path segment of digits after a list names one of its rows by position (0 is the first).
std::optional<int> RowPosition(std::string_view segment) {
  if (segment.empty() || segment.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : segment) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Row `n` of `list` (a scroll view, or the content that holds its rows) as the player sees
// it: a recycling list's row of that index, scrolled into view as a player would scroll to
// it; any other list's n-th shown child.
engine::Node* RowOf(engine::Node& list, int n) {
  // Read without making the view's content: a path only looks.
  auto* view = dynamic_cast<engine::ScrollView*>(&list);
  if (!view)
    if (auto* parent = dynamic_cast<engine::ScrollView*>(list.Parent()); parent && parent->Find("Content") == &list) view = parent;
  if (auto* recycling = dynamic_cast<engine::RecyclingList*>(view)) {
    if (n >= recycling->Count()) return nullptr;
    if (!recycling->RowNode(n)) recycling->ScrollToRow(n);
    return recycling->RowNode(n);
  }
  engine::Node* rows = view ? view->Find("Content") : &list;
  if (!rows) return nullptr;
  for (auto& c : rows->Children())
    if (c->ActiveSelf() && n-- == 0) return c.get();
  return nullptr;
}

// "Child/Grandchild/3/Name": node names below `from`, a number naming a row of a list.
engine::Node* Walk(engine::Node* from, std::string_view names) {
  while (from && !names.empty()) {
    auto slash = names.find('/');
    auto segment = names.substr(0, slash);
    names = slash == std::string_view::npos ? std::string_view{} : names.substr(slash + 1);
    if (auto n = RowPosition(segment))
      from = RowOf(*from, *n);
    else
      from = from->Find(segment);
  }
  return from;
}

engine::Node* Below(engine::Node* start, const std::string& rest) {
  if (rest.empty()) return start;
  if (auto* n = start->FindByKey(rest)) return n;
  if (auto* n = start->Find(rest)) return n;
  auto slash = rest.find('/');
  if (slash == std::string::npos) return start->FindByName(rest);
  // "key/Child/Grandchild": a widget key, then node names (or row numbers) below it.
  if (auto* keyed = start->FindByKey(rest.substr(0, slash))) return Walk(keyed, std::string_view(rest).substr(slash + 1));
  return nullptr;
}

// The casts are separate tests, not alternatives, so a node that is several of these types
// collects the fields of each. A later test overwrites a field of the same name, so their order
// matters.
ordered_json Describe(engine::Node& n) {
  ordered_json j;
  j["name"] = n.name;
  j["type"] = n.TypeName();
  if (!n.key.empty()) j["key"] = n.key;
  j["active"] = n.ActiveInHierarchy();
  j["activeSelf"] = n.ActiveSelf();
  if (auto* t = dynamic_cast<engine::Text*>(&n)) j["text"] = t->text;
  if (auto* in = dynamic_cast<engine::InputField*>(&n)) {
    j["text"] = in->GetText();
    j["interactable"] = in->interactable && in->acceptsInput;
  }
  if (auto* b = dynamic_cast<engine::Button*>(&n)) {
    j["interactable"] = b->interactable;
    // A button's caption is its first text child.
    for (auto& c : n.Children())
      if (auto* t = dynamic_cast<engine::Text*>(c.get())) {
        j["text"] = t->text;
        break;
      }
  }
  if (auto* t = dynamic_cast<engine::Toggle*>(&n)) {
    j["interactable"] = t->interactable;
    j["value"] = t->IsOn();
  }
  if (auto* s = dynamic_cast<engine::Slider*>(&n)) j["value"] = s->Value();
  if (auto* d = dynamic_cast<engine::Dropdown*>(&n)) {
    j["value"] = d->Value();
    j["text"] = d->Caption();
    j["options"] = d->options;
    j["interactable"] = d->interactable;
  }
  if (auto* im = dynamic_cast<engine::Image*>(&n)) {
    j["sprite"] = im->sprite ? im->sprite->path : std::string();
    // A downloaded picture has no file until its copy is written; its address says which it is.
    if (im->sprite && !im->sprite->source.empty()) j["source"] = im->sprite->source;
    if (im->fillMethod != engine::FillMethod::None) j["fillAmount"] = im->fillAmount;
    j["alpha"] = im->color.a;
  }
  if (auto* g = dynamic_cast<engine::Graphic*>(&n)) j["shadow"] = g->shadow.enabled;
  ordered_json kids = ordered_json::array();
  for (auto& c : n.Children()) kids.push_back(c->name.empty() ? c->key : c->name);
  j["children"] = kids;
  return j;
}
}  // namespace

engine::Node* ResolvePath(engine::Engine& eng, const std::string& path) {
  if (path.empty()) return nullptr;
  auto slash = path.find('/');
  std::string first = path.substr(0, slash);
  std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  engine::Node* roots[] = {eng.Scenes().ActiveRoot(), eng.Scenes().PersistentRoot()};
  // A screen may be split over several roots (a world part and a canvas part); a visible
  // one that holds the key wins over a hidden one.
  std::vector<engine::Node*> screens;
  for (auto* r : roots) FindScreens(r, first, screens);
  std::stable_partition(screens.begin(), screens.end(), [](engine::Node* n) { return n->ActiveInHierarchy(); });
  for (auto* s : screens)
    if (auto* n = Below(s, rest)) return n;
  if (!screens.empty()) return nullptr;
  for (auto* r : roots)
    if (r)
      if (auto* n = Walk(r, path)) return n;
  return nullptr;
}

void AdvanceFrames(engine::Engine& eng, engine::ManualTimeSource& time, double seconds) {
  if (!(seconds > 0)) return;
  auto frames = static_cast<long long>(std::ceil(seconds / kFrame - 1e-9));
  for (long long i = 0; i < frames && !eng.QuitRequested(); ++i) {
    time.Advance(kFrame);
    eng.Step();
    // As a window's frame would: what the frame built takes the canvas's shape.
    shell::SetCanvasShape(shell::CurrentCanvasShape());
  }
}

namespace {
std::map<std::string, DriveCommand>& AddedCommands() {
  static std::map<std::string, DriveCommand> commands;
  return commands;
}
}  // namespace

void AddDriveCommand(const std::string& name, DriveCommand command) { AddedCommands()[name] = std::move(command); }

std::string RunDriveCommand(AppContext& app, engine::ManualTimeSource& time, const std::string& line, bool* quit) {
  engine::Engine& eng = app.Engine();
  auto cmd = nlohmann::json::parse(line, nullptr, false);
  if (cmd.is_discarded() || !cmd.is_object()) return Error("not a JSON object");
  auto str = [&](const char* k) -> std::string {
    auto it = cmd.find(k);
    return it != cmd.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string name = str("cmd");
  ordered_json ok;
  ok["ok"] = true;

  if (name == "advance") {
    auto it = cmd.find("seconds");
    if (it == cmd.end() || !it->is_number()) return Error("advance needs a number of seconds");
    double s = it->get<double>();
    if (!std::isfinite(s) || s < 0 || s > kMaxAdvance) return Error("seconds must be between 0 and 86400");
    AdvanceFrames(eng, time, s);
    ok["time"] = eng.GetClock().RealTime();
    return ok.dump();
  }
  if (name == "window") {
    // The window this client stands for: a phone's shape or a wide one, turned live.
    int w = 0, h = 0;
    const std::string size = str("size");
    if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100 || w > 4096 || h > 4096)
      return Error("window needs a size WxH between 100 and 4096");
    shell::SetCanvasShape(shell::ShapeFor(w, h));
    ok["shape"] = shell::CurrentCanvasShape() == shell::CanvasShape::Landscape ? "landscape" : "portrait";
    return ok.dump();
  }
  if (name == "scene") {
    ok["scene"] = eng.Scenes().ActiveName();
    std::vector<std::string> screens;
    CollectScreens(eng.Scenes().ActiveRoot(), screens);
    CollectScreens(eng.Scenes().PersistentRoot(), screens);
    ok["screens"] = screens;
    return ok.dump();
  }
  if (name == "clipboard") {
    ok["text"] = Share::Clipboard() ? Share::Clipboard()->GetText() : std::string();
    return ok.dump();
  }
  if (name == "pages") {
    auto pages = ordered_json::array();
    if (auto* recorded = dynamic_cast<web::RecordingBrowser*>(WebViewManager::Browser().get()))
      for (const auto& p : recorded->opened) pages.push_back({{"url", p.url}, {"title", p.title}});
    ok["pages"] = pages;
    return ok.dump();
  }
  if (name == "network") {
    // The device's network as a whole: probes, REST calls and the socket all see it.
    auto it = cmd.find("up");
    if (it == cmd.end() || !it->is_boolean()) return Error("network needs a boolean up");
    engine::network::SetUp(it->get<bool>());
    ok["up"] = engine::network::IsUp();
    return ok.dump();
  }
  if (name == "background") {
    // The app leaves the foreground for `seconds`: no frames run meanwhile, the clock moves.
    auto it = cmd.find("seconds");
    if (it == cmd.end() || !it->is_number()) return Error("background needs a number of seconds");
    double s = it->get<double>();
    if (!std::isfinite(s) || s < 0 || s > kMaxAdvance) return Error("seconds must be between 0 and 86400");
    eng.SetApplicationPaused(true);
    time.Advance(s);
    eng.SetApplicationPaused(false);
    AdvanceFrames(eng, time, kFrame);
    ok["time"] = eng.GetClock().RealTime();
    return ok.dump();
  }
  if (name == "dropSocket") {
    // The socket channel goes away and comes back after `seconds` of virtual time.
    auto it = cmd.find("seconds");
    if (it == cmd.end() || !it->is_number()) return Error("dropSocket needs a number of seconds");
    double s = it->get<double>();
    if (!std::isfinite(s) || s < 0 || s > kMaxAdvance) return Error("seconds must be between 0 and 86400");
    auto* socket = app.socket;
    if (!socket) return Error("no socket channel");
    socket->CloseChannel();
    HelperUtil::CallAfterDelay(
        [client = &app] {
          if (client->socket) client->socket->ConnectWithStoredToken();
        },
        static_cast<float>(s));
    return ok.dump();
  }
  if (name == "hand") {
    // The player's hand in a match: each card's face and whether a tap on it now counts.
    auto* gm = app.match.game;
    if (!gm) return Error("no match is running");
    auto* tm = app.match.turns;
    const bool myTurn = tm && tm->IsMyTurn && gm->cardDistributed;
    auto cards = ordered_json::array();
    // The screen's own answer: the same rule lifts the card and takes its tap.
    for (const Card* c : gm->playerCards)
      cards.push_back({{"id", c->cardid}, {"suit", static_cast<int>(c->cardSuite)}, {"points", c->cardPoints}, {"playable", gm->MayTap(c)}});
    ok["cards"] = cards;
    // The match as the model holds it: a card counts as on the table from the moment it is
    // played, while it still flies there.
    const auto& model = gm->Model();
    auto onTable = ordered_json::array();
    for (const auto& p : model.Table())
      onTable.push_back({{"id", p.card.id}, {"mine", p.side == TurnHandler::myTurn}});
    ok["table"] = onTable;
    ok["revealed"] = gm->bidRevealedCard;
    ok["dominant"] = static_cast<int>(model.Dominant());
    // Online the model's deck is every card whose place is unknown; the server counts the deck.
    ok["deck"] = GameInfo::gameMode == GameMode::practice ? static_cast<int>(model.Deck().size()) : gm->ServerDeckCount();
    ok["opponentCards"] = model.Hand(TurnHandler::opponentTurn).size();
    ok["myTurn"] = myTurn;
    ok["bidRound"] = gm->Model().InBid();
    ok["bidQuestion"] = gm->bidPopUpNode && gm->bidPopUpNode->ActiveInHierarchy();
    ok["gameEnd"] = gm->isGameEnd;
    // The deal's cards have landed and the hand rests in its row.
    ok["dealt"] = gm->cardDistributed;
    ok["myScore"] = gm->Model().Score(TurnHandler::myTurn);
    ok["opponentScore"] = gm->Model().Score(TurnHandler::opponentTurn);
    ok["decided"] = DecidedTricks(model);
    return ok.dump();
  }
  if (name == "history") {
    // The matches kept on this device, newest first, as the history lists them.
    static const char* results[] = {"", "won", "lost", "draw"};
    auto rows = ordered_json::array();
    for (const auto& r : gameplay::MatchHistory(engine::Engine::Get().Prefs()).Rows())
      rows.push_back({{"id", r.id}, {"playedAt", r.playedAt}, {"mode", r.mode}, {"matchId", r.matchId}, {"opponent", r.opponent},
                      {"stake", r.stake}, {"myScore", r.myScore}, {"opponentScore", r.opponentScore}, {"myTricks", r.myTricks},
                      {"opponentTricks", r.opponentTricks}, {"dominant", static_cast<int>(r.dominant)},
                      {"result", results[static_cast<int>(r.result)]}, {"moves", r.moves.size()}, {"bothHandsKnown", r.bothHandsKnown}});
    ok["rows"] = rows;
    return ok.dump();
  }
  if (name == "historyOpen") {
    // The History screen, from wherever the menus are.
    auto* ui = app.menus;
    if (!ui || eng.Scenes().ActiveName() != SceneName::UI) return Error("the menus are not shown");
    if (ui->currentPanel != UIGroupName::History) ui->ShowHistory();
    ok["rows"] = ui->historyRows.size();
    // What the list shows of each row in view, as the player reads it.
    auto shown = ordered_json::array();
    for (const auto& row : ui->HistoryShown()) shown.push_back(row);
    ok["shown"] = shown;
    return ok.dump();
  }
  if (name == "historyPick") {
    // Opens the replay of the listed row at `index` (0: the newest).
    auto* ui = app.menus;
    const auto it = cmd.find("index");
    if (it == cmd.end() || !it->is_number_integer()) return Error("historyPick needs a whole number index");
    if (!ui || ui->currentPanel != UIGroupName::History) return Error("the history is not shown");
    if (!ui->OpenHistoryRow(it->get<int>())) return Error("no such row");
    return ok.dump();
  }
  if (name == "replay" || name == "replayControl") {
    auto* rs = app.match.replay;
    auto* gm = app.match.game;
    if (!rs || !rs->Active() || !gm) return Error("no replay is shown");
    if (name == "replayControl") {
      const std::string action = str("action");
      const auto number = [&](const char* key) {
        const auto v = cmd.find(key);
        return v != cmd.end() && v->is_number_integer() ? v->get<int>() : -1;
      };
      if (action == "play" || action == "pause") {
        if (rs->Playing() != (action == "play")) rs->PlayPause();
      } else if (action == "step") {
        rs->StepForward();
      } else if (action == "back") {
        rs->StepBack();
      } else if (action == "trick") {
        if (number("trick") < 1 || number("trick") > rs->Tricks()) return Error("no such trick");
        rs->JumpToTrick(number("trick"));
      } else if (action == "speed") {
        if (!rs->SetSpeed(number("speed"))) return Error("speed must be 1, 2 or 4");
      } else if (action == "close") {
        rs->Close();
        return ok.dump();
      } else {
        return Error("action must be play, pause, step, back, trick, speed or close");
      }
    }
    // The replay as the screen shows it: the model's position and what lies face up.
    const auto& model = gm->Model();
    const auto ids = [](const std::vector<gameplay::CardFace>& faces) {
      auto out = ordered_json::array();
      for (const auto& f : faces) out.push_back(f.id);
      return out;
    };
    int faceUp = 0;
    for (const Card* c : gm->opponentCards)
      if (c->GetNode()->ActiveInHierarchy() && !c->showsBack) ++faceUp;
    ok["row"] = rs->Row().id;
    ok["step"] = rs->Position();
    ok["steps"] = rs->Steps();
    ok["trick"] = rs->Trick();
    ok["tricks"] = rs->Tricks();
    ok["playing"] = rs->Playing();
    ok["speed"] = rs->Speed();
    ok["busy"] = rs->Busy();
    ok["atEnd"] = rs->Position() >= rs->Steps();
    ok["bothHandsKnown"] = rs->Row().bothHandsKnown;
    ok["myHand"] = ids(model.Hand(TurnHandler::myTurn));
    ok["opponentHand"] = ids(model.Hand(TurnHandler::opponentTurn));
    ok["opponentFaceUp"] = faceUp;
    ok["dominant"] = static_cast<int>(model.Dominant());
    ok["deck"] = gm->ServerDeckCount();
    ok["myScore"] = model.Score(TurnHandler::myTurn);
    ok["opponentScore"] = model.Score(TurnHandler::opponentTurn);
    ok["decided"] = DecidedTricks(model);
    ok["info"] = rs->InfoText();
    const auto deal = rs->Row().extensions.find("fairDeal");
    ok["fairDeal"] = deal != rs->Row().extensions.end() ? ordered_json(*deal) : ordered_json();
    return ok.dump();
  }
  if (name == "quit") {
    if (quit) *quit = true;
    return ok.dump();
  }
  if (auto added = AddedCommands().find(name); added != AddedCommands().end()) return added->second(eng, line);
  if (name != "tap" && name != "type" && name != "select" && name != "get" && name != "tapLink" && name != "slide")
    return Error(name.empty() ? "missing cmd" : "unknown cmd: " + name);

  const std::string path = str("path");
  engine::Node* node = ResolvePath(eng, path);
  if (!node) return Error("no node at path: " + path);
  if (name == "get") {
    ok["node"] = Describe(*node);
    return ok.dump();
  }
  if (!node->ActiveInHierarchy()) return Error("node is not active: " + path);

  if (name == "tapLink") {
    auto* opener = node->GetComponent<TextMeshLinkOpener>();
    if (!opener) return Error("no links in the text at: " + path);
    if (!opener->TapLink(str("link"))) return Error("no link \"" + str("link") + "\" in: " + path);
    return ok.dump();
  }
  if (name == "tap") {
    if (auto* b = dynamic_cast<engine::Button*>(node); b && !b->interactable) return Error("not interactable: " + path);
    if (auto* t = dynamic_cast<engine::Toggle*>(node); t && !t->interactable) return Error("not interactable: " + path);
    if (!node->TakesTaps()) return Error("node takes no taps: " + path);
    node->Tap();
    return ok.dump();
  }
  if (name == "type") {
    auto* in = dynamic_cast<engine::InputField*>(node);
    if (!in) return Error("not an input field: " + path);
    if (!in->interactable || !in->acceptsInput) return Error("input field does not accept input: " + path);
    auto it = cmd.find("text");
    if (it == cmd.end() || !it->is_string()) return Error("type needs a text");
    in->Tap();
    in->SetText(it->get<std::string>());
    in->EndEdit();
    ok["text"] = in->GetText();
    return ok.dump();
  }
  if (name == "slide") {
    auto* sl = dynamic_cast<engine::Slider*>(node);
    if (!sl) return Error("not a slider: " + path);
    if (!sl->interactable) return Error("not interactable: " + path);
    auto it = cmd.find("value");
    if (it == cmd.end() || !it->is_number()) return Error("slide needs a number");
    sl->SetValue(it->get<float>());
    ok["value"] = sl->Value();
    return ok.dump();
  }
  // select
  auto* dd = dynamic_cast<engine::Dropdown*>(node);
  if (!dd) return Error("not a drop-down: " + path);
  if (!dd->interactable) return Error("not interactable: " + path);
  auto it = cmd.find("index");
  if (it == cmd.end() || !it->is_number_integer()) return Error("select needs an integer index");
  long long idx = it->get<long long>();
  if (idx < 0 || idx >= static_cast<long long>(dd->options.size())) return Error("index out of range");
  dd->SetValue(static_cast<int>(idx));
  ok["value"] = dd->Value();
  return ok.dump();
}

VirtualRun BootVirtual(const Options& options) {
  VirtualRun run;
  run.time = std::make_shared<engine::ManualTimeSource>();
  engine::Services services;
  std::string error;
  if (!OpenDataFolder(options, !options.dataDir.empty(), services, &error)) {
    std::cerr << "tarquell: " << error << '\n';
    return run;
  }
  run.engine = std::make_unique<engine::Engine>(run.time, std::move(services));
  run.app = Boot(*run.engine, options, &error);
  if (!run.app) {
    std::cerr << "tarquell: " << error << '\n';
    run.engine.reset();
    return run;
  }
  run.engine->Step();  // the launch scene becomes active in the first frame
  shell::SetCanvasShape(shell::ShapeFor(options.windowWidth, options.windowHeight));
  return run;
}

int RunDriveLoop(AppContext& app, engine::ManualTimeSource& time, std::istream& in, std::ostream& out) {
  engine::Engine& eng = app.Engine();
  std::string line;
  bool quit = false;
  while (!quit && std::getline(in, line)) {
    if (line.empty()) continue;
    // Nothing thrown below may end the loop: a bad command is an error reply.
    std::string reply;
    try {
      reply = RunDriveCommand(app, time, line, &quit);
    } catch (const std::exception& e) {
      reply = Error(std::string("internal error: ") + e.what());
    }
    out << reply << '\n' << std::flush;
    if (eng.QuitRequested()) break;
  }
  return 0;
}

}  // namespace app
