// Engine.IO / Socket.IO frame decoding, as the network thread runs it on every frame.
// fuzz-sources: src/engine/socketio/Packets.cpp src/engine/socketio/SafeJson.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/socketio/Packets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view frame(reinterpret_cast<const char*>(data), size);
  engine::Incoming in = engine::DecodeFrame(frame);
  // A decoded event's argument is handed on as JSON text; it must always read back.
  if (in.kind == engine::Incoming::Kind::Event && !in.argument.empty()) {
    if (!engine::ParseUntrustedJson(in.argument, 1 << 20)) __builtin_trap();
  }
  // The splitting scan and the tree reader agree on every text. (The tree reader stops at
  // a NUL byte, taking what precedes it as the whole text; the scan refuses the NUL, so
  // only texts without one must agree both ways.)
  const engine::JsonScan scan = engine::ScanJsonValue(frame, 0);
  const bool scanned = scan.Ok() && frame.find_first_not_of(" \t\n\r", scan.end) == std::string_view::npos;
  const bool parsed = engine::ParseUntrustedJson(frame).has_value();
  if (scanned && !parsed) __builtin_trap();
  if (parsed && !scanned && frame.find('\0') == std::string_view::npos) __builtin_trap();
  engine::PacketLimits small;
  small.maxPayload = 64;
  small.maxDepth = 3;
  (void)engine::DecodeFrame(frame, small);
  return 0;
}
