#pragma once
// The engine's one way out for diagnostics. The shell routes it to its debug log; until
// then lines go to standard error. Never pass a secret (the access token) to it.
#include <functional>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; an empty sink restores the default (standard error).
void SetSink(Sink sink);
void Write(Level level, std::string_view text);

inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

}  // namespace engine::log
