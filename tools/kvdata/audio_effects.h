#pragma once
// Synthesized sound effects of the wave list (shots, hits, explosions).
#include <string>

#include "tools/kvdata/audio_dsp.h"

namespace kvdata::audio {

// The effect items, in wave-list order: "ex", "flame", "g", "m", "m1", "m2", "m3", "rock".
const std::vector<std::string>& EffectNames();
// Samples at kSoundRate, peaks at about -1 dBFS, faded at both ends.
// An unknown name gives an empty buffer.
Buffer MakeEffect(const std::string& name);

}  // namespace kvdata::audio
