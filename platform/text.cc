/*
 * Gathers text helpers: field splitting, ASCII case folding and comparison, strict 32-bit integer
 * parsing, and conversion between UTF-8 and code page 1252. Both converters use one table of the
 * code points for bytes 0x80..0x9F: the forward one searches it, and the reverse one indexes it.
 * Each function stands alone.
 */
#include "platform/text.h"

#include <array>
#include <charconv>

namespace kv {

// For "a,b,c" and index 2, each pass cuts one field off the front: "a" leaves "b,c", "b" leaves
// "c", then i reaches 3 and "b" is returned. With index 4, the third pass finds no separator,
// takes "c" and stops at i 3 < 4, giving an empty text.
std::string GetField(std::string_view text, char separator, uint8_t index) {
  // Positions and the counter are 8-bit: only the first 255 characters count.
  std::string rest(text.substr(0, 255));
  std::string field;
  uint8_t i = 1;
  uint8_t found = static_cast<uint8_t>(rest.size());
  while (i <= index && found != 0) {
    size_t pos = rest.find(separator);
    // rest holds at most 255 characters, so pos + 1 fits in 8 bits, and 0 is free to mean no
    // separator.
    found = pos == std::string::npos ? 0 : static_cast<uint8_t>(pos + 1);
    if (found != 0) {
      field = rest.substr(0, found - 1);
      rest.erase(0, found);
      ++i;
      if (i == 0) break;  // the 8-bit counter wrapped; no text has 255 fields
    } else {
      field = rest;
    }
  }
  if (i < index) return {};
  if (index == 0) return {};
  return field;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Subtracting 32 maps a..z onto A..Z; every other byte, including those above 0x7F, compares
    // as it is.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

namespace {
// Code points of 0x80..0x9F in code page 1252 (0 = undefined).
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int CodePointToCp1252(uint32_t cp) {
  // Below 0x80 and from 0xA0 to 0xFF the code point equals the byte. Code points 0x80..0x9F match
  // no table entry and give -1.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == cp && cp != 0) return static_cast<int>(0x80 + i);
  return -1;
}
}  // namespace

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte's top bits; continuation bytes and bytes from 0xF8 up
    // give 0 and count as invalid.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = len > 0 && i + len <= s.size();
    uint32_t cp = 0;
    if (valid) {
      cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) { valid = false; break; }
        cp = (cp << 6) | (cc & 0x3F);
      }
    }
    // An invalid or cut-off sequence keeps its first byte and advances by one, so the following
    // bytes are examined again. A valid one is folded: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
    // written as byte 0xE9.
    if (!valid) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int b = CodePointToCp1252(cp);
    out.push_back(static_cast<char>(b < 0 ? 0x7F : b));
    i += len;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    uint32_t cp = c;
    // Undefined bytes become '?'. Every table entry is below 0x10000, so three UTF-8 bytes always
    // suffice; 0xE9 becomes C3 A9.
    if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : '?';
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  size_t start = 0;
  bool neg = false;
  if (text[0] == '-' || text[0] == '+') {
    neg = text[0] == '-';
    start = 1;
  }
  if (start >= text.size()) return false;
  int64_t v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The limit admits 2147483648 for "-2147483648" and stops long digit runs before int64
    // overflows; "+2147483648" then fails the range check below.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace kv
