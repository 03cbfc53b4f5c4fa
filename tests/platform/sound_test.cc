/*
 * Tests the sound layer: the fixed wave-name list, the recording SilentSound, and the
 * SDL_mixer-backed sound from CreateSdlSound under SDL's dummy audio driver. It also covers bad
 * files and a missing audio device. Helpers build a small WAV file and a minimal four-channel
 * tracker module byte by byte in a scratch folder, so no asset files are needed. After calls
 * through the SoundSystem interface, the tests read SDL_mixer state directly: channel count,
 * playing channels and whether music plays.
 */
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/files.h"

namespace kv {
namespace {

// Writes the low byte, then the high byte, giving little-endian order as RIFF fields use; bits
// above 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Mono 16-bit PCM at 22050 Hz, a square wave of `samples` samples.
void WriteWav(const std::string& path, uint32_t samples) {
  std::vector<uint8_t> b;
  // Each mono 16-bit sample takes two bytes.
  const uint32_t dataSize = samples * 2;
  for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
  // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk, 8 of data
  // header, then the samples, giving 36 + dataSize.
  Put32(b, 36 + dataSize);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, 22050);
  // Byte rate is 22050 samples per second times 2 bytes. Block size 2 and 16 bits per sample
  // follow.
  Put32(b, 22050 * 2);
  Put16(b, 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, dataSize);
  // The level flips every 50 samples: 0x2000 when i/50 is odd, 0xE000 (negative as signed 16-bit)
  // when even. One period is 100 samples, which is 220.5 Hz at 22050 Hz.
  for (uint32_t i = 0; i < samples; ++i) Put16(b, (i / 50) % 2 ? 0x2000 : 0xE000);
  WriteBytes(path, b);
}

// The smallest four-channel tracker module: one sample, one pattern with one note.
void WriteModule(const std::string& path) {
  // A 20-byte title comes first, then 31 sample headers of 30 bytes each.
  std::vector<uint8_t> b(20, 0);  // title
  for (int s = 0; s < 31; ++s) {
    std::vector<uint8_t> header(30, 0);
    if (s == 0) {
      header[23] = 32;  // length in words, big-endian
      header[25] = 64;  // volume
      header[29] = 1;   // repeat length 1: no loop
    }
    b.insert(b.end(), header.begin(), header.end());
  }
  b.push_back(1);    // song length
  b.push_back(127);  // restart
  // The 128-byte order table is all zeros, so song position 0 plays pattern 0.
  b.resize(b.size() + 128, 0);
  for (char c : std::string("M.K.")) b.push_back(static_cast<uint8_t>(c));
  // One pattern holds 64 rows of 4 channels, with 4 bytes per note.
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  pattern[0] = 0x01;  // sample 1, period 428
  pattern[1] = 0xAC;
  pattern[2] = 0x10;
  b.insert(b.end(), pattern.begin(), pattern.end());
  // Sample data is 32 bytes of 0x40 followed by 32 of 0xC0, the 64 bytes (32 words) the header
  // declares.
  for (int i = 0; i < 64; ++i) b.push_back(i < 32 ? 0x40 : 0xC0);
  WriteBytes(path, b);
}

TEST(Sound, WaveNamesInTheirFixedOrder) {
  const auto& names = SoundSystem::WaveNames();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[0], "ex");
  EXPECT_EQ(names[7], "rock");
  EXPECT_EQ(names[9], "kelvandor");
  EXPECT_EQ(names[13], "carnage");
  EXPECT_EQ(names[19], "u_got_em");
}

void ExpectWaveNotFound(SoundSystem& sound, const std::string& name) {
  try {
    sound.PlayWave(name);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Wave '" + name + "' not found");
  }
}

TEST(Sound, SilentSoundRecords) {
  SilentSound sound;
  sound.LoadWave("rock", "Sounds/rock.WAV");
  // Lookup ignores case, so "EX" plays without throwing, and played records the name as it was
  // given.
  sound.PlayWave("EX");
  sound.PlayWave("u_got_em");
  ExpectWaveNotFound(sound, "boom");
  // Loading under a name outside the fixed list throws as well.
  EXPECT_THROW(sound.LoadWave("boom", "x.wav"), std::runtime_error);
  sound.MusicSetMixer(4);
  sound.MusicSetOutput(2);
  sound.MusicInit(44100, 32, 0);
  sound.MusicLoadSong("Music/a.mod");
  sound.MusicPlaySong();
  sound.MusicFreeSong();
  sound.MusicClose();
  // Only successful loads and plays are recorded. Music calls go to calls, and the mixer and
  // output settings leave no entry there.
  EXPECT_EQ(sound.loaded, (std::vector<std::string>{"rock"}));
  EXPECT_EQ(sound.played, (std::vector<std::string>{"EX", "u_got_em"}));
  EXPECT_EQ(sound.calls,
            (std::vector<std::string>{"init", "load Music/a.mod", "play", "free", "close"}));
}

TEST(Sound, SdlSoundPlaysUnderTheDummyDriver) {
  ScratchDir dir;
  WriteWav(dir.Path() + "EX.WAV", 22050);  // one second
  std::ofstream(dir.Path() + "bad.wav") << "not a wave";

  auto sound = CreateSdlSound();
  // Confirms that CreateSdlSound opened audio itself.
  ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the dummy audio driver should open";
  // Passing -1 queries the channel count without changing it.
  EXPECT_EQ(Mix_AllocateChannels(-1), 64);

  // Placeholders play before anything is loaded.
  for (const auto& name : SoundSystem::WaveNames()) EXPECT_NO_THROW(sound->PlayWave(name));
  ExpectWaveNotFound(*sound, "nothing");

  sound->LoadWave("EX", dir.Path() + "ex.wav");  // item and file found without regard to case
  EXPECT_THROW(sound->LoadWave("ex", dir.Path() + "bad.wav"), std::runtime_error);
  EXPECT_THROW(sound->LoadWave("ex", dir.Path() + "absent.wav"), std::runtime_error);
  EXPECT_THROW(sound->LoadWave("nothing", dir.Path() + "ex.wav"), std::runtime_error);

  // More overlapping copies than channels: the oldest gives way, nothing blocks.
  Mix_HaltChannel(-1);
  // Each play takes a channel. A hundred plays on 64 channels must all start without error,
  // leaving every channel busy.
  for (int i = 0; i < 100; ++i) sound->PlayWave("ex");
  EXPECT_EQ(Mix_Playing(-1), 64);
}

TEST(Sound, SdlMusicLoopsASongAndAMissingSongIsSilent) {
  // Module support depends on how SDL_mixer was built, so without it the test is skipped rather
  // than failed.
  if (!ModuleMusicAvailable()) GTEST_SKIP() << "the mixer has no module support";
  ScratchDir dir;
  WriteModule(dir.Path() + "song.mod");

  auto sound = CreateSdlSound();
  sound->MusicSetMixer(4);
  sound->MusicSetOutput(2);
  sound->MusicInit(44100, 32, 0);
  // An upper-case name for a lower-case file shows that song lookup also ignores case.
  sound->MusicLoadSong(dir.Path() + "SONG.MOD");
  sound->MusicPlaySong();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  sound->MusicFreeSong();
  // Freeing the song stops playback.
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  sound->MusicClose();

  std::ofstream(dir.Path() + "junk.mod") << "not a song";
  // Both a missing song and an unreadable one must go through load, play and free quietly, with
  // nothing playing.
  for (const char* name : {"absent.mod", "junk.mod"}) {
    sound->MusicInit(44100, 32, 0);
    sound->MusicLoadSong(dir.Path() + name);
    sound->MusicPlaySong();
    EXPECT_EQ(Mix_PlayingMusic(), 0) << name;
    sound->MusicFreeSong();
    sound->MusicClose();
  }
}

TEST(Sound, NoAudioDeviceMeansSilence) {
  // An unknown driver name makes opening audio fail, which exercises the silent fallback. The
  // variable is set back to dummy at the end so later tests can open audio.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ScratchDir dir;
  WriteWav(dir.Path() + "ex.wav", 100);
  auto sound = CreateSdlSound();
  EXPECT_NO_THROW(sound->PlayWave("ex"));
  EXPECT_NO_THROW(sound->LoadWave("ex", dir.Path() + "ex.wav"));
  ExpectWaveNotFound(*sound, "nothing");
  sound->MusicInit(44100, 32, 0);
  // A wave file loaded as a song goes through the same no-device path and must not throw.
  sound->MusicLoadSong(dir.Path() + "ex.wav");
  sound->MusicPlaySong();
  sound->MusicFreeSong();
  sound->MusicClose();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace kv
