#pragma once
// Small text helpers shared by the whole game.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The Index-th field (counted from 1) of Text split at Separator. Index 0, or a
// text with fewer fields, gives an empty text. Positions and the field counter
// are 8-bit, as the game's file names, playlist, session and script lines are
// short texts (at most 255 characters).
std::string GetField(std::string_view text, char separator, uint8_t index);

// Upper-cases the ASCII letters a..z only.
std::string UpperCase(std::string_view text);

// Case-insensitive (ASCII) equality.
bool SameText(std::string_view a, std::string_view b);

// Converts UTF-8 to the Western Windows code page (1252). Characters without a
// code there become 0x7F, which no font table holds, so the bitmap font draws
// its fallback glyph. Bytes that are not valid UTF-8 are kept as they are.
std::string Utf8ToCp1252(std::string_view utf8);
// The other way, for showing game texts in UTF-8 controls.
std::string Cp1252ToUtf8(std::string_view text);

// Parses a signed decimal 32-bit integer (optional leading '-' or '+', digits
// only, no blanks). Returns false when the text is not such a number.
bool TryStrToInt(std::string_view text, int32_t& value);

}  // namespace kv
