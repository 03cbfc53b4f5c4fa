/*
 * Provides the signal helpers shared by the audio generators: a xorshift32 noise source, cookbook
 * biquad filters built from one coefficient routine and divided through by a0, in-place buffer
 * utilities for peak normalising, DC removal, fading and RMS, and a little-endian ByteWriter that
 * WavBytes uses to write a 16-bit mono RIFF file. A Biquad keeps its delay history between Process
 * calls, so one instance must be fed one stream in sample order. The Set methods change only the
 * coefficients and leave that history alone.
 */
#include "tools/kvdata/audio_dsp.h"

#include <algorithm>
#include <cmath>

namespace kvdata::audio {

// Xorshift32 with shifts 13, 17 and 5. A zero state would stay zero forever, which is why the
// constructor replaces a zero seed.
uint32_t Noise::NextBits() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

// Keeps the top 24 bits and scales them by 2^-24, giving [0, 1). Those bits fit exactly in a
// float's mantissa; all-ones bits give 16777215/16777216, just under 1.
float Noise::Uniform01() { return static_cast<float>((NextBits() >> 8) * (1.0 / 16777216.0)); }

// Maps [0, 1) onto [-1, 1).
float Noise::Next() { return Uniform01() * 2.0f - 1.0f; }

namespace {

struct Coeffs {
  double b0, b1, b2, a0, a1, a2;
};

// kind 0 is low pass, 1 is high pass and any other value is band pass. freq is clamped to 5 Hz ..
// 0.45 * rate, so at 22050 Hz a request for 12000 Hz becomes 9922.5 Hz. alpha = sin(w) / (2q), so
// q must not be zero.
Coeffs PassCoeffs(int kind, double rate, double freq, double q) {
  freq = std::clamp(freq, 5.0, rate * 0.45);
  double w = 2 * kPi * freq / rate;
  double cw = std::cos(w), sw = std::sin(w);
  double alpha = sw / (2 * q);
  switch (kind) {
    case 0:  // low pass
      return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case 1:  // high pass
      return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    default:  // band pass, 0 dB at the centre
      return {alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha};
  }
}

// Divides every coefficient by a0 so Process can treat a0 as 1. a0 itself is not stored.
void Assign(double& b0, double& b1, double& b2, double& a1, double& a2, const Coeffs& c) {
  b0 = c.b0 / c.a0;
  b1 = c.b1 / c.a0;
  b2 = c.b2 / c.a0;
  a1 = c.a1 / c.a0;
  a2 = c.a2 / c.a0;
}

}  // namespace

Biquad Biquad::LowPass(double rate, double freq, double q) {
  Biquad f;
  Assign(f.b0_, f.b1_, f.b2_, f.a1_, f.a2_, PassCoeffs(0, rate, freq, q));
  return f;
}

Biquad Biquad::HighPass(double rate, double freq, double q) {
  Biquad f;
  Assign(f.b0_, f.b1_, f.b2_, f.a1_, f.a2_, PassCoeffs(1, rate, freq, q));
  return f;
}

Biquad Biquad::BandPass(double rate, double freq, double q) {
  Biquad f;
  Assign(f.b0_, f.b1_, f.b2_, f.a1_, f.a2_, PassCoeffs(2, rate, freq, q));
  return f;
}

// Shelf slope of 1: A = 10^(gain/40), so +6 dB gives A of about 1.41, and alpha reduces to
// sin(w)/2 * sqrt(2). Unlike the pass filters, freq is not clamped here.
Biquad Biquad::LowShelf(double rate, double freq, double gain_db) {
  double a = std::pow(10.0, gain_db / 40);
  double w = 2 * kPi * freq / rate;
  double cw = std::cos(w), sw = std::sin(w);
  double alpha = sw / 2 * std::sqrt(2.0);
  double sa = 2 * std::sqrt(a) * alpha;
  Coeffs c{a * ((a + 1) - (a - 1) * cw + sa), 2 * a * ((a - 1) - (a + 1) * cw),
           a * ((a + 1) - (a - 1) * cw - sa), (a + 1) + (a - 1) * cw + sa,
           -2 * ((a - 1) + (a + 1) * cw),     (a + 1) + (a - 1) * cw - sa};
  Biquad f;
  Assign(f.b0_, f.b1_, f.b2_, f.a1_, f.a2_, c);
  return f;
}

// Only the coefficients change; x1_..y2_ are kept, so a filter swept every few samples continues
// without a jump in its output.
void Biquad::SetLowPass(double rate, double freq, double q) {
  Assign(b0_, b1_, b2_, a1_, a2_, PassCoeffs(0, rate, freq, q));
}

void Biquad::SetBandPass(double rate, double freq, double q) {
  Assign(b0_, b1_, b2_, a1_, a2_, PassCoeffs(2, rate, freq, q));
}

float Biquad::Process(float x) {
  double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

// gain = 10^(peak_db/20) / peak. At -1 dB with a peak of 0.5, the gain is about 0.891 / 0.5 =
// 1.78. A peak below 1e-9 leaves the buffer untouched rather than applying an enormous gain.
void Normalise(Buffer& buf, double peak_db) {
  float peak = 0;
  for (float s : buf) peak = std::max(peak, std::fabs(s));
  if (peak < 1e-9f) return;
  float gain = static_cast<float>(std::pow(10.0, peak_db / 20) / peak);
  for (float& s : buf) s *= gain;
}

// Subtracting the mean first removes a constant offset outright. A constant offset would otherwise
// enter the 20 Hz high pass as a step at the first sample.
void RemoveDc(Buffer& buf, int rate) {
  if (buf.empty()) return;
  double mean = 0;
  for (float s : buf) mean += s;
  mean /= static_cast<double>(buf.size());
  for (float& s : buf) s -= static_cast<float>(mean);
  Biquad hp = Biquad::HighPass(rate, 20, 0.707);
  for (float& s : buf) s = hp.Process(s);
}

// Both lengths are clamped to the buffer size. The fade-in starts from gain 0 and the fade-out
// leaves the last sample at 0. A length of 0 skips its loop, so there is no division by zero. If
// the two fades overlap, both gains multiply.
void Fade(Buffer& buf, int fade_in, int fade_out) {
  int n = static_cast<int>(buf.size());
  fade_in = std::min(fade_in, n);
  fade_out = std::min(fade_out, n);
  for (int i = 0; i < fade_in; ++i) buf[i] *= static_cast<float>(i) / fade_in;
  for (int i = 0; i < fade_out; ++i) buf[n - 1 - i] *= static_cast<float>(i) / fade_out;
}

// An empty buffer gives 0.
double Rms(const Buffer& buf) {
  if (buf.empty()) return 0;
  double sum = 0;
  for (float s : buf) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(buf.size()));
}

float SoftClip(float x) { return std::tanh(x); }

// Low byte first, as RIFF and XM require.
void ByteWriter::U16(uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v & 0xFF));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Writes exactly width bytes. It adds no terminator when s is at least width long.
void ByteWriter::Text(const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Overwrites bytes already written; at + 1 (or at + 3 for PatchU32) must be inside the vector.
void ByteWriter::PatchU16(size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// A 44-byte header followed by 2 bytes per sample. For 22050 samples the data size is 44100 and
// the RIFF size is 36 + 44100 = 44136. Samples are clamped and scaled by 32767, so -1 maps to
// -32767, not -32768.
std::vector<uint8_t> WavBytes(const Buffer& samples, int rate) {
  const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
  ByteWriter w;
  w.Raw("RIFF");
  w.U32(36 + data_size);
  w.Raw("WAVE");
  w.Raw("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(1);  // mono
  w.U32(static_cast<uint32_t>(rate));
  w.U32(static_cast<uint32_t>(rate) * 2);  // bytes per second
  w.U16(2);                                // block align
  w.U16(16);                               // bits per sample
  w.Raw("data");
  w.U32(data_size);
  for (float s : samples) {
    float c = std::clamp(s, -1.0f, 1.0f);
    w.I16(static_cast<int16_t>(std::lround(c * 32767.0f)));
  }
  return std::move(w.bytes);
}

}  // namespace kvdata::audio
