#pragma once
// A process-wide network switch, as a phone's network comes and goes. While it is down
// the HTTP client fails every transfer as a connection error and the Socket.IO client
// drops its transport and does not reconnect until it is up again. Drive mode and tests
// turn it; the game itself only reads it. Up at start.
#include <cstdint>
#include <functional>

namespace engine::network {

inline constexpr const char* kDownReason = "network is unreachable";

bool IsUp();
// Watchers run inside the call, on the caller's thread, after the new state is visible.
void SetUp(bool up);

using WatchId = std::uint64_t;
// `onChange` is called with the new state on every change; it must not add or remove
// watchers. Safe from any thread.
WatchId Watch(std::function<void(bool up)> onChange);
void Unwatch(WatchId id);

}  // namespace engine::network
