#include "engine/Templates.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/RecyclingList.h"
#include "engine/Widgets.h"

namespace engine {
namespace {
using nlohmann::json;

std::map<std::string, std::shared_ptr<const json>>& Cache() {
  static std::map<std::string, std::shared_ptr<const json>> c;
  return c;
}

std::shared_ptr<const json> LoadFile(const std::string& file) {
  auto& cache = Cache();
  if (auto it = cache.find(file); it != cache.end()) return it->second;
  std::ifstream in(file);
  if (!in) return nullptr;
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = json::parse(ss.str(), nullptr, false);
  if (parsed.is_discarded()) {
    log::Error("template file is not valid JSON: " + file);
    return nullptr;
  }
  auto ptr = std::make_shared<const json>(std::move(parsed));
  cache[file] = ptr;
  return ptr;
}

std::map<std::string, Templates::ComponentFactory>& Factories() {
  static std::map<std::string, Templates::ComponentFactory> f;
  return f;
}

void AttachComponents(const json& j, Node& n) {
  auto it = j.find("components");
  if (it == j.end() || !it->is_array()) return;
  for (auto& c : *it) {
    if (!c.is_object()) continue;
    std::string type = c.value("type", std::string());
    auto f = Factories().find(type);
    if (f == Factories().end()) {
      log::Error("unknown template component: " + type);
      continue;
    }
    f->second(n, c);
  }
}

std::string TemplateFile(const std::string& path) { return AssetRoot() + "/templates/" + path + ".json"; }

float Num(const json& j, const char* k, float def) {
  auto it = j.find(k);
  return it != j.end() && it->is_number() ? it->get<float>() : def;
}
bool Flag(const json& j, const char* k, bool def) {
  auto it = j.find(k);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : def;
}
std::string Str(const json& j, const char* k, const std::string& def = {}) {
  auto it = j.find(k);
  return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}
bool Pair(const json& j, const char* k, Vec2& out) {
  auto it = j.find(k);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
    return false;
  out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
  return true;
}

bool ParseColor(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    try {
      v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
    } catch (...) {
      return false;
    }
  }
  out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
  return true;
}

std::shared_ptr<Node> Make(const std::string& type) {
  if (type == "Image") return std::make_shared<Image>();
  if (type == "Text") return std::make_shared<Text>();
  if (type == "RichText") {
    auto t = std::make_shared<Text>();
    t->rich = true;
    return t;
  }
  if (type == "Button") return std::make_shared<Button>();
  if (type == "Toggle") return std::make_shared<Toggle>();
  if (type == "Slider") return std::make_shared<Slider>();
  if (type == "InputField") return std::make_shared<InputField>();
  if (type == "Dropdown") return std::make_shared<Dropdown>();
  if (type == "ScrollView") return std::make_shared<ScrollView>();
  if (type == "RecyclingList") return std::make_shared<RecyclingList>();
  if (type == "HorizontalLayout") return std::make_shared<HorizontalLayout>();
  if (type.empty() || type == "Node") return std::make_shared<Node>();
  return nullptr;
}

Node* Build(const json& j, Node& parent, int depth);

void Apply(const json& j, Node& n) {
  n.name = Str(j, "name", n.name);
  n.key = Str(j, "key", n.key);
  n.screen = Str(j, "screen", n.screen);
  n.tag = Str(j, "tag", n.tag);
  Pair(j, "pos", n.localPosition);
  Pair(j, "size", n.size);
  Pair(j, "scale", n.localScale);
  n.pixelsPerUnit = Num(j, "ppu", n.pixelsPerUnit);
  n.sortingOrder = static_cast<int>(Num(j, "sortingOrder", static_cast<float>(n.sortingOrder)));
  n.SetActive(Flag(j, "active", n.ActiveSelf()));
  n.raycastTarget = Flag(j, "raycastTarget", n.raycastTarget);
  if (auto* g = dynamic_cast<Graphic*>(&n)) {
    ParseColor(Str(j, "color"), g->color);
    if (auto it = j.find("shadow"); it != j.end() && it->is_object()) {
      g->shadow.enabled = Flag(*it, "enabled", true);
      Pair(*it, "offset", g->shadow.offset);
      ParseColor(Str(*it, "color"), g->shadow.color);
    }
  }
  if (auto* t = dynamic_cast<Text*>(&n)) {
    t->text = Str(j, "text", t->text);
    t->fontSize = Num(j, "fontSize", t->fontSize);
    t->bold = Flag(j, "bold", t->bold);
    t->rich = Flag(j, "rich", t->rich);
    std::string a = Str(j, "align");
    if (a == "left") t->align = TextAlign::Left;
    if (a == "right") t->align = TextAlign::Right;
    if (a == "center") t->align = TextAlign::Center;
  }
  if (auto* im = dynamic_cast<Image*>(&n)) {
    if (auto s = Str(j, "sprite"); !s.empty()) im->sprite = AssetSprite(s);
    std::string f = Str(j, "fill");
    if (f == "horizontal") im->fillMethod = FillMethod::Horizontal;
    if (f == "radial") im->fillMethod = FillMethod::Radial;
    im->SetFillAmount(Num(j, "fillAmount", im->fillAmount));
    im->preserveAspect = Flag(j, "preserveAspect", im->preserveAspect);
  }
  if (auto* b = dynamic_cast<Button*>(&n)) b->interactable = Flag(j, "interactable", b->interactable);
  if (auto* t = dynamic_cast<Toggle*>(&n)) {
    t->interactable = Flag(j, "interactable", t->interactable);
    t->SetIsOnWithoutNotify(Flag(j, "isOn", t->IsOn()));
  }
  if (auto* s = dynamic_cast<Slider*>(&n)) {
    s->minValue = Num(j, "min", s->minValue);
    s->maxValue = Num(j, "max", s->maxValue);
    s->SetValueWithoutNotify(Num(j, "value", s->Value()));
  }
  if (auto* in = dynamic_cast<InputField*>(&n)) {
    in->placeholder = Str(j, "placeholder", in->placeholder);
    in->characterLimit = static_cast<int>(Num(j, "characterLimit", static_cast<float>(in->characterLimit)));
    in->acceptsInput = !Flag(j, "readOnly", !in->acceptsInput);
    std::string c = Str(j, "contentType");
    if (c == "password") in->contentType = ContentType::Password;
    if (c == "email") in->contentType = ContentType::Email;
    if (c == "integer") in->contentType = ContentType::Integer;
    in->SetTextWithoutNotify(Str(j, "text", in->GetText()));
  }
  if (auto* d = dynamic_cast<Dropdown*>(&n)) {
    if (auto it = j.find("options"); it != j.end() && it->is_array()) {
      std::vector<std::string> opts;
      for (auto& o : *it)
        if (o.is_string()) opts.push_back(o.get<std::string>());
      d->SetOptions(std::move(opts));
    }
  }
  if (auto* list = dynamic_cast<RecyclingList*>(&n)) {
    list->rowTemplate = Str(j, "rowTemplate", list->rowTemplate);
    list->rowHeight = Num(j, "rowHeight", list->rowHeight);
    list->margin = std::max(0, static_cast<int>(Num(j, "margin", static_cast<float>(list->margin))));
  }
  if (auto* h = dynamic_cast<HorizontalLayout*>(&n)) {
    h->enabled = Flag(j, "enabled", h->enabled);
    h->spacing = Num(j, "spacing", h->spacing);
    h->fitWidth = Flag(j, "fitWidth", h->fitWidth);
    h->reverseArrangement = Flag(j, "reverseArrangement", h->reverseArrangement);
    if (auto it = j.find("padding"); it != j.end() && it->is_array() && it->size() == 4) {
      float p[4];
      for (int i = 0; i < 4; ++i) p[i] = (*it)[i].is_number() ? (*it)[i].get<float>() : 0.f;
      h->paddingLeft = p[0], h->paddingRight = p[1], h->paddingTop = p[2], h->paddingBottom = p[3];
    }
  }
}

void BuildChildren(const json& j, Node& n, int depth) {
  if (auto it = j.find("children"); it != j.end() && it->is_array())
    for (auto& c : *it) Build(c, n, depth + 1);
}

Node* Build(const json& j, Node& parent, int depth) {
  if (depth > 64 || !j.is_object()) {
    log::Error("template node is not an object or nests too deeply");
    return nullptr;
  }
  if (auto include = Str(j, "template"); !include.empty()) {
    auto data = LoadFile(TemplateFile(include));
    if (!data) {
      log::Error("template not found: " + include);
      return nullptr;
    }
    Node* n = Build(*data, parent, depth + 1);
    if (n) {
      Apply(j, *n);  // the include's own fields override the template's
      BuildChildren(j, *n, depth);
      AttachComponents(j, *n);
    }
    return n;
  }
  auto node = Make(Str(j, "type"));
  if (!node) {
    log::Error("unknown template node type: " + Str(j, "type"));
    return nullptr;
  }
  Node* raw = node.get();
  node->SetParent(&parent);
  Apply(j, *raw);
  BuildChildren(j, *raw, depth);
  AttachComponents(j, *raw);
  return raw;
}
}  // namespace

Node* Templates::Instantiate(const std::string& path, Node& parent) {
  auto data = LoadFile(TemplateFile(path));
  if (!data) {
    log::Error("template not found: " + path);
    return nullptr;
  }
  return Build(*data, parent, 0);
}

bool Templates::Exists(const std::string& path) { return LoadFile(TemplateFile(path)) != nullptr; }

void Templates::InstantiateSceneData(const std::string& sceneName, Node& root) {
  auto data = LoadFile(AssetRoot() + "/scenes/" + sceneName + ".json");
  if (!data) return;
  if (data->is_object()) BuildChildren(*data, root, 0);
}

Node* Templates::InstantiateAssetFile(const std::string& file, Node& parent) {
  auto data = LoadFile(AssetRoot() + "/" + file);
  if (!data) {
    log::Error("screen file not found or broken: " + file);
    return nullptr;
  }
  return Build(*data, parent, 0);
}

Node* Templates::BuildFromText(const std::string& text, Node& parent, std::string* error) {
  auto parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    if (error) *error = "not valid JSON";
    return nullptr;
  }
  return Build(parsed, parent, 0);
}

void Templates::ClearCache() { Cache().clear(); }

void Templates::RegisterComponent(const std::string& type, ComponentFactory factory) {
  Factories()[type] = std::move(factory);
}

}  // namespace engine
