/*
 * Converts 16-byte identifiers between their fields, their little-endian wire image and their
 * braced text form. It also makes fresh random identifiers and turns result codes into message
 * text. ParseGuid and GuidToString are inverses for any valid text except for the letter case of
 * the hex digits.
 */
#include "net/guid.h"

#include <cstdio>
#include <random>

namespace kv::net {

std::array<uint8_t, 16> Guid::Bytes() const {
  std::array<uint8_t, 16> b{};
  // data1 0x11223344 gives bytes 44 33 22 11.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(data1 >> (8 * i));
  b[4] = static_cast<uint8_t>(data2);
  b[5] = static_cast<uint8_t>(data2 >> 8);
  b[6] = static_cast<uint8_t>(data3);
  b[7] = static_cast<uint8_t>(data3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = data4[i];
  return b;
}

// Reads exactly 16 bytes from `b`; the caller must supply them.
Guid Guid::FromBytes(const uint8_t* b) {
  Guid g;
  g.data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  g.data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
  g.data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) g.data4[i] = b[8 + i];
  return g;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos].
bool ReadHex(const std::string& text, size_t pos, int digits, uint64_t* out) {
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(text[pos + i]);
    if (h < 0) return false;
    // The first digit is the most significant: "1A" gives 0x1A.
    v = v << 4 | static_cast<uint64_t>(h);
  }
  *out = v;
  return true;
}

}  // namespace

int32_t ParseGuid(const std::string& text, Guid* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return kGuidSyntaxError;
  Guid g;
  uint64_t v;
  if (!ReadHex(text, 1, 8, &v)) return kGuidSyntaxError;
  g.data1 = static_cast<uint32_t>(v);
  if (!ReadHex(text, 10, 4, &v)) return kGuidSyntaxError;
  g.data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, &v)) return kGuidSyntaxError;
  g.data3 = static_cast<uint16_t>(v);
  // The fourth text group fills data4[0..1], and the last twelve digits fill data4[2..7].
  for (int i = 0; i < 2; ++i) {
    if (!ReadHex(text, 20 + 2 * i, 2, &v)) return kGuidSyntaxError;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!ReadHex(text, 25 + 2 * i, 2, &v)) return kGuidSyntaxError;
    g.data4[2 + i] = static_cast<uint8_t>(v);
  }
  *out = g;
  return 0;
}

std::string GuidToString(const Guid& g) {
  char buf[40];
  // The formatted text is 38 characters plus the terminator, so 40 bytes suffice.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

std::string SysErrorMessage(int32_t code) {
  std::string text;
  switch (static_cast<uint32_t>(code)) {
    case 0x800401F3u: text = "Invalid class string\r\n"; break;
    case 0x80070057u: text = "The parameter is incorrect.\r\n"; break;
    case 0x80004005u: text = "Unspecified error\r\n"; break;
    // An unknown code is shown in signed decimal, so -1 gives "Unknown Error (-1)".
    default: return "Unknown Error (" + std::to_string(code) + ")";
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

Guid NewGuid() {
  // Identifiers only need to be unique, not secret: the OS entropy source is
  // used so that two machines starting at the same moment still differ.
  static thread_local std::random_device device;
  std::array<uint8_t, 16> b{};
  for (int i = 0; i < 16; i += 4) {
    uint32_t r = device();
    // Each 32-bit draw fills four bytes, lowest byte first.
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  b[7] = static_cast<uint8_t>((b[7] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  return Guid::FromBytes(b.data());
}

}  // namespace kv::net
