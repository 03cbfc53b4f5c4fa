// The 20 wave items: eight synthesized effects, then twelve spoken announcements.
#include "tools/kvdata/audio.h"
#include "tools/kvdata/audio_dsp.h"
#include "tools/kvdata/audio_effects.h"
#include "tools/kvdata/audio_speech.h"

namespace kvdata {

std::vector<DataFile> MakeSounds() {
  std::vector<DataFile> files;
  for (const std::string& name : audio::EffectNames()) {
    files.push_back({name + ".WAV", audio::WavBytes(audio::MakeEffect(name), audio::kSoundRate)});
  }
  for (const audio::SpeechItem& item : audio::SpeechItems()) {
    files.push_back({item.name + ".WAV", audio::WavBytes(audio::Speak(item.text), audio::kSoundRate)});
  }
  return files;
}

}  // namespace kvdata
