// Engine.IO / Socket.IO frame decoding, as the network thread runs it on every frame.
// fuzz-sources: src/engine/socketio/Packets.cpp src/engine/socketio/SafeJson.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/socketio/Packets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view frame(reinterpret_cast<const char*>(data), size);
  engine::Incoming in = engine::DecodeFrame(frame);
  // A decoded event's body may be handed on as JSON text; it must always read back.
  if (in.kind == engine::Incoming::Kind::Event && !in.data.is_null()) {
    if (!engine::ParseUntrustedJson(engine::CompactJson(in.data), 1 << 20)) __builtin_trap();
  }
  engine::PacketLimits small;
  small.maxPayload = 64;
  small.maxDepth = 3;
  (void)engine::DecodeFrame(frame, small);
  return 0;
}
