#pragma once
// Spoken announcements made with the espeak-ng speech synthesizer.
#include <string>

#include "tools/kvdata/audio_dsp.h"

namespace kvdata::audio {

struct SpeechItem {
  std::string name;  // wave item name
  std::string text;  // what the announcer says
};

// The speech items of the wave list with their words.
const std::vector<SpeechItem>& SpeechItems();

// Speaks text with the announcer voice: deep, a little slow, with some body and a short
// echo. Samples at kSoundRate, peaks at about -1 dBFS. Throws std::runtime_error when the
// synthesizer cannot be started.
Buffer Speak(const std::string& text);
// The same for several texts at once, spoken side by side; results in the texts' order.
std::vector<Buffer> SpeakAll(const std::vector<std::string>& texts);

}  // namespace kvdata::audio
