/*
 * Builds throwaway test data on disk. TempFolder makes a unique folder under TMPDIR, or under /tmp
 * when that is unset or empty, and deletes the folder and its contents on destruction. TinyGif and
 * TinyWav return minimal media bytes, and the small helpers write, read and check files.
 * MakeDataSet puts together a game folder whose graphics, sounds and music are either ZlbWriter
 * archives or plain folders, as the recipe chooses, and adds empty tank and level archives.
 */
#include "tests/app/fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/zlb_writer.h"

namespace kvtest {

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's in place, so after the call the pattern holds the path it
  // created.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvapp-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing, even when the folder is already
  // gone.
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> TinyGif() {
  // GIF89a, 2 x 1, a two-colour table (red, blue), one image with both pixels.
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
          0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,  // colour table
          0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00,  // image descriptor
          0x02, 0x02, 0x44, 0x0A, 0x00,  // LZW minimum code size 2; clear, 0, 1, end
          0x3B};
}

// Writes 16-bit mono PCM at 22050 Hz, so the byte rate is 22050 × 2 = 44100 and the block align is
// 2. Eight samples give dataBytes 16.
std::vector<uint8_t> TinyWav() {
  const uint16_t samples[8] = {0, 1000, 2000, 1000, 0, 0xFC18, 0xF830, 0xFC18};
  const uint32_t dataBytes = sizeof samples;
  std::vector<uint8_t> out;
  // Values are written in little-endian order, as RIFF requires.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (24) and the data
  // header (8), plus the data, which makes 36 + 16 = 52.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);      // PCM
  put16(1);      // mono
  put32(22050);  // rate
  put32(44100);  // bytes per second
  put16(2);      // block align
  put16(16);     // bits
  tag("data");
  put32(dataBytes);
  for (uint16_t s : samples) put16(s);
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a file that cannot be opened or written
  // throws.
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A missing file is not reported here: whatever could be read is returned.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

std::vector<std::string> ReadCrLfLines(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  // Every line must end in CR LF. "a\r\nb" gives {"a", "b"} and also fails the test, and an empty
  // file gives no lines.
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF at the end of " << path;
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void MakeDataSet(const std::string& dir, const DataSetRecipe& recipe) {
  const std::vector<std::string> pictures = {"menu", "intro", "font", "fontx2"};
  const std::vector<std::string> waves = {"ex", "kelvandor"};
  std::string playlist;
  // Every playlist line gets CR LF, the last one included.
  for (const std::string& line : recipe.playlist) playlist += line + "\r\n";

  if (recipe.graphicsArchive) {
    kv::ZlbWriter w;
    for (const std::string& p : pictures) w.Add(p + ".GIF", TinyGif());
    w.WriteFile(dir + "Graphics.DAT");
  } else {
    MakeFolder(dir + "Graphics");
    for (const std::string& p : pictures) WriteFile(dir + "Graphics/" + p + ".GIF", TinyGif());
  }
  if (recipe.soundsArchive) {
    kv::ZlbWriter w;
    for (const std::string& s : waves) w.Add(s + ".WAV", TinyWav());
    w.WriteFile(dir + "Sounds.DAT");
  } else {
    MakeFolder(dir + "Sounds");
    for (const std::string& s : waves) WriteFile(dir + "Sounds/" + s + ".WAV", TinyWav());
  }
  if (recipe.musicArchive) {
    kv::ZlbWriter w;
    w.Add("playlist.txt", std::vector<uint8_t>(playlist.begin(), playlist.end()));
    // Each song entry takes the part before the first comma as its name, so "battle.mod,Battle"
    // gives "battle.mod". A line without a comma uses the whole line.
    for (const std::string& line : recipe.playlist) w.Add(line.substr(0, line.find(',')), {0, 1, 2});
    w.WriteFile(dir + "Music.DAT");
  } else {
    MakeFolder(dir + "Music");
    // The folder layout gets only the playlist and no song files.
    WriteText(dir + "Music/playlist.txt", playlist);
  }
  MakeFolder(dir + "Tanks");
  MakeFolder(dir + "Levels");
  // A ZlbWriter with nothing added writes an empty archive under each name.
  for (const std::string& t : recipe.tanks) kv::ZlbWriter().WriteFile(dir + "Tanks/" + t);
  for (const std::string& l : recipe.levels) kv::ZlbWriter().WriteFile(dir + "Levels/" + l);
}

}  // namespace kvtest
