// The 20 wave items: eight synthesized effects, then twelve spoken announcements.
#include "tools/kvdata/audio.h"
#include "tools/kvdata/audio_dsp.h"
#include "tools/kvdata/audio_effects.h"
#include "tools/kvdata/audio_speech.h"

namespace kvdata {

// Files are produced in a fixed order: each effect as its name plus ".WAV", in EffectNames order,
// then the spoken items.
std::vector<DataFile> MakeSounds() {
  std::vector<DataFile> files;
  for (const std::string& name : audio::EffectNames()) {
    files.push_back({name + ".WAV", audio::WavBytes(audio::MakeEffect(name), audio::kSoundRate)});
  }
  std::vector<std::string> texts;
  for (const audio::SpeechItem& item : audio::SpeechItems()) texts.push_back(item.text);
  // SpeakAll either throws or returns one buffer per text, in input order, so voices[i] pairs with
  // SpeechItems()[i] below.
  std::vector<audio::Buffer> voices = audio::SpeakAll(texts);
  for (size_t i = 0; i < voices.size(); ++i) {
    files.push_back({audio::SpeechItems()[i].name + ".WAV", audio::WavBytes(voices[i], audio::kSoundRate)});
  }
  return files;
}

}  // namespace kvdata
