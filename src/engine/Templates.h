#pragma once
// Screens, widgets and prefabs as data. One loader builds node trees from the JSON files
// of assets/templates/<path>.json and assets/scenes/<name>.json:
//
//   { "type": "Button", "name": "start", "key": "startButton", "pos": [0, -200],
//     "size": [600, 140], "sprite": "ui/button.png", "children": [ ... ] }
//
// Types: Node, Image, Text, RichText, Button, Toggle, Slider, InputField, Dropdown,
// ScrollView, RecyclingList, HorizontalLayout; "template": "Path" includes another
// template in place.
// Other fields: scale, color "#rrggbb[aa]", active, screen, tag, ppu, sortingOrder, text,
// fontSize, bold, align, fill ("horizontal"|"radial"), fillAmount, preserveAspect,
// raycastTarget, interactable, isOn, min, max, value, placeholder, characterLimit,
// contentType, options, spacing, padding [l,r,t,b], fitWidth, reverseArrangement,
// shadow {offset,color}; a RecyclingList takes rowTemplate, rowHeight and margin.
// "components": [{"type": "ExtendedText", "localizationKey": "loading"}, ...] attaches
// components that game code registered by name (RegisterComponent); an unknown name is
// logged and skipped. Parsed files are cached for the run, each read once by the
// program's one JSON reader into a document of its own.
#include <functional>
#include <string>


#include "engine/Node.h"
#include "engine/json/Json.h"

namespace engine {

class Templates {
 public:
  // Builds assets/templates/<path>.json under parent; null (and a log line) when the
  // file is missing or broken.
  static Node* Instantiate(const std::string& path, Node& parent);
  template <typename T>
  static T* InstantiateAs(const std::string& path, Node& parent) {
    return dynamic_cast<T*>(Instantiate(path, parent));
  }
  // Builds the children listed in assets/scenes/<name>.json (if the file exists).
  static void InstantiateSceneData(const std::string& sceneName, Node& root);
  // Builds the whole object of assets/<file> (a screen file: one node and its children)
  // under parent; null (and a log line) when the file is missing or broken.
  static Node* InstantiateAssetFile(const std::string& file, Node& parent);
  // Builds a tree from JSON text (for tests and tools).
  static Node* BuildFromText(const std::string& json, Node& parent, std::string* error = nullptr);
  static bool Exists(const std::string& path);
  // Attaches a component described by a "components" entry; called after the node's own
  // fields and children are built.
  using ComponentFactory = std::function<void(Node& node, const json::Value& fields)>;
  static void RegisterComponent(const std::string& type, ComponentFactory factory);
  // Called for every node built, with its description, after the node's own fields and
  // before its children (which may then read what the hook attached to their parent);
  // an include calls it again once its own fields override the template's.
  using NodeHook = std::function<void(Node& node, const json::Value& description)>;
  static void SetNodeHook(NodeHook hook);
  static void ClearCache();
};

}  // namespace engine
