/*
 * Composes module songs (xm::Module) from chord names, drum grooves and note strings. The
 * constructor fixes the instrument list from the given voices. Begin appends a pattern, releases
 * the held channels and splits its rows evenly among the chords, and every later writer fills that
 * pattern relative to those chord spans. Begin must come before any writer, or Current throws. Pad
 * carries its last voicing from chord to chord, and Begin resets it. Finish sets the pattern order
 * and restart position and returns a copy of the module.
 */
#include "tools/kvdata/audio_compose.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kvdata::audio {

namespace {

// Channel numbers in the module's patterns; kChannels (12) is their count.
enum Channel {
  kKick,
  kSnare,
  kHat,
  kBass,
  kPad1,
  kPad2,
  kPad3,
  kLead,
  kEcho,
  kHarmony,
  kArp,
  kCrash,
  kChannels
};

// The echo channel repeats the lead this many rows later.
constexpr int kEchoDelay = 3;
// Channels whose instruments hold until released: each pattern starts by releasing them,
// so nothing rings on from a pattern that came before.
constexpr Channel kHeld[] = {kBass, kPad1, kPad2, kPad3, kLead, kEcho, kHarmony, kArp};

// Reads a note letter and an optional '#' or 'b', moving pos past them, and wraps the result into
// 0..11: "Cb" gives -1, which wraps to 11.
int PitchClass(const std::string& text, size_t& pos) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (pos >= text.size() || text[pos] < 'A' || text[pos] > 'G') throw std::invalid_argument("bad note: " + text);
  int pc = base[text[pos] - 'A'];
  ++pos;
  if (pos < text.size() && text[pos] == '#') {
    ++pc;
    ++pos;
  } else if (pos < text.size() && text[pos] == 'b') {
    --pc;
    ++pos;
  }
  return (pc + 12) % 12;
}

// "C#5" -> MIDI note 73 (C4 = 60, middle C).
int ParseNote(const std::string& text) {
  size_t pos = 0;
  int pc = PitchClass(text, pos);
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
    throw std::invalid_argument("note without octave: " + text);
  }
  // atoi reads the octave digits that follow the pitch class.
  return 12 * (std::atoi(text.c_str() + pos) + 1) + pc;
}

// Module note numbers run 1..96, so MIDI 12..107 are accepted. For example, 60 becomes 49.
int XmNote(int midi) {
  int n = midi - 11;
  if (n < 1 || n > 96) throw std::invalid_argument("note out of range");
  return n;
}

// Lowest note at or above `low` with pitch class pc.
int NoteFrom(int low, int pc) { return low + ((pc - low) % 12 + 12) % 12; }

// Clamps to 0..64 and adds 0x10, the set-volume range of the volume column: 70 becomes 0x50.
uint8_t Vol(int v) { return static_cast<uint8_t>(0x10 + std::clamp(v, 0, 64)); }

}  // namespace

// Instrument numbers follow the order of voices, starting at 1.
SongWriter::SongWriter(std::string name, int bpm, int tonic, std::vector<Voice> voices)
    : voices_(std::move(voices)), tonic_(tonic) {
  module_.name = std::move(name);
  module_.channels = kChannels;
  module_.speed = 6;
  module_.bpm = bpm;
  for (Voice v : voices_) module_.instruments.push_back(MakeInstrument(v));
}

// Returns the 1-based position of the voice in the constructor's list, and throws for a voice not
// listed.
uint8_t SongWriter::Ins(Voice v) const {
  auto it = std::find(voices_.begin(), voices_.end(), v);
  if (it == voices_.end()) throw std::invalid_argument("song uses an instrument it did not list");
  return static_cast<uint8_t>(it - voices_.begin() + 1);
}

xm::Pattern& SongWriter::Current() {
  if (module_.patterns.empty()) throw std::logic_error("no pattern begun");
  return module_.patterns.back();
}

// Rows outside the pattern are dropped silently, so an echo or release past the last row vanishes.
// Volume example: 56 on a sample with default volume 32 gives 56 * 32 / 64 = 28, stored as 0x10 +
// 28.
void SongWriter::Put(int row, int channel, int midi, Voice voice, int volume) {
  if (row < 0 || row >= kPatternRows) return;
  xm::Cell& c = Current().At(row, channel);
  c.note = static_cast<uint8_t>(XmNote(midi));
  c.instrument = Ins(voice);
  // A note's volume replaces its sample's default level, so that level is applied here:
  // it balances the instruments against each other.
  c.volume = Vol(volume * module_.instruments[c.instrument - 1u].sample.volume / 64);
}

// Replaces whatever the cell held with a bare note-off.
void SongWriter::Release(int row, int channel) {
  if (row < 0 || row >= kPatternRows) return;
  xm::Cell& c = Current().At(row, channel);
  c = xm::Cell{};
  c.note = xm::kNoteOff;
}

// Each chord gets kPatternRows / chords.size() consecutive rows, so with four chords each takes a
// quarter of the pattern. The returned index is what Finish's order refers to.
int SongWriter::Begin(const std::vector<std::string>& chords) {
  if (chords.empty() || kPatternRows % static_cast<int>(chords.size()) != 0) {
    throw std::invalid_argument("chords must divide the pattern evenly");
  }
  module_.patterns.emplace_back(kPatternRows, kChannels);
  for (Channel ch : kHeld) Release(0, ch);
  chords_.clear();
  const int span = kPatternRows / static_cast<int>(chords.size());
  for (size_t i = 0; i < chords.size(); ++i) {
    const std::string& name = chords[i];
    size_t pos = 0;
    ChordSpan c{PitchClass(name, pos), {}, static_cast<int>(i) * span, span};
    // The suffix after the root picks the chord tones; tones[1] is always the third (or the
    // suspended note), which Line and HarmonyBelow rely on.
    std::string kind = name.substr(pos);
    if (kind.empty()) c.tones = {0, 4, 7};
    else if (kind == "m") c.tones = {0, 3, 7};
    else if (kind == "7") c.tones = {0, 4, 7, 10};
    else if (kind == "m7") c.tones = {0, 3, 7, 10};
    else if (kind == "maj7") c.tones = {0, 4, 7, 11};
    else if (kind == "sus4") c.tones = {0, 5, 7};
    else if (kind == "sus2") c.tones = {0, 2, 7};
    else if (kind == "dim") c.tones = {0, 3, 6};
    else throw std::invalid_argument("unknown chord: " + name);
    chords_.push_back(c);
  }
  // With no previous voicing, the first Pad chord of the pattern is placed as low as it can.
  pad_voicing_.clear();
  return static_cast<int>(module_.patterns.size()) - 1;
}

// The drum letters are: 'X' = 64, 'x' = 44, 'O' = 44 on the open hat, and 'o' = 22. Any other
// character leaves the row empty, and a string shorter than a bar stops at its end. When fill is
// set, the fill lines replace only the last bar.
void SongWriter::Drums(const Groove& g, bool fill, bool crash) {
  auto level = [](char c) { return c == 'X' ? 64 : c == 'x' ? 44 : c == 'O' ? 44 : c == 'o' ? 22 : -1; };
  for (int bar = 0; bar < kBarsPerPattern; ++bar) {
    bool use_fill = fill && bar == kBarsPerPattern - 1;
    const char* lines[3] = {use_fill ? g.fill_kick : g.kick, use_fill ? g.fill_snare : g.snare,
                            use_fill ? g.fill_hat : g.hat};
    for (int ch = 0; ch < 3; ++ch) {
      for (int step = 0; step < kRowsPerBar && lines[ch][step]; ++step) {
        int v = level(lines[ch][step]);
        if (v < 0) continue;
        Voice voice = ch == 0 ? Voice::kKick : ch == 1 ? Voice::kSnare : lines[ch][step] == 'O' ? Voice::kHatOpen : Voice::kHatClosed;
        Put(bar * kRowsPerBar + step, ch == 0 ? kKick : ch == 1 ? kSnare : kHat, 60, voice, v);
      }
    }
  }
  if (crash) Put(0, kCrash, 60, Voice::kCrash, 48);
}

// Volume rises linearly from 14 on the first row to 64 on the last. From 0 to 5 the rows get 14,
// 26, 39, 51 and 64.
void SongWriter::SnareRoll(int from, int to) {
  for (int row = from; row < to; ++row) {
    Put(row, kSnare, 60, Voice::kSnare, 14 + 50 * (row - from) / std::max(1, to - from - 1));
  }
}

// The step letters are: 'R' for the root at or above low, 'O' an octave up, 'F' a fifth up, 'f' a
// fourth below, 'T' the third and 'S' the seventh (a minor seventh when the chord has none). '-'
// releases the note, and any other character leaves the cell alone. Because row % 16 picks the
// step, the same bar repeats under every chord.
void SongWriter::Line(int channel, Voice voice, const std::string& bar, int low, int volume) {
  if (bar.size() != kRowsPerBar) throw std::invalid_argument("a line needs 16 steps a bar");
  for (const ChordSpan& c : chords_) {
    int root = NoteFrom(low, c.root);
    int third = root + c.tones[1];
    int seventh = root + (c.tones.size() > 3 ? c.tones[3] : 10);
    for (int row = c.row; row < c.row + c.rows; ++row) {
      char s = bar[static_cast<size_t>(row % kRowsPerBar)];
      int note = s == 'R' ? root : s == 'O' ? root + 12 : s == 'F' ? root + 7 : s == 'f' ? root - 5
               : s == 'T' ? third : s == 'S' ? seventh : -1;
      // Downbeats a little stronger than the steps between them.
      int v = row % 4 == 0 ? volume : volume * 5 / 6;
      if (note >= 0) Put(row, channel, note, voice, v);
      else if (s == '-') Release(row, channel);
    }
  }
}

void SongWriter::Bass(Voice voice, const std::string& bar, int low) { Line(kBass, voice, bar, low, 56); }

void SongWriter::Riff(Voice voice, const std::string& bar, int low, int volume) { Line(kArp, voice, bar, low, volume); }

// Tries all eight ways of raising each of the three tones by an octave and rejects voicings that
// span more than 14 semitones. It keeps the cheapest remaining voicing, where ties go to the first
// one found.
void SongWriter::Pad(Voice voice, int low, int volume) {
  const Channel channels[3] = {kPad1, kPad2, kPad3};
  for (const ChordSpan& c : chords_) {
    // Three notes: root, third and the seventh if the chord has one, else the fifth.
    int pcs[3] = {c.root, (c.root + c.tones[1]) % 12, (c.root + c.tones.back()) % 12};
    std::vector<int> best;
    int best_cost = INT_MAX;
    for (int mask = 0; mask < 8; ++mask) {
      std::vector<int> v;
      for (int k = 0; k < 3; ++k) v.push_back(NoteFrom(low, pcs[k]) + ((mask >> k) & 1) * 12);
      std::sort(v.begin(), v.end());
      if (v[2] - v[0] > 14) continue;  // keep the voicing close
      int cost = 0;
      if (pad_voicing_.empty()) {
        cost = v[0] - low;  // the first chord sits as low as it can
      } else {
        for (int k = 0; k < 3; ++k) cost += std::abs(v[static_cast<size_t>(k)] - pad_voicing_[static_cast<size_t>(k)]);
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = v;
      }
    }
    for (int k = 0; k < 3; ++k) {
      // A tone the previous chord already sounds is not struck again, except on row 0, where Begin
      // has just released the pads.
      bool held = !pad_voicing_.empty() && c.row > 0 && pad_voicing_[static_cast<size_t>(k)] == best[static_cast<size_t>(k)];
      if (!held) Put(c.row, channels[k], best[static_cast<size_t>(k)], voice, volume);
    }
    pad_voicing_ = best;
  }
}

// Digits index the chord tones sorted upward from low, and indexes past the tone count climb an
// octave. On a triad, '4' is the second tone plus 12. Non-digit steps are skipped, and steps are
// chosen by row modulo the string length.
void SongWriter::Arp(Voice voice, const std::string& steps, int low, int volume) {
  if (steps.empty()) throw std::invalid_argument("empty arpeggio");
  for (const ChordSpan& c : chords_) {
    std::vector<int> notes;
    for (int t : c.tones) notes.push_back(NoteFrom(low, (c.root + t) % 12));
    std::sort(notes.begin(), notes.end());
    for (int row = c.row; row < c.row + c.rows; ++row) {
      char s = steps[static_cast<size_t>(row) % steps.size()];
      if (!std::isdigit(static_cast<unsigned char>(s))) continue;
      size_t i = static_cast<size_t>(s - '0');
      int note = notes[i % notes.size()] + 12 * static_cast<int>(i / notes.size());
      Put(row, kArp, note, voice, row % 4 == 0 ? volume : volume * 3 / 4);
    }
  }
}

// Example for a chord tone: on C major, E (64) fails 3 below (C#) but finds C 4 below, giving 60.
// Example for a passing note: with tonic A, B (degree 2) steps down to scale degree 10, so the
// interval is 4 and the result is G.
int SongWriter::HarmonyBelow(int midi, int row) const {
  // A melody note that belongs to the chord gets another chord note below it: a third
  // if there is one, else a sixth, else a fourth.
  for (const ChordSpan& c : chords_) {
    if (row < c.row || row >= c.row + c.rows) continue;
    bool in_chord = false;
    for (int t : c.tones) in_chord |= (c.root + t) % 12 == ((midi % 12) + 12) % 12;
    // Chord spans do not overlap, so a note outside the chord at this row goes straight to the
    // scale rule.
    if (!in_chord) break;
    for (int interval : {3, 4, 8, 9, 5}) {
      for (int t : c.tones) {
        if ((c.root + t) % 12 == ((midi - interval) % 12 + 12) % 12) return midi - interval;
      }
    }
  }
  // Passing notes: a third below in the key.
  static const int scale[] = {0, 2, 3, 5, 7, 8, 10};  // natural minor
  int degree = ((midi - tonic_) % 12 + 12) % 12;
  for (int k = 0; k < 7; ++k) {
    if (scale[k] == degree) {
      int below = scale[(k + 5) % 7];  // two steps down
      int interval = (degree - below + 12) % 12;
      return midi - interval;
    }
  }
  return midi - 4;  // a raised note (the leading tone): a major third below
}

// Tokens are "note:length" or "r:length", with "|" ignored, and the lengths must add up to exactly
// kPatternRows. A note of 4 or more rows is released on its own last row. Shorter notes ring until
// the next note replaces them or a rest releases them. The lead plays at 56, the echo at 20
// kEchoDelay rows later, and the harmony at 32.
void SongWriter::Melody(Voice voice, const std::string& notes, bool echo, bool harmony) {
  std::istringstream in(notes);
  std::string token;
  int row = 0;
  bool sounding = false;
  auto both = [&](int r, int midi, bool release) {
    if (release) {
      Release(r, kLead);
      if (echo) Release(r + kEchoDelay, kEcho);
      if (harmony) Release(r, kHarmony);
      return;
    }
    Put(r, kLead, midi, voice, 56);
    if (echo) Put(r + kEchoDelay, kEcho, midi, voice, 20);
    if (harmony) Put(r, kHarmony, HarmonyBelow(midi, r), voice, 32);
  };
  while (in >> token) {
    if (token == "|") continue;
    size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("melody token without length: " + token);
    int length = std::atoi(token.c_str() + colon + 1);
    if (length <= 0) throw std::invalid_argument("bad length: " + token);
    std::string name = token.substr(0, colon);
    if (name == "r") {
      if (sounding) both(row, 0, true);
      sounding = false;
    } else {
      both(row, ParseNote(name), false);
      // Longer notes are let go just before the next one, which phrases the line.
      if (length >= 4) both(row + length - 1, 0, true);
      sounding = length < 4;
    }
    row += length;
  }
  if (row != kPatternRows) throw std::invalid_argument("melody does not fill the pattern: " + notes);
}

// Order entries are narrowed to bytes. The returned module is a copy, so the writer keeps its own.
xm::Module SongWriter::Finish(const std::vector<int>& order, int restart) {
  module_.order.clear();
  for (int o : order) module_.order.push_back(static_cast<uint8_t>(o));
  module_.restart = restart;
  return module_;
}

}  // namespace kvdata::audio
