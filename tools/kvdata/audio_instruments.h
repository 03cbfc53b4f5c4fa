#pragma once
// Synthesized instruments for the music: drums, basses, leads, pads and plucks, each an
// XM instrument with its sample tuned so that C-4 sounds as middle C.
#include "tools/kvdata/audio_xm.h"

namespace kvdata::audio {

enum class Voice {
  kKick,
  kSnare,
  kHatClosed,
  kHatOpen,
  kCrash,
  kBassPluck,   // saw and square through a closing filter
  kBassSub,     // round sine bass
  kLeadSaw,     // two detuned saws, bright
  kLeadSquare,  // hollow pulse wave
  kBell,        // soft bell, rings out by itself
  kPad,         // slow, wide detuned saws, dark
  kPluck,       // short bright pluck for arpeggios
  kPower,       // distorted root and fifth, for chugging chords
};

xm::Instrument MakeInstrument(Voice voice);

}  // namespace kvdata::audio
