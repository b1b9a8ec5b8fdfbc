#include "engine/socketio/Packets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

Incoming Refuse(std::string reason) {
  Incoming in;
  in.kind = Incoming::Kind::Refused;
  in.body = std::move(reason);
  return in;
}

std::chrono::milliseconds ReadPingValue(const nlohmann::json& open, const char* key,
                                        std::chrono::milliseconds fallback) {
  auto it = open.find(key);
  if (it == open.end() || !it->is_number()) return fallback;
  double ms = it->get<double>();
  if (!std::isfinite(ms)) return fallback;
  ms = std::clamp(ms, static_cast<double>(kMinPingValue.count()),
                  static_cast<double>(kMaxPingValue.count()));
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

Incoming DecodeOpen(std::string_view data, const PacketLimits& limits) {
  auto parsed = ParseUntrustedJson(data, limits.maxDepth);
  if (!parsed || !parsed->is_object()) return Refuse("open packet without a JSON object");
  Incoming in;
  in.kind = Incoming::Kind::Open;
  if (auto sid = parsed->find("sid"); sid != parsed->end() && sid->is_string()) {
    in.open.sid = sid->get<std::string>();
  }
  in.open.pingInterval = ReadPingValue(*parsed, "pingInterval", in.open.pingInterval);
  in.open.pingTimeout = ReadPingValue(*parsed, "pingTimeout", in.open.pingTimeout);
  return in;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Incoming DecodeSocketPacket(std::string_view packet, const PacketLimits& limits) {
  if (packet.empty()) return Refuse("empty Socket.IO packet");
  const char type = packet[0];
  if (type < '0' || type > '6') return Refuse("unknown Socket.IO packet type");
  const auto socketType = static_cast<SocketPacketType>(type);
  std::size_t pos = 1;

  if (socketType == SocketPacketType::BinaryEvent || socketType == SocketPacketType::BinaryAck) {
    return Refuse("binary Socket.IO packets are not supported");
  }

  // Namespace: "/name," or absent for the default one.
  std::string_view nsp = "/";
  if (pos < packet.size() && packet[pos] == '/') {
    std::size_t comma = packet.find(',', pos);
    std::size_t end = comma == std::string_view::npos ? packet.size() : comma;
    nsp = packet.substr(pos, end - pos);
    pos = comma == std::string_view::npos ? packet.size() : comma + 1;
  }
  if (nsp != "/") {
    Incoming in;
    in.kind = Incoming::Kind::OtherNamespace;
    in.body = std::string(nsp.substr(0, 64));
    return in;
  }

  // Acknowledgement id: digits before the data. This client never asks for
  // acknowledgements, so the id is read only to find where the data starts.
  std::size_t idDigits = 0;
  while (pos < packet.size() && IsDigit(packet[pos])) {
    ++pos;
    if (++idDigits > 18) return Refuse("acknowledgement id too long");
  }
  std::string_view data = packet.substr(pos);

  switch (socketType) {
    case SocketPacketType::Connect: {
      Incoming in;
      in.kind = Incoming::Kind::Connect;
      return in;
    }
    case SocketPacketType::Disconnect: {
      Incoming in;
      in.kind = Incoming::Kind::Disconnect;
      return in;
    }
    case SocketPacketType::Ack: {
      Incoming in;
      in.kind = Incoming::Kind::Noop;
      return in;
    }
    case SocketPacketType::Error: {
      Incoming in;
      in.kind = Incoming::Kind::Error;
      if (data.empty()) return in;
      auto parsed = ParseUntrustedJson(data, limits.maxDepth);
      if (!parsed) return Refuse("Socket.IO error packet with unreadable data");
      in.body = parsed->is_string() ? parsed->get<std::string>() : CompactJson(*parsed);
      return in;
    }
    case SocketPacketType::Event: {
      auto parsed = ParseUntrustedJson(data, limits.maxDepth);
      if (!parsed) return Refuse("event packet with unreadable data");
      if (!parsed->is_array() || parsed->empty() || !(*parsed)[0].is_string()) {
        return Refuse("event packet without an event name");
      }
      Incoming in;
      in.kind = Incoming::Kind::Event;
      in.event = (*parsed)[0].get<std::string>();
      if (parsed->size() > 1) in.data = std::move((*parsed)[1]);
      return in;
    }
    default:
      break;
  }
  return Refuse("unexpected Socket.IO packet");
}

}  // namespace

Incoming DecodeFrame(std::string_view frame, const PacketLimits& limits) {
  if (frame.size() > limits.maxPayload) return Refuse("frame larger than the payload limit");
  if (frame.empty()) return Refuse("empty frame");
  const char type = frame[0];
  std::string_view rest = frame.substr(1);
  switch (type) {
    case static_cast<char>(EnginePacketType::Open):
      return DecodeOpen(rest, limits);
    case static_cast<char>(EnginePacketType::Close): {
      Incoming in;
      in.kind = Incoming::Kind::Close;
      return in;
    }
    case static_cast<char>(EnginePacketType::Ping): {
      Incoming in;
      in.kind = Incoming::Kind::Ping;
      return in;
    }
    case static_cast<char>(EnginePacketType::Pong): {
      Incoming in;
      in.kind = Incoming::Kind::Pong;
      return in;
    }
    case static_cast<char>(EnginePacketType::Message):
      return DecodeSocketPacket(rest, limits);
    case static_cast<char>(EnginePacketType::Upgrade):
    case static_cast<char>(EnginePacketType::Noop): {
      Incoming in;
      in.kind = Incoming::Kind::Noop;
      return in;
    }
    default:
      return Refuse("unknown Engine.IO packet type");
  }
}

std::string CompactJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodePing() { return std::string(1, static_cast<char>(EnginePacketType::Ping)); }
std::string EncodePong() { return std::string(1, static_cast<char>(EnginePacketType::Pong)); }

namespace {
std::string EventPrefix() {
  return {static_cast<char>(EnginePacketType::Message), static_cast<char>(SocketPacketType::Event)};
}
}  // namespace

std::string EncodeEvent(std::string_view event) {
  nlohmann::ordered_json data = nlohmann::ordered_json::array({std::string(event)});
  return EventPrefix() + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeEvent(std::string_view event, const nlohmann::ordered_json& body) {
  nlohmann::ordered_json data = nlohmann::ordered_json::array({std::string(event), body});
  return EventPrefix() + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::chrono::milliseconds BackoffDelay(unsigned attempt, std::chrono::milliseconds base,
                                       std::chrono::milliseconds max, double randomization,
                                       double unit) {
  const double cap = static_cast<double>(std::max<std::int64_t>(0, max.count()));
  double ms = static_cast<double>(std::max<std::int64_t>(0, base.count())) *
              std::pow(2.0, static_cast<double>(std::min(attempt, 60u)));
  if (randomization > 0) {
    if (!std::isfinite(unit)) unit = 0;
    unit = std::clamp(unit, 0.0, std::nextafter(1.0, 0.0));
    const double deviation = std::floor(unit * randomization * ms);
    // The reference client picks the direction from the same draw: an even tenth
    // shortens the delay, an odd one lengthens it.
    ms = (static_cast<int>(std::floor(unit * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
  }
  ms = std::clamp(ms, 0.0, cap);
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace engine
