// Sounds and music of the generated data set: file formats, levels, lengths, the
// playlist, that the music player accepts every song, and that generation repeats exactly.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "tools/kvdata/audio.h"
#include "tools/kvdata/audio_instruments.h"
#include "tools/kvdata/audio_xm.h"

namespace {

using kvdata::DataFile;

// Generated once per process on first use and shared by all tests; RepeatsByteForByte compares a
// second, fresh generation against this cache.
const std::vector<DataFile>& Sounds() {
  static const std::vector<DataFile> sounds = kvdata::MakeSounds();
  return sounds;
}

const std::vector<DataFile>& Music() {
  static const std::vector<DataFile> music = kvdata::MakeMusic();
  return music;
}

// Little-endian reads through at(), so an offset past the end throws instead of reading out of
// range; the top byte is cast to uint32_t before the shift so it never lands in the sign bit of an
// int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

// Fields of the fmt chunk plus the data chunk's samples; zeros mean the chunk was absent.
struct Wave {
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

// Reads a RIFF/WAVE file chunk by chunk, as a player would.
Wave ParseWave(const std::vector<uint8_t>& b) {
  Wave w;
  EXPECT_GE(b.size(), 44u);
  EXPECT_EQ(0, std::memcmp(b.data(), "RIFF", 4));
  EXPECT_EQ(U32(b, 4), b.size() - 8);
  EXPECT_EQ(0, std::memcmp(b.data() + 8, "WAVE", 4));
  // Chunks start after the 12-byte RIFF/WAVE header; the walk stops once fewer than 8 bytes remain
  // for a chunk header. Checks use EXPECT, so a bad field is reported and parsing goes on.
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    std::string id(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4);
    uint32_t size = U32(b, pos + 4);
    EXPECT_LE(pos + 8 + size, b.size()) << id;
    if (id == "fmt ") {
      w.format = U16(b, pos + 8);
      w.channels = U16(b, pos + 10);
      w.rate = U32(b, pos + 12);
      w.bits = U16(b, pos + 22);
      // For mono 16-bit audio bytes per second is rate * 2, e.g. 22050 * 2 = 44100.
      EXPECT_EQ(U32(b, pos + 16), w.rate * 2);  // bytes per second
      EXPECT_EQ(U16(b, pos + 20), 2);           // block align
    } else if (id == "data") {
      // Two bytes per sample; an odd trailing byte of the data is dropped.
      w.samples.resize(size / 2);
      std::memcpy(w.samples.data(), b.data() + pos + 8, size / 2 * 2);
    }
    // RIFF pads each chunk to an even length, so an odd size is followed by one pad byte that is
    // skipped here.
    pos += 8 + size + (size & 1);
  }
  return w;
}

TEST(Sounds, AllTwentyItemsAreMonoPcmWavesWithCleanSound) {
  // Twelve speech items and eight effects make the twenty expected names; speech is allowed longer
  // lengths than effects.
  const std::set<std::string> speech = {"battle", "kelvandor", "flamethrower", "grenades", "health", "carnage",
                                        "eliminated", "mines", "rampage", "rocket", "rush", "u_got_em"};
  const std::set<std::string> effects = {"ex", "flame", "g", "m", "m1", "m2", "m3", "rock"};
  std::set<std::string> seen;
  for (const DataFile& f : Sounds()) {
    SCOPED_TRACE(f.name);
    ASSERT_GT(f.name.size(), 4u);
    ASSERT_EQ(f.name.substr(f.name.size() - 4), ".WAV");
    std::string item = f.name.substr(0, f.name.size() - 4);
    seen.insert(item);
    Wave w = ParseWave(f.bytes);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 22050u);
    ASSERT_FALSE(w.samples.empty());

    double seconds = static_cast<double>(w.samples.size()) / w.rate;
    double sum = 0, square = 0;
    int peak = 0;
    for (int16_t s : w.samples) {
      sum += s;
      square += static_cast<double>(s) * s;
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // Levels relative to full scale 32768: rms above 0.03 is about 983, and a mean below 0.005
    // allows about 164 of DC offset.
    double rms = std::sqrt(square / static_cast<double>(w.samples.size())) / 32768;
    double mean = sum / static_cast<double>(w.samples.size()) / 32768;
    EXPECT_GT(rms, 0.03) << "too quiet";
    EXPECT_LT(peak, 32000) << "clipped";
    EXPECT_GT(peak, 16000) << "not normalised";
    EXPECT_LT(std::fabs(mean), 0.005) << "DC offset";
    // Samples near zero at both ends avoid audible clicks; the end bound is the tighter one.
    EXPECT_LT(std::abs(static_cast<int>(w.samples.front())), 1000) << "click at the start";
    EXPECT_LT(std::abs(static_cast<int>(w.samples.back())), 200) << "click at the end";
    if (speech.count(item)) {
      EXPECT_GT(seconds, 0.3);
      EXPECT_LT(seconds, 2.5);
    } else {
      EXPECT_TRUE(effects.count(item)) << "unknown item";
      EXPECT_GT(seconds, 0.08);
      EXPECT_LT(seconds, 1.6);
    }
  }
  // seen counts distinct names and the second check counts files, so both being 20 also rules out
  // duplicates.
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(Sounds().size(), 20u);
}

TEST(Sounds, EffectLengthsFitTheirUse) {
  std::map<std::string, double> seconds;
  // Assumes a plain 44-byte header holding only fmt and data chunks: 44 + 52920 bytes gives 52920
  // / 2 / 22050 = 1.2 s.
  for (const DataFile& f : Sounds()) seconds[f.name] = (f.bytes.size() - 44) / 2 / 22050.0;
  EXPECT_NEAR(seconds["ex.WAV"], 1.2, 0.2);     // a big explosion
  EXPECT_LT(seconds["m.WAV"], 0.2);             // a minigun fires many rounds a second
  EXPECT_LT(seconds["flame.WAV"], 0.5);         // replayed while the trigger is held
  EXPECT_NEAR(seconds["rock.WAV"], 0.6, 0.2);
}

TEST(Generation, RepeatsByteForByte) {
  // Compared by name and bytes at each index, so the order of the files must repeat too.
  std::vector<DataFile> sounds = kvdata::MakeSounds();
  std::vector<DataFile> music = kvdata::MakeMusic();
  ASSERT_EQ(sounds.size(), Sounds().size());
  for (size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_EQ(sounds[i].name, Sounds()[i].name);
    EXPECT_TRUE(sounds[i].bytes == Sounds()[i].bytes) << sounds[i].name;
  }
  ASSERT_EQ(music.size(), Music().size());
  for (size_t i = 0; i < music.size(); ++i) {
    EXPECT_EQ(music[i].name, Music()[i].name);
    EXPECT_TRUE(music[i].bytes == Music()[i].bytes) << music[i].name;
  }
}

// Splits playlist.txt into (file, title) pairs at the first comma of each CRLF-terminated line; a
// line without a comma yields the whole line as file and an empty title, and text after the last
// CRLF ends the loop with a failure.
std::vector<std::pair<std::string, std::string>> PlaylistLines() {
  const DataFile* list = nullptr;
  for (const DataFile& f : Music()) {
    if (f.name == "playlist.txt") list = &f;
  }
  EXPECT_NE(list, nullptr);
  if (!list) return {};
  std::string text(list->bytes.begin(), list->bytes.end());
  std::vector<std::pair<std::string, std::string>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    std::string line = text.substr(pos, end - pos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    size_t comma = line.find(',');
    EXPECT_NE(comma, std::string::npos) << line;
    lines.emplace_back(line.substr(0, comma), comma == std::string::npos ? "" : line.substr(comma + 1));
    pos = end + 2;
  }
  return lines;
}

TEST(Music, PlaylistNamesEverySongWithTheMenuThemeFirst) {
  auto lines = PlaylistLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, "menu.xm");
  std::set<std::string> listed;
  for (const auto& [file, title] : lines) {
    EXPECT_FALSE(title.empty()) << file;
    // insert().second is false for a name already listed, which catches duplicates.
    EXPECT_TRUE(listed.insert(file).second) << "listed twice: " << file;
  }
  std::set<std::string> songs;
  for (const DataFile& f : Music()) {
    if (f.name != "playlist.txt") songs.insert(f.name);
  }
  // Equal sets mean every song file is listed and the playlist names no file that is absent.
  EXPECT_EQ(listed, songs);
}

// Play time up to the end of the order list from the module's own header and pattern
// data. Fails the test if a pattern changes speed or jumps, which this sum would miss.
double XmPlaySeconds(const std::vector<uint8_t>& b) {
  // Reads XM header fields at fixed offsets: version at 58, header size counted from 60, then song
  // length, channel and pattern counts, default speed and BPM, with the order table from 80.
  EXPECT_EQ(0, std::memcmp(b.data(), "Extended Module: ", 17));
  EXPECT_EQ(U16(b, 58), 0x0104);
  const size_t header_end = 60 + U32(b, 60);
  const int orders = U16(b, 64), channels = U16(b, 68), patterns = U16(b, 70);
  const int speed = U16(b, 76), bpm = U16(b, 78);
  EXPECT_GT(speed, 0);
  EXPECT_GT(bpm, 0);
  std::vector<int> rows;
  size_t pos = header_end;
  for (int p = 0; p < patterns; ++p) {
    // Each pattern header gives its own length, the row count at +5 and the packed data size at
    // +7; the data follows the header.
    const size_t data = pos + U32(b, pos);
    rows.push_back(U16(b, pos + 5));
    const size_t end = data + U16(b, pos + 7);
    size_t at = data;
    int cells = 0;
    while (at < end) {
      uint8_t flags = b.at(at);
      uint8_t fields[5] = {0, 0, 0, 0, 0};
      // A cell with the top bit set is packed, and bits 0 to 4 say which of note, instrument,
      // volume, effect and parameter follow; otherwise all five bytes are stored.
      if (flags & 0x80) {
        ++at;
        for (int k = 0; k < 5; ++k) {
          if (flags & (1 << k)) fields[k] = b.at(at++);
        }
      } else {
        for (int k = 0; k < 5; ++k) fields[k] = b.at(at++);
      }
      EXPECT_TRUE(fields[3] != 0x0F && fields[3] != 0x0B && fields[3] != 0x0D) << "tempo or jump effect in pattern " << p;
      EXPECT_LE(fields[0], 97);
      ++cells;
    }
    // Every row holds one cell per channel, so a packing error shows as a count other than rows *
    // channels.
    EXPECT_EQ(cells, rows.back() * channels) << "pattern " << p;
    pos = end;
  }
  double total_rows = 0;
  for (int o = 0; o < orders; ++o) total_rows += rows.at(b.at(80 + static_cast<size_t>(o)));
  // Each row lasts speed ticks of 2.5 / bpm seconds: 64 rows at speed 6 and 125 BPM give 64 * 6 *
  // 2.5 / 125 = 7.68 s. rows.at throws if an order names a pattern that does not exist.
  return total_rows * speed * 2.5 / bpm;
}

// Opens a 44100 Hz stereo mixer and makes a temporary folder under TMPDIR, or /tmp when it is
// unset or empty, for each test; TearDown closes audio and removes the folder.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_audio_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
  }
  void TearDown() override {
    Mix_CloseAudio();
    SDL_Quit();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(MixerTest, EverySongLoadsAndPlaysAtLeastAMinute) {
  int songs = 0;
  for (const DataFile& f : Music()) {
    if (f.name == "playlist.txt") continue;
    SCOPED_TRACE(f.name);
    ++songs;
    EXPECT_GE(XmPlaySeconds(f.bytes), 60.0);
    std::string path = dir_ + "/" + f.name;
    // Each song is written to disk because Mix_LoadMUS takes a file path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    ASSERT_NE(m, nullptr) << Mix_GetError();
    // MUS_MOD means the mixer chose its tracker-module decoder for the file.
    EXPECT_EQ(Mix_GetMusicType(m), MUS_MOD);
    EXPECT_GE(Mix_MusicDuration(m), 59.0);  // the player's own count, in whole seconds
    // Playback is started once and halted at once: enough to show the player accepts the module.
    EXPECT_EQ(Mix_PlayMusic(m, 0), 0) << Mix_GetError();
    Mix_HaltMusic();
    Mix_FreeMusic(m);
  }
  // playlist.txt is skipped, so at least four files must be songs.
  EXPECT_GE(songs, 4);
}

TEST_F(MixerTest, EveryWaveLoadsAsASample) {
  for (const DataFile& f : Sounds()) {
    SDL_RWops* rw = SDL_RWFromConstMem(f.bytes.data(), static_cast<int>(f.bytes.size()));
    // freesrc 1 makes the loader close rw itself.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    ASSERT_NE(chunk, nullptr) << f.name << ": " << Mix_GetError();
    EXPECT_GT(chunk->alen, 0u) << f.name;
    Mix_FreeChunk(chunk);
  }
}

TEST(Instruments, TuningPlaysTheContentPitchAtMiddleC) {
  struct Case {
    double rate, content_hz;
    int relative_note, finetune;
  };
  // Expected values follow the XM tuning of a semitone shift from 8363 Hz plus finetune in 1/128
  // semitone: for 44100 Hz, 12 * log2(44100 / 8363) is about 28.78, so 29 semitones and -0.22 *
  // 128, about -28.
  const Case cases[] = {
      {8363, 261.6255653, 0, 0},        // the tracker's own reference
      {16726, 261.6255653, 12, 0},      // twice the rate: an octave up to compensate
      {8363, 523.2511306, -12, 0},      // content an octave high: played an octave down
      {44100, 261.6255653, 29, -28},    // a drum sample played at its own rate
  };
  for (const Case& c : cases) {
    kvdata::audio::xm::Sample s;
    kvdata::audio::xm::Tune(s, c.rate, c.content_hz);
    EXPECT_EQ(s.relative_note, c.relative_note) << c.rate << " " << c.content_hz;
    // Finetune may be one step off, leaving room for rounding.
    EXPECT_NEAR(s.finetune, c.finetune, 1) << c.rate << " " << c.content_hz;
  }
}

TEST(Instruments, LoopsJoinWithoutAStep) {
  using kvdata::audio::Voice;
  // Covers every voice whose enum value lies from kKick to kPower.
  for (int v = static_cast<int>(Voice::kKick); v <= static_cast<int>(Voice::kPower); ++v) {
    kvdata::audio::xm::Instrument ins = kvdata::audio::MakeInstrument(static_cast<Voice>(v));
    const auto& s = ins.sample;
    SCOPED_TRACE(ins.name);
    ASSERT_FALSE(s.data.empty());
    // Samples without a loop are only checked for having data.
    if (s.loop_length == 0) continue;
    ASSERT_LE(s.loop_start + s.loop_length, s.data.size());
    int largest_step = 0;
    for (size_t i = s.loop_start + 1; i < s.loop_start + s.loop_length; ++i) {
      largest_step = std::max(largest_step, std::abs(s.data[i] - s.data[i - 1]));
    }
    // The seam is the jump from the last loop sample back to the first; it may exceed the largest
    // step inside the loop by at most a quarter, e.g. a largest step of 40 allows a seam of 50
    // (integer division).
    int seam = std::abs(s.data[s.loop_start] - s.data[s.loop_start + s.loop_length - 1]);
    EXPECT_LE(seam, largest_step + largest_step / 4);
  }
}

}  // namespace
