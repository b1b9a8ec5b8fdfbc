/*
 * Turns WebSocket text frames into Incoming values, builds the frames the client sends, and
 * computes reconnect delays. DecodeFrame checks the size, then branches on the first character: an
 * open packet goes to DecodeOpen and a message to DecodeSocketPacket, which strips type, namespace
 * and acknowledgement id before SplitEvent cuts an event into views. Problems in the input come
 * back as Refused values with a reason. No state is kept between calls, but the views in a decoded
 * event are tied to the caller's frame buffer.
 */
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

// A missing or non-numeric value keeps the fallback, while a number out of range is moved to the
// nearest bound: 0 becomes 50 ms and 3600000 becomes 600000 ms.
std::chrono::milliseconds ReadPingValue(const nlohmann::json& open, const char* key,
                                        std::chrono::milliseconds fallback) {
  auto it = open.find(key);
  if (it == open.end() || !it->is_number()) return fallback;
  double ms = it->get<double>();
  if (!std::isfinite(ms)) return fallback;
  // Clamping has to precede the cast, because converting a double that does not fit the integer
  // type is undefined.
  ms = std::clamp(ms, static_cast<double>(kMinPingValue.count()),
                  static_cast<double>(kMaxPingValue.count()));
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

Incoming DecodeOpen(std::string_view data, const PacketLimits& limits) {
  auto parsed = ParseUntrustedJson(data, limits.maxDepth);
  if (!parsed || !parsed->is_object()) return Refuse("open packet without a JSON object");
  Incoming in;
  in.kind = Incoming::Kind::Open;
  // The session id is optional here: if it is absent or not a string, the packet is still accepted
  // with an empty sid.
  if (auto sid = parsed->find("sid"); sid != parsed->end() && sid->is_string()) {
    in.open.sid = sid->get<std::string>();
  }
  in.open.pingInterval = ReadPingValue(*parsed, "pingInterval", in.open.pingInterval);
  in.open.pingTimeout = ReadPingValue(*parsed, "pingTimeout", in.open.pingTimeout);
  return in;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// May return s.size(), so callers test the position before indexing with it.
std::size_t SkipSpace(std::string_view s, std::size_t pos) {
  while (pos < s.size() && IsJsonSpace(s[pos])) ++pos;
  return pos;
}

// `["name", ARG, ...]`: every element is checked, the name and the first argument are
// kept as views. The array itself is one level of the depth limit.
Incoming SplitEvent(std::string_view data, const PacketLimits& limits) {
  static constexpr const char* kUnreadable = "event packet with unreadable data";
  static constexpr const char* kNoName = "event packet without an event name";
  std::size_t pos = SkipSpace(data, 0);
  if (pos >= data.size() || data[pos] != '[') {
    // The outcome is a refusal either way; the scan only picks the reason. `{"a":1}` is readable
    // but has no name, while `{"a"` or empty data is unreadable.
    JsonScan whole = ScanJsonValue(data, pos, limits.maxDepth);
    if (!whole.Ok() || SkipSpace(data, whole.end) != data.size()) return Refuse(kUnreadable);
    return Refuse(kNoName);
  }
  // Also keeps the limit passed for the elements, maxDepth - 1, from going negative.
  if (limits.maxDepth < 1) return Refuse(kUnreadable);
  JsonScan name;
  JsonScan argument;
  std::size_t count = 0;
  pos = SkipSpace(data, pos + 1);
  if (pos < data.size() && data[pos] == ']') {
    ++pos;
  } else {
    for (;;) {
      // For `["a",1]` the name spans offsets 1 to 4 and the argument 5 to 6. A trailing comma, as
      // in `["a",]`, fails here because `]` does not start a value.
      JsonScan element = ScanJsonValue(data, pos, limits.maxDepth - 1);
      if (!element.Ok()) return Refuse(kUnreadable);
      if (count == 0) name = element;
      if (count == 1) argument = element;
      ++count;
      pos = SkipSpace(data, element.end);
      if (pos < data.size() && data[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < data.size() && data[pos] == ']') {
        ++pos;
        break;
      }
      return Refuse(kUnreadable);
    }
  }
  if (SkipSpace(data, pos) != data.size()) return Refuse(kUnreadable);
  // `[]` and `[1]` end here. The count is tested first, since `name` holds no scanned position for
  // an empty array.
  if (count == 0 || data[name.begin] != '"') return Refuse(kNoName);

  Incoming in;
  in.kind = Incoming::Kind::Event;
  std::string_view quoted = data.substr(name.begin, name.end - name.begin);
  // The scan has accepted a complete string, so both quotes are present and the size is at least
  // 2.
  std::string_view plain = quoted.substr(1, quoted.size() - 2);
  if (plain.find('\\') == std::string_view::npos) {
    in.event = plain;
  } else {
    auto parsed = nlohmann::json::parse(quoted, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_string()) return Refuse(kUnreadable);
    in.decodedEvent = parsed.get<std::string>();
    in.event = in.decodedEvent;
  }
  // JSON text is never empty, so an empty view can only mean that there was no argument.
  if (count > 1) in.argument = data.substr(argument.begin, argument.end - argument.begin);
  return in;
}

Incoming DecodeSocketPacket(std::string_view packet, const PacketLimits& limits) {
  if (packet.empty()) return Refuse("empty Socket.IO packet");
  const char type = packet[0];
  if (type < '0' || type > '6') return Refuse("unknown Socket.IO packet type");
  const auto socketType = static_cast<SocketPacketType>(type);
  std::size_t pos = 1;

  // Tested before the namespace, so a binary packet is refused whichever namespace it names.
  if (socketType == SocketPacketType::BinaryEvent || socketType == SocketPacketType::BinaryAck) {
    return Refuse("binary Socket.IO packets are not supported");
  }

  // Namespace: "/name," or absent for the default one.
  std::string_view nsp = "/";
  // In `2/chat,["a"]` the namespace is `/chat` and pos moves to 7. Without a comma the namespace
  // takes the rest of the packet.
  if (pos < packet.size() && packet[pos] == '/') {
    std::size_t comma = packet.find(',', pos);
    std::size_t end = comma == std::string_view::npos ? packet.size() : comma;
    nsp = packet.substr(pos, end - pos);
    pos = comma == std::string_view::npos ? packet.size() : comma + 1;
  }
  if (nsp != "/") {
    Incoming in;
    in.kind = Incoming::Kind::OtherNamespace;
    // Copied and cut to 64 bytes: the name can be nearly as long as the frame, and the client
    // writes it to its log.
    in.body = std::string(nsp.substr(0, 64));
    return in;
  }

  // Acknowledgement id: digits before the data. This client never asks for
  // acknowledgements, so the id is read only to find where the data starts.
  std::size_t idDigits = 0;
  // In `212["a"]` the leading 2 is the type, 12 is the id and the data starts at `[`. A nineteenth
  // digit is refused.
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
      // An error without data is valid and keeps an empty body; the JSON parser would reject empty
      // text.
      if (data.empty()) return in;
      auto parsed = ParseUntrustedJson(data, limits.maxDepth);
      if (!parsed) return Refuse("Socket.IO error packet with unreadable data");
      // A string loses its quotes, so `"denied"` reads as plain denied; other values stay JSON
      // text.
      in.body = parsed->is_string() ? parsed->get<std::string>() : CompactJson(*parsed);
      return in;
    }
    case SocketPacketType::Event:
      return SplitEvent(data, limits);
    default:
      break;
  }
  return Refuse("unexpected Socket.IO packet");
}

}  // namespace

Incoming& Incoming::operator=(const Incoming& other) {
  if (this == &other) return *this;
  kind = other.kind;
  open = other.open;
  argument = other.argument;
  body = other.body;
  decodedEvent = other.decodedEvent;
  // A short decodedEvent may be stored inside the object itself, so the copied view would point
  // into `other`. A view into the frame is taken as it is, and the copy then depends on the same
  // frame.
  event = other.event.data() == other.decodedEvent.data() ? std::string_view(decodedEvent) : other.event;
  return *this;
}

Incoming DecodeFrame(std::string_view frame, const PacketLimits& limits) {
  if (frame.size() > limits.maxPayload) return Refuse("frame larger than the payload limit");
  if (frame.empty()) return Refuse("empty frame");
  const char type = frame[0];
  std::string_view rest = frame.substr(1);
  // Switches on the raw character, so a byte outside the enum reaches the default branch.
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
// Yields `42`, so EncodeEvent("hi") produces `42["hi"]`.
std::string EventPrefix() {
  return {static_cast<char>(EnginePacketType::Message), static_cast<char>(SocketPacketType::Event)};
}
}  // namespace

std::string EncodeEvent(std::string_view event) {
  // array() fixes the type; with a bare brace list the library would infer it from the contents.
  nlohmann::ordered_json data = nlohmann::ordered_json::array({std::string(event)});
  return EventPrefix() + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeEvent(std::string_view event, const nlohmann::ordered_json& body) {
  nlohmann::ordered_json data = nlohmann::ordered_json::array({std::string(event), body});
  return EventPrefix() + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// With base 1000, attempt 0 and randomization 0.5, a unit of 0.25 gives a deviation of 125 and an
// even tenth, so 875 ms; 0.75 gives 375 and an odd tenth, so 1375 ms, if max allows it.
std::chrono::milliseconds BackoffDelay(unsigned attempt, std::chrono::milliseconds base,
                                       std::chrono::milliseconds max, double randomization,
                                       double unit) {
  const double cap = static_cast<double>(std::max<std::int64_t>(0, max.count()));
  // The exponent stops at 60 so that the power stays finite; an infinite one times a zero base
  // would be NaN.
  double ms = static_cast<double>(std::max<std::int64_t>(0, base.count())) *
              std::pow(2.0, static_cast<double>(std::min(attempt, 60u)));
  if (randomization > 0) {
    if (!std::isfinite(unit)) unit = 0;
    // Staying below 1 keeps the tenth within 0 to 9; exactly 1 would give 10, which is even, and
    // turn the longest delays into the shortest.
    unit = std::clamp(unit, 0.0, std::nextafter(1.0, 0.0));
    const double deviation = std::floor(unit * randomization * ms);
    // The reference client picks the direction from the same draw: an even tenth
    // shortens the delay, an odd one lengthens it.
    ms = (static_cast<int>(std::floor(unit * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
  }
  // Applied after the spread, so lengthening cannot pass max and a randomization above 1 cannot
  // make the delay negative.
  ms = std::clamp(ms, 0.0, cap);
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

}  // namespace engine
