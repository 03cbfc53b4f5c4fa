#pragma once
// Small signal helpers shared by the sound effects, the speech post-processing
// and the instrument samples of the music. Everything works on float buffers in
// the range -1..1 and is fully deterministic.
#include <cstdint>
#include <string>
#include <vector>

namespace kvdata::audio {

// Rate of every wave item written by the generator.
inline constexpr int kSoundRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// Seeded white noise (xorshift32): the same seed gives the same samples on every run.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t NextBits();
  float Next();         // uniform in -1..1
  float Uniform01();    // uniform in 0..1

 private:
  uint32_t state_;
};

// Second-order filter (the usual audio-cookbook forms), direct form I.
class Biquad {
 public:
  static Biquad LowPass(double rate, double freq, double q);
  static Biquad HighPass(double rate, double freq, double q);
  static Biquad BandPass(double rate, double freq, double q);  // 0 dB peak gain
  static Biquad LowShelf(double rate, double freq, double gain_db);
  float Process(float x);
  // Re-tunes a low/high/band pass in place, keeping the filter's state, for sweeps.
  void SetLowPass(double rate, double freq, double q);
  void SetBandPass(double rate, double freq, double q);

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Scales so that the largest magnitude sits at peak_db dBFS (silence stays silent).
void Normalise(Buffer& buf, double peak_db = -1.0);
// Removes the mean and any slow drift below ~20 Hz.
void RemoveDc(Buffer& buf, int rate);
// Linear fade-in and fade-out over the given number of samples, against clicks.
void Fade(Buffer& buf, int fade_in, int fade_out);
// Root mean square of the whole buffer.
double Rms(const Buffer& buf);
// Soft saturation that keeps small signals linear.
float SoftClip(float x);

// 16-bit mono PCM RIFF/WAVE file of the samples (clamped to -1..1).
std::vector<uint8_t> WavBytes(const Buffer& samples, int rate);

// Little-endian byte writer used by the file formats.
class ByteWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void Text(const std::string& s, size_t width);  // zero-padded or cut to width
  void Raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void PatchU16(size_t at, uint16_t v);
  void PatchU32(size_t at, uint32_t v);
  std::vector<uint8_t> bytes;
};

}  // namespace kvdata::audio
