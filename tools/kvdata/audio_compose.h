#pragma once
// A small song writer: chords, drum grooves, bass lines, pads, arpeggios and melodies
// written as text, laid out into four-bar XM patterns of 16 rows per bar (a row is a
// sixteenth note at speed 6, so the module's BPM is the song's beats per minute).
#include <string>
#include <vector>

#include "tools/kvdata/audio_instruments.h"
#include "tools/kvdata/audio_xm.h"

namespace kvdata::audio {

inline constexpr int kRowsPerBar = 16;
inline constexpr int kBarsPerPattern = 4;
inline constexpr int kPatternRows = kRowsPerBar * kBarsPerPattern;

// One bar of drums per line, 16 steps each: 'X' loud, 'x' normal, 'o' ghost, '.' nothing;
// on the hat line 'O' is an open hat. The fill lines replace the fourth bar of a pattern
// that asks for a fill.
struct Groove {
  const char* kick;
  const char* snare;
  const char* hat;
  const char* fill_kick;
  const char* fill_snare;
  const char* fill_hat;
};

class SongWriter {
 public:
  // tonic: pitch class of the key's first note (0 = C); the key is minor.
  SongWriter(std::string name, int bpm, int tonic, std::vector<Voice> voices);

  // Starts a new pattern over the chords, spread evenly over the four bars ("Em", "C",
  // "F#m", "Bbmaj7", "A7", "Dsus4", ...). Returns the pattern number for the order list.
  int Begin(const std::vector<std::string>& chords);

  void Drums(const Groove& groove, bool fill, bool crash);
  // Sixteenth-note snare roll over rows [from, to), growing from quiet to loud.
  void SnareRoll(int from, int to);
  // bar: 16 steps, repeated every bar: 'R' root, 'O' root an octave up, 'F' fifth,
  // 'f' fifth below, 'T' third, 'S' seventh, '-' release, '.' nothing.
  // The root is the lowest note from `low` up with the chord's root name.
  void Bass(Voice voice, const std::string& bar, int low);
  // A second line with the same letters on the arpeggio channel, for chugging chords.
  void Riff(Voice voice, const std::string& bar, int low, int volume);
  // Held chords on three channels, moving to the nearest notes at each change.
  void Pad(Voice voice, int low, int volume);
  // steps: one character per row, repeated: a digit picks a chord note counted upwards
  // from `low` (past the chord's notes it goes on an octave higher), '.' nothing.
  void Arp(Voice voice, const std::string& steps, int low, int volume);
  // notes: "E5:4 G5:2 r:2 ..." name and octave (or r for rest) and length in rows; '|'
  // may separate bars. The lengths must fill the pattern. `echo` adds a quieter copy
  // three rows later, `harmony` a second voice below (chord notes under chord notes, a
  // third in the key under passing notes).
  void Melody(Voice voice, const std::string& notes, bool echo, bool harmony);

  xm::Module Finish(const std::vector<int>& order, int restart);

 private:
  struct ChordSpan {
    int root;                // pitch class
    std::vector<int> tones;  // semitones above the root
    int row;
    int rows;
  };
  uint8_t Ins(Voice v) const;
  xm::Pattern& Current();
  void Put(int row, int channel, int midi, Voice voice, int volume);
  void Release(int row, int channel);
  void Line(int channel, Voice voice, const std::string& bar, int low, int volume);
  int HarmonyBelow(int midi, int row) const;

  xm::Module module_;
  std::vector<Voice> voices_;
  int tonic_;
  std::vector<ChordSpan> chords_;
  std::vector<int> pad_voicing_;
};

}  // namespace kvdata::audio
