/*
 * Reads and writes the access token through the current engine's credential storage; without an
 * engine a read gives an empty text and a write is dropped.
 */
#include "backend/AuthToken.h"

#include "engine/Engine.h"
#include "shell/GameLibrary.h"
#include "shell/HalvornExtensions.h"
#include "shell/HelperUtil.h"

namespace backend {

std::string GetAuthToken() {
  auto* eng = engine::Engine::Current();
  if (!eng) return {};
  return eng->Credentials().Get(kAccessTokenKey).value_or(std::string());
}

void SetAuthToken(const std::string& token) {
  auto* eng = engine::Engine::Current();
  if (!eng) return;
  eng->Credentials().Set(kAccessTokenKey, token);
  // The token is stored even when there is no game library to register its key with.
  if (HelperUtil::HasGameLibrary())
    HalvornExtensions::AddIfNotAvailable(HelperUtil::GameLibrary().keysToBeDeleted, std::string(kAccessTokenKey));
}

}  // namespace backend
