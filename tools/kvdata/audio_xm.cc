/*
 * Turns an in-memory XM module into file bytes. Write checks the counts and the order list, then
 * writes the fixed song header with a 256-byte order table, each pattern through WritePattern and
 * each instrument through WriteInstrument, all into one ByteWriter. Each instrument carries
 * exactly one 16-bit sample that every note plays. Tune and PlaySeconds are separate helpers: one
 * derives a sample's pitch fields, the other the song length from order, speed and tempo.
 */
#include "tools/kvdata/audio_xm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/kvdata/audio_dsp.h"

namespace kvdata::audio::xm {

namespace {

// Middle C in Hz in equal temperament; Tune compares it with kC4Rate to find the pitch offset.
constexpr double kMiddleC = 261.6255653;
constexpr double kC4Rate = 8363;  // playback rate of C-4 with no relative note or finetune
constexpr size_t kMaxEnvelopePoints = 12;

// Packs each cell as a flag byte (high bit set, bits 0..4 mark which fields follow), then only the
// non-zero fields. A cell with only note 49 and instrument 1 becomes 0x83, 49, 1; an empty cell is
// the single byte 0x80.
void WritePattern(ByteWriter& w, const Pattern& p) {
  if (p.rows < 1 || p.rows > kMaxRows) throw std::invalid_argument("pattern row count out of range");
  ByteWriter data;
  for (const Cell& c : p.cells) {
    uint8_t flags = 0x80;
    if (c.note) flags |= 1;
    if (c.instrument) flags |= 2;
    if (c.volume) flags |= 4;
    if (c.effect) flags |= 8;
    if (c.param) flags |= 16;
    // Packed, this cell would take six bytes against five written plainly.
    if (flags == 0x9F) {  // every field present: the unpacked form is as short
      data.U8(c.note);
      data.U8(c.instrument);
      data.U8(c.volume);
      data.U8(c.effect);
      data.U8(c.param);
      continue;
    }
    data.U8(flags);
    if (c.note) data.U8(c.note);
    if (c.instrument) data.U8(c.instrument);
    if (c.volume) data.U8(c.volume);
    if (c.effect) data.U8(c.effect);
    if (c.param) data.U8(c.param);
  }
  // The packed size must fit the 16-bit field written below.
  if (data.bytes.size() > 0xFFFF) throw std::invalid_argument("pattern too large");
  w.U32(9);  // header length
  w.U8(0);   // packing type
  w.U16(static_cast<uint16_t>(p.rows));
  w.U16(static_cast<uint16_t>(data.bytes.size()));
  w.bytes.insert(w.bytes.end(), data.bytes.begin(), data.bytes.end());
}

void WriteInstrument(ByteWriter& w, const Instrument& ins) {
  const Sample& s = ins.sample;
  if (ins.volume_envelope.points.size() > kMaxEnvelopePoints) throw std::invalid_argument("envelope too long");
  if (s.loop_length && s.loop_start + s.loop_length > s.data.size()) throw std::invalid_argument("loop outside sample");
  // Offset of this instrument, so the header can be zero-padded to exactly 263 bytes after the
  // fields.
  const size_t start = w.bytes.size();
  w.U32(263);  // instrument header size
  w.Text(ins.name, 22);
  w.U8(0);   // type
  w.U16(1);  // one sample
  w.U32(40);  // sample header size
  for (int i = 0; i < 96; ++i) w.U8(0);  // every note plays sample 0
  const auto& pts = ins.volume_envelope.points;
  // Always twelve (tick, level) slots; slots beyond the given points are written as zeros.
  for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
    w.U16(i < pts.size() ? pts[i].first : 0);
    w.U16(i < pts.size() ? pts[i].second : 0);
  }
  for (size_t i = 0; i < kMaxEnvelopePoints; ++i) w.U32(0);  // no panning envelope
  w.U8(static_cast<uint8_t>(pts.size()));
  w.U8(0);
  // A sustain of -1 is stored as 0, but bit 2 of the type byte below stays clear, so no point is
  // held.
  w.U8(static_cast<uint8_t>(std::max(ins.volume_envelope.sustain, 0)));
  w.U8(0);  // volume loop start
  w.U8(0);  // volume loop end
  w.U8(0);  // panning sustain, loop start, loop end
  w.U8(0);
  w.U8(0);
  uint8_t vol_type = 0;
  if (!pts.empty()) vol_type |= 1;
  if (!pts.empty() && ins.volume_envelope.sustain >= 0) vol_type |= 2;
  w.U8(vol_type);
  w.U8(0);  // panning envelope off
  w.U8(0);  // vibrato: sine
  w.U8(ins.vibrato_sweep);
  w.U8(ins.vibrato_depth);
  w.U8(ins.vibrato_rate);
  w.U16(ins.fadeout);
  while (w.bytes.size() < start + 263) w.U8(0);

  // Sample header: sizes in bytes for 16-bit data.
  w.U32(static_cast<uint32_t>(s.data.size() * 2));
  w.U32(static_cast<uint32_t>(s.loop_start * 2));
  w.U32(static_cast<uint32_t>(s.loop_length * 2));
  w.U8(s.volume);
  // The signed finetune and relative note are stored as their two's-complement bytes.
  w.U8(static_cast<uint8_t>(s.finetune));
  w.U8(static_cast<uint8_t>(0x10 | (s.loop_length ? 1 : 0)));  // 16-bit, forward loop
  w.U8(s.panning);
  w.U8(static_cast<uint8_t>(s.relative_note));
  w.U8(0);
  w.Text(ins.name, 22);

  // Sample data: differences of consecutive values.
  int16_t previous = 0;
  // Delta coding: each stored value is the difference from the previous sample, done in uint16 so
  // wraparound is defined; 100 then 90 is stored as 100, -10.
  for (int16_t v : s.data) {
    w.I16(static_cast<int16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(previous)));
    previous = v;
  }
}

}  // namespace

void Tune(Sample& sample, double sample_rate, double content_hz) {
  double semitones = 12 * std::log2(sample_rate * kMiddleC / (content_hz * kC4Rate));
  int whole = static_cast<int>(std::lround(semitones));
  int fine = static_cast<int>(std::lround((semitones - whole) * 128));
  sample.relative_note = static_cast<int8_t>(std::clamp(whole, -96, 95));
  sample.finetune = static_cast<int8_t>(std::clamp(fine, -128, 127));
}

std::vector<uint8_t> Write(const Module& m) {
  // Each limit matches a field width in the file: order and pattern counts go in a 256-byte table
  // and byte indices.
  if (m.order.empty() || m.order.size() > 256) throw std::invalid_argument("order list length out of range");
  if (m.channels < 2 || m.channels > 32) throw std::invalid_argument("channel count out of range");
  if (m.patterns.empty() || m.patterns.size() > 256 || m.instruments.size() > 128) {
    throw std::invalid_argument("pattern or instrument count out of range");
  }
  // Every order entry must name an existing pattern; PlaySeconds relies on the same.
  for (uint8_t o : m.order) {
    if (o >= m.patterns.size()) throw std::invalid_argument("order names a missing pattern");
  }
  ByteWriter w;
  w.Raw("Extended Module: ");
  w.Text(m.name, 20);
  w.U8(0x1A);
  w.Text("kvdata", 20);
  w.U16(0x0104);
  // 276 = this 4-byte field, eight 16-bit fields and the 256-byte order table.
  w.U32(276);  // header size from here
  w.U16(static_cast<uint16_t>(m.order.size()));
  w.U16(static_cast<uint16_t>(m.restart));
  w.U16(static_cast<uint16_t>(m.channels));
  w.U16(static_cast<uint16_t>(m.patterns.size()));
  w.U16(static_cast<uint16_t>(m.instruments.size()));
  w.U16(1);  // linear frequency table
  w.U16(static_cast<uint16_t>(m.speed));
  w.U16(static_cast<uint16_t>(m.bpm));
  for (size_t i = 0; i < 256; ++i) w.U8(i < m.order.size() ? m.order[i] : 0);
  for (const Pattern& p : m.patterns) {
    // Every pattern must have the module's channel count, as the header gives it only once.
    if (p.channels != m.channels) throw std::invalid_argument("pattern channel count differs");
    WritePattern(w, p);
  }
  for (const Instrument& ins : m.instruments) WriteInstrument(w, ins);
  return std::move(w.bytes);
}

// Each row lasts speed ticks of 2.5 / bpm seconds: at speed 6 and 125 bpm a row is 0.12 s and a
// 64-row pattern 7.68 s. An order entry past the patterns makes at() throw std::out_of_range.
double PlaySeconds(const Module& m) {
  double rows = 0;
  for (uint8_t o : m.order) rows += m.patterns.at(o).rows;
  return rows * m.speed * 2.5 / m.bpm;
}

}  // namespace kvdata::audio::xm
