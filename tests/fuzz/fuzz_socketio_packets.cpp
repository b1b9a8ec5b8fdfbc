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
  // The splitting scan and the tree reader agree on every text: what one refuses, the
  // other refuses too.
  const bool scanned = engine::ScanJsonValue(frame, 0).Ok() &&
                       engine::ScanJsonValue(frame, 0).end == frame.find_last_not_of(" \t\n\r") + 1;
  const bool parsed = engine::ParseUntrustedJson(frame).has_value();
  if (scanned != parsed) __builtin_trap();
  engine::PacketLimits small;
  small.maxPayload = 64;
  small.maxDepth = 3;
  (void)engine::DecodeFrame(frame, small);
  return 0;
}
