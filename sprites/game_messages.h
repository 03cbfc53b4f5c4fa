#pragma once
// The byte blocks the tanks send during a network match: the 12-byte header
// (type, from, to) and the layouts of the messages a tank sends itself.
// Little-endian on the wire.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kv::msg {

enum : int32_t {
  MsgChat = 1, MsgTankDestroyed = 2, MsgFragCount = 3, MsgFragLimit = 4, MsgFragAward = 5,
  MsgTankState = 6, MsgShot = 7, MsgPickupRespawn = 8, MsgPlayerInfo = 10, MsgPing = 11,
  MsgPingReply = 12, MsgServerId = 13
};

template <size_t N>
void PutLE(std::array<uint8_t, N>& b, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <size_t N>
void PutDouble(std::array<uint8_t, N>& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutLE(b, at, bits, 8);
}

// A message that is the header alone (MsgTankDestroyed, MsgFragAward, ...).
inline std::array<uint8_t, 12> HeaderOnly(int32_t type) {
  std::array<uint8_t, 12> b{};
  PutLE(b, 0, static_cast<uint32_t>(type), 4);
  return b;
}

// MsgChat or MsgPlayerInfo: header, text length, the text, a zero and three
// spare bytes (20 + n bytes).
inline std::vector<uint8_t> TextMessage(int32_t type, const std::string& text) {
  std::vector<uint8_t> block(20 + text.size(), 0);
  const uint32_t n = static_cast<uint32_t>(text.size());
  for (size_t i = 0; i < 4; ++i) {
    block[i] = static_cast<uint8_t>(static_cast<uint32_t>(type) >> (8 * i));
    block[12 + i] = static_cast<uint8_t>(n >> (8 * i));
  }
  std::memcpy(block.data() + 16, text.data(), text.size());
  return block;
}

// MsgFragCount: the low 16 bits of the sender's frags.
inline std::array<uint8_t, 16> FragCountMessage(int32_t frags) {
  std::array<uint8_t, 16> m{};
  PutLE(m, 0, static_cast<uint32_t>(MsgFragCount), 4);
  PutLE(m, 12, static_cast<uint16_t>(frags), 2);
  return m;
}

// MsgPing: the header and 64 spare bytes.
inline std::array<uint8_t, 76> PingMessage() {
  std::array<uint8_t, 76> m{};
  PutLE(m, 0, static_cast<uint32_t>(MsgPing), 4);
  return m;
}

inline std::array<uint8_t, 40> TankState(double x, double y, uint16_t hull, uint16_t turret) {
  std::array<uint8_t, 40> b{};
  PutLE(b, 0, static_cast<uint32_t>(MsgTankState), 4);
  PutDouble(b, 16, x);
  PutDouble(b, 24, y);
  PutLE(b, 32, hull, 2);
  PutLE(b, 34, turret, 2);
  return b;
}

inline std::array<uint8_t, 48> Shot(uint8_t kind, int32_t owner, double x, double y, double heading) {
  std::array<uint8_t, 48> b{};
  PutLE(b, 0, static_cast<uint32_t>(MsgShot), 4);
  b[12] = kind;
  PutLE(b, 16, static_cast<uint32_t>(owner), 4);
  PutDouble(b, 24, x);
  PutDouble(b, 32, y);
  PutDouble(b, 40, heading);
  return b;
}

}  // namespace kv::msg
