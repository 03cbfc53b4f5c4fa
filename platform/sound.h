#pragma once
// Sound: the wave list (short samples played by name, any number of overlapping
// copies) and a module-music player with the seven operations the game uses.
#include <memory>
#include <string>
#include <vector>

namespace kv {

class SoundSystem {
 public:
  virtual ~SoundSystem() = default;

  // The 20 wave items, in their fixed order.
  static const std::vector<std::string>& WaveNames();

  // Loads a WAV file into the named wave item. Throws std::runtime_error for
  // an unknown item or a file that cannot be decoded.
  virtual void LoadWave(const std::string& name, const std::string& path) = 0;
  // Starts the named wave at once, without waiting. Names are compared without
  // regard to case; an unknown name throws std::runtime_error("Wave '<name>' not found").
  virtual void PlayWave(const std::string& name) = 0;

  // Module music. None of these report failure: a song that cannot be loaded
  // or played is silent.
  virtual void MusicSetMixer(int mixer) = 0;
  virtual void MusicSetOutput(int output) = 0;
  virtual void MusicInit(int rate, int channels, int flags) = 0;
  virtual void MusicLoadSong(const std::string& path) = 0;
  virtual void MusicPlaySong() = 0;
  virtual void MusicFreeSong() = 0;
  virtual void MusicClose() = 0;
};

// SDL2_mixer: one Mix_Chunk per wave item, 64 channels; Mix_Music for songs.
// Creating it opens the audio device (SDL's dummy driver serves in tests).
std::unique_ptr<SoundSystem> CreateSdlSound();

// True when the mixer can play tracker modules.
bool ModuleMusicAvailable();

// Records what was asked of it; plays nothing. For tests and headless runs.
class SilentSound final : public SoundSystem {
 public:
  void LoadWave(const std::string& name, const std::string& path) override;
  void PlayWave(const std::string& name) override;
  void MusicSetMixer(int) override {}
  void MusicSetOutput(int) override {}
  void MusicInit(int, int, int) override { calls.push_back("init"); }
  void MusicLoadSong(const std::string& path) override { calls.push_back("load " + path); }
  void MusicPlaySong() override { calls.push_back("play"); }
  void MusicFreeSong() override { calls.push_back("free"); }
  void MusicClose() override { calls.push_back("close"); }

  std::vector<std::string> played;  // wave names in the order played
  std::vector<std::string> loaded;  // wave names loaded from files
  std::vector<std::string> calls;   // music operations
};

}  // namespace kv
