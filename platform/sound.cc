#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"

namespace kv {

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 44100;
constexpr int kBufferSamples = 2048;

int WaveIndex(const std::string& name) {
  const auto& names = SoundSystem::WaveNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

[[noreturn]] void ThrowWaveNotFound(const std::string& name) {
  char text[300];
  std::snprintf(text, sizeof text, "Wave '%s' not found", name.c_str());
  throw std::runtime_error(text);
}

// Game paths may use '\' and may differ in letter case from the file on disk.
std::string ResolvePath(const std::string& path) {
  std::string native = NativePath(path);
  auto found = FindPathNoCase(native);
  return found ? *found : native;
}

class SdlSound final : public SoundSystem {
 public:
  SdlSound() { Open(); }

  ~SdlSound() override {
    if (open_) {
      Mix_HaltChannel(-1);
      Mix_HaltMusic();
      if (song_ != nullptr) Mix_FreeMusic(song_);
      for (Mix_Chunk*& chunk : chunks_) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
      }
      Mix_CloseAudio();
    }
    if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void LoadWave(const std::string& name, const std::string& path) override {
    const int index = WaveIndex(name);
    if (index < 0) ThrowWaveNotFound(name);
    const std::string file = ResolvePath(path);
    if (!open_) {
      // Without an audio device nothing is decoded; a missing file is still an error.
      if (!FileExistsNoCase(file)) throw std::runtime_error("Cannot load wave \"" + path + "\"");
      return;
    }
    // The file is opened and closed here: the mixer does not close it on every
    // failure path.
    SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb");
    if (source == nullptr) {
      throw std::runtime_error("Cannot load wave \"" + path + "\": " + SDL_GetError());
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 0);
    SDL_RWclose(source);
    if (chunk == nullptr) {
      throw std::runtime_error("Cannot load wave \"" + path + "\": " + Mix_GetError());
    }
    Mix_Chunk*& slot = chunks_[static_cast<size_t>(index)];
    if (slot != nullptr) Mix_FreeChunk(slot);  // halts any copy still sounding
    slot = chunk;
  }

  void PlayWave(const std::string& name) override {
    const int index = WaveIndex(name);
    if (index < 0) ThrowWaveNotFound(name);
    if (!open_) return;
    Mix_Chunk* chunk = chunks_[static_cast<size_t>(index)];
    if (chunk == nullptr) return;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      // Every channel is busy: the copy that started longest ago gives way, so
      // a new sound is never dropped and the game never waits.
      channel = OldestChannel();
      Mix_HaltChannel(channel);
      channel = Mix_PlayChannel(channel, chunk, 0);
    }
    if (channel >= 0 && channel < kChannels) started_[static_cast<size_t>(channel)] = ++playCounter_;
  }

  void MusicSetMixer(int) override {}
  void MusicSetOutput(int) override {}

  void MusicInit(int, int, int) override {
    if (!open_) Open();
  }

  void MusicLoadSong(const std::string& path) override {
    FreeSong();
    if (!open_) return;
    song_ = Mix_LoadMUS(ResolvePath(path).c_str());  // nullptr: the song stays silent
  }

  void MusicPlaySong() override {
    // Tracker songs repeat until they are stopped.
    if (open_ && song_ != nullptr) Mix_PlayMusic(song_, -1);
  }

  void MusicFreeSong() override { FreeSong(); }

  void MusicClose() override {
    // The device stays open: the wave list plays through it too.
    if (open_) Mix_HaltMusic();
  }

 private:
  void Open() {
    if (!audioSubsystem_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio at all: silence
      audioSubsystem_ = true;
    }
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferSamples) != 0) return;
    open_ = true;
    Mix_AllocateChannels(kChannels);
    for (Mix_Chunk*& chunk : chunks_) {
      if (chunk == nullptr) chunk = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
    }
  }

  void FreeSong() {
    if (song_ == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(song_);
    song_ = nullptr;
  }

  int OldestChannel() const {
    int oldest = 0;
    for (int ch = 1; ch < kChannels; ++ch) {
      if (started_[static_cast<size_t>(ch)] < started_[static_cast<size_t>(oldest)]) oldest = ch;
    }
    return oldest;
  }

  bool audioSubsystem_ = false;
  bool open_ = false;
  // Placeholder for items without a file: about 10 ms of signed 16-bit stereo
  // silence (the mixer keeps the format it was asked for).
  std::array<Uint8, 1764> silence_{};
  std::array<Mix_Chunk*, 20> chunks_{};
  Mix_Music* song_ = nullptr;
  std::array<uint64_t, kChannels> started_{};
  uint64_t playCounter_ = 0;
};

}  // namespace

const std::vector<std::string>& SoundSystem::WaveNames() {
  static const std::vector<std::string> names = {
      "ex",     "flame",     "g",        "m",      "m1",      "m2",         "m3",
      "rock",   "battle",    "kelvandor", "flamethrower", "grenades", "health", "carnage",
      "eliminated", "mines", "rampage",  "rocket", "rush",    "u_got_em"};
  return names;
}

std::unique_ptr<SoundSystem> CreateSdlSound() { return std::make_unique<SdlSound>(); }

bool ModuleMusicAvailable() { return (Mix_Init(MIX_INIT_MOD) & MIX_INIT_MOD) != 0; }

void SilentSound::LoadWave(const std::string& name, const std::string&) {
  if (WaveIndex(name) < 0) ThrowWaveNotFound(name);
  loaded.push_back(name);
}

void SilentSound::PlayWave(const std::string& name) {
  if (WaveIndex(name) < 0) ThrowWaveNotFound(name);
  played.push_back(name);
}

}  // namespace kv
