/*
 * Tests GetField, which returns the index-th piece of a text split at a separator, counting from
 * 1. Index 0, an index past the last piece and an empty piece all give an empty string, and only
 * the first 255 characters of the text are split.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace kv {
namespace {

TEST(GetField, Fields) {
  struct Case {
    std::string text;
    char separator;
    uint8_t index;
    std::string want;
  };
  const Case cases[] = {
      {"abc.TK", '.', 1, "abc"},
      {"abc.TK", '.', 2, "TK"},
      {"abc.TK", '.', 3, ""},
      {"a,,b", ',', 1, "a"},
      {"a,,b", ',', 2, ""},
      {"a,,b", ',', 3, "b"},
      {"a,,b", ',', 4, ""},
      {"abc", '.', 1, "abc"},
      {"abc", '.', 2, ""},
      {"abc.TK", '.', 0, ""},
      {"", '.', 1, ""},
      {"Desert.Night.LEV", '.', 1, "Desert"},
      {"song.mod,Title, with comma", ',', 2, "Title"},
      {"trailing,", ',', 2, ""},
      {",lead", ',', 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetField(c.text, c.separator, c.index), c.want)
        << "'" << c.text << "' at '" << c.separator << "' index " << int(c.index);
}

// Only the first 255 characters of a text take part.
TEST(GetField, LongTextIsCutAt255Characters) {
  // There are 250 'a's, a comma at character 251 and ten 'b's from character 252. The
  // 255-character cut keeps only four 'b's and drops the final ",c", so field 3 is empty.
  std::string text = std::string(250, 'a') + "," + std::string(10, 'b') + ",c";
  EXPECT_EQ(GetField(text, ',', 1), std::string(250, 'a'));
  EXPECT_EQ(GetField(text, ',', 2), "bbbb");
  EXPECT_EQ(GetField(text, ',', 3), "");
  EXPECT_EQ(GetField(std::string(300, 'x'), ',', 1), std::string(255, 'x'));
}

}  // namespace
}  // namespace kv
