#pragma once
// Scenes by name. A load asked for during a frame happens at the end of that frame: the
// old scene's tree is destroyed (its tasks and tweens die with it), the new one is built
// and the active-scene notification fires once. Persistent objects live under a root of
// their own and survive every load.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Tasks.h"

namespace engine {

class SceneManager {
 public:
  using Builder = std::function<void(Node& sceneRoot)>;

  // Scene roots keep their destroyed nodes in this list (the engine's) until it is flushed.
  explicit SceneManager(FreeList* freeList = nullptr);
  // A builder per scene name; scene data of assets/scenes/<name>.json, when present, is
  // instantiated under the root before the builder runs.
  void Register(const std::string& name, Builder build);
  bool IsRegistered(const std::string& name) const { return builders_.count(name) > 0; }
  // Asks for a load at the end of the frame; a later request in the same frame wins.
  // Returns false (and logs) for an unknown name.
  bool LoadScene(const std::string& name);
  bool LoadPending() const { return !pending_.empty(); }

  Node* ActiveRoot() const { return active_.get(); }
  const std::string& ActiveName() const { return activeName_; }
  Node* PersistentRoot() const { return persistent_.get(); }
  // Moves a node under the persistent root so that it survives loads.
  void DontDestroyOnLoad(Node* node);

  // (previous name, new name)
  Event<const std::string&, const std::string&> activeSceneChanged;
  // Raised after each load, once its builder has run and activeSceneChanged was told: a
  // task waiting for a scene's controllers awaits `loaded.Next()` and checks again.
  Signal loaded;

  // Called by the frame loop at the end of a frame.
  void ApplyPending();
  // Destroys the active scene without loading another (shutdown).
  void UnloadActive();

 private:
  FreeList* freeList_;
  std::map<std::string, Builder> builders_;
  std::shared_ptr<Node> active_;
  std::shared_ptr<Node> persistent_;
  std::string activeName_;
  std::string pending_;
};

}  // namespace engine
