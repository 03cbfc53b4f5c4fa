#pragma once
// Extended tracker module ("XM", version 1.04) in memory and its file writer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvdata::audio::xm {

inline constexpr uint8_t kNoteOff = 97;  // key off: the instrument's envelope releases
inline constexpr int kMaxRows = 256;

// One cell of a pattern. Note 1 is C-0, 49 is C-4 (middle C), 96 is B-7; 0 is no note.
// Volume 0 leaves the volume alone; 0x10..0x50 sets 0..64.
struct Cell {
  uint8_t note = 0;
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  Pattern(int rows, int channels) : rows(rows), channels(channels), cells(static_cast<size_t>(rows * channels)) {}
  Cell& At(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& At(int row, int channel) const { return cells[static_cast<size_t>(row * channels + channel)]; }
  int rows;
  int channels;
  std::vector<Cell> cells;
};

// Points are (tick, level 0..64); an empty list means no envelope.
struct Envelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;
  int sustain = -1;  // point index held until key off, -1 for none
};

struct Sample {
  std::vector<int16_t> data;
  size_t loop_start = 0;   // in samples
  size_t loop_length = 0;  // 0: the sample plays once
  uint8_t volume = 64;
  int8_t finetune = 0;       // 1/128 semitone
  int8_t relative_note = 0;  // semitones
  uint8_t panning = 128;
};

struct Instrument {
  std::string name;
  Sample sample;
  Envelope volume_envelope;
  uint16_t fadeout = 0;  // volume decrease per tick after key off (0..4095)
  // Automatic vibrato: 0 sine; sweep in ticks; depth and rate as the tracker counts them.
  uint8_t vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Module {
  std::string name;
  int channels = 8;
  int speed = 6;  // ticks per row
  int bpm = 125;  // a tick lasts 2.5 / bpm seconds
  std::vector<uint8_t> order;
  int restart = 0;  // order position the song jumps back to at its end
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Sets relative note and finetune so that note C-4 plays the sample's content pitched at
// content_hz (recorded at sample_rate) as middle C. For unpitched sounds pass
// content_hz = middle C: C-4 then plays the sample at its own rate.
void Tune(Sample& sample, double sample_rate, double content_hz);

// The file image.
std::vector<uint8_t> Write(const Module& module);

// Seconds from the start to the end of the order list at the module's speed and tempo
// (the songs change neither inside their patterns).
double PlaySeconds(const Module& module);

}  // namespace kvdata::audio::xm
