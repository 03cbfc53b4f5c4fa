/*
 * Synthesizes each sound effect from scratch. Each generator sums layers of filtered seeded noise
 * and sine oscillators, shaped by exponential decays and linear attacks evaluated at each sample's
 * time, and often passes the sum through tanh soft clipping. Finish then removes DC, normalises to
 * -1 dBFS and fades the ends. Fixed seeds, one per layer, make every effect identical on each run.
 * MakeEffect dispatches on the names that EffectNames lists, and the two lists must agree.
 */
#include "tools/kvdata/audio_effects.h"

#include <algorithm>
#include <cmath>

namespace kvdata::audio {

namespace {

constexpr double kRate = kSoundRate;

// Truncates, so 1.2 s gives 26460 samples at 22050 Hz.
int Samples(double seconds) { return static_cast<int>(seconds * kRate); }
double Time(int i) { return i / kRate; }
// After one tau the level is about 0.368, after three about 0.05.
float Decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }
// 0 before start, rising linearly to 1 over attack seconds.
float Attack(double t, double start, double attack) {
  // When attack is 0, any t at or after start returns 1 through the first branch, so there is no
  // division by zero.
  if (t < start) return 0;
  return t - start >= attack ? 1.0f : static_cast<float>((t - start) / attack);
}

// Sine oscillator whose frequency may change every sample.
class Osc {
 public:
  // Accumulating phase, instead of computing sin(2 pi f t), keeps the wave continuous while freq
  // sweeps. One subtraction per sample is enough to wrap as long as freq stays below the sample
  // rate.
  float Sine(double freq) {
    phase_ += 2 * kPi * freq / kRate;
    if (phase_ > 2 * kPi) phase_ -= 2 * kPi;
    return static_cast<float>(std::sin(phase_));
  }

 private:
  double phase_ = 0;
};

// Slowly wandering value in -1..1 (noise smoothed by a one-pole filter), for rumble and flicker.
class Wander {
 public:
  // One-pole smoothing with k = 1 - exp(-2 pi f / rate); at 18 Hz k is about 0.0051. The noise is
  // scaled by 3 before smoothing and the result is clamped to -1..1.
  Wander(uint32_t seed, double freq) : noise_(seed), k_(1 - std::exp(-2 * kPi * freq / kRate)) {}
  float Next() {
    value_ += k_ * (noise_.Next() * 3.0 - value_);
    return static_cast<float>(std::clamp(value_, -1.0, 1.0));
  }

 private:
  Noise noise_;
  double k_;
  double value_ = 0;
};

// DC removal comes first so the normaliser measures the centred signal. The fade comes last so
// both ends reach exactly zero after scaling. The fade-in is fixed at 8 samples.
void Finish(Buffer& b, double fade_out_seconds) {
  RemoveDc(b, kSoundRate);
  Normalise(b, -1.0);
  Fade(b, 8, Samples(fade_out_seconds));
}

// A big explosion: a crack, a deep falling boom, a burst of debris noise and a long rumble.
Buffer Explosion() {
  // The boom sine falls from 124 Hz toward 34 Hz (tau 0.1 s). The debris noise's low pass closes
  // from 2750 Hz toward 150 Hz. The rumble passes through two identical 140 Hz low passes in
  // series for a steeper roll-off, and its level is modulated by a slow Wander.
  const int n = Samples(1.2);
  Buffer b(n);
  Noise crack_noise(101), body_noise(102), rumble_noise(103);
  Biquad crack_hp = Biquad::HighPass(kRate, 1500, 0.7);
  Biquad body_lp = Biquad::LowPass(kRate, 2500, 0.8);
  Biquad rumble_lp1 = Biquad::LowPass(kRate, 140, 0.7);
  Biquad rumble_lp2 = Biquad::LowPass(kRate, 140, 0.7);
  Wander texture(104, 18);
  Osc boom;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float crack = crack_hp.Process(crack_noise.Next()) * Decay(t, 0.012) * 0.8f;
    float boom_s = boom.Sine(34 + 90 * std::exp(-t / 0.10)) * Decay(t, 0.40) * Attack(t, 0, 0.004);
    // Retuning every 32 samples (about 1.45 ms) is used instead of every sample. The filter
    // history carries across each change.
    if (i % 32 == 0) body_lp.SetLowPass(kRate, 150 + 2600 * std::exp(-t / 0.14), 0.9);
    float body = body_lp.Process(body_noise.Next()) * Decay(t, 0.28) * 1.1f;
    float rumble = rumble_lp2.Process(rumble_lp1.Process(rumble_noise.Next())) * 3.0f;
    rumble *= Attack(t, 0.01, 0.06) * Decay(t, 0.45) * (0.75f + 0.25f * texture.Next());
    b[i] = SoftClip(1.4f * (crack + boom_s * 1.0f + body + rumble));
  }
  Finish(b, 0.15);
  return b;
}

// A short flame-thrower burst: band-passed roaring noise that flickers, with a few crackles.
Buffer Flame() {
  // 0.3 s is 6615 samples. The envelope rises over 30 ms, holds until 0.17 s, then decays with tau
  // 0.05 s. The roar's band centre rises linearly from 600 Hz to 1500 Hz over the length.
  const int n = Samples(0.3);
  Buffer b(n);
  Noise roar_noise(201), hiss_noise(202), crackle_noise(203);
  Biquad roar_bp = Biquad::BandPass(kRate, 700, 0.8);
  Biquad hiss_hp = Biquad::HighPass(kRate, 3500, 0.7);
  Biquad low_lp = Biquad::LowPass(kRate, 250, 0.7);
  Wander flicker(204, 35);
  float crackle = 0;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    if (i % 32 == 0) roar_bp.SetBandPass(kRate, 600 + 900 * t / 0.3, 0.7);
    float env = Attack(t, 0, 0.03) * (t < 0.17 ? 1.0f : Decay(t - 0.17, 0.05));
    float white = roar_noise.Next();
    float roar = roar_bp.Process(white) * 1.6f + low_lp.Process(white) * 1.2f;
    float hiss = hiss_hp.Process(hiss_noise.Next()) * 0.25f;
    // With probability 0.0025 per sample (about 16 times in 6615 samples), the crackle jumps to
    // +0.9 or -0.9. It then shrinks by 0.93 per sample, which is about 1% of its level after 60
    // samples. Both draws come from the same noise stream.
    if (crackle_noise.Uniform01() < 0.0025f) crackle = crackle_noise.Next() > 0 ? 0.9f : -0.9f;
    crackle *= 0.93f;
    b[i] = env * ((roar + hiss) * (0.7f + 0.3f * flicker.Next()) + crackle);
  }
  Finish(b, 0.03);
  return b;
}

// A grenade launch: a hollow tube "thunk" with a falling pop and a little air behind it.
Buffer GrenadeThunk() {
  const int n = Samples(0.3);
  Buffer b(n);
  Noise click_noise(301), tube_noise(302), air_noise(303);
  // A Q of 5 gives the narrow 380 Hz resonance heard as the tube. The pop sine falls from 285 Hz
  // toward 65 Hz within a few tens of milliseconds.
  Biquad tube_bp = Biquad::BandPass(kRate, 380, 5);
  Biquad air_bp = Biquad::BandPass(kRate, 1300, 1.0);
  Biquad click_lp = Biquad::LowPass(kRate, 3000, 0.7);
  Osc pop;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float pop_s = pop.Sine(65 + 220 * std::exp(-t / 0.018)) * Decay(t, 0.065);
    float tube = tube_bp.Process(tube_noise.Next()) * Decay(t, 0.045) * 2.2f;
    float click = click_lp.Process(click_noise.Next()) * Decay(t, 0.003) * 0.7f;
    // The air layer starts at 20 ms and reaches full level at 60 ms, after the click and pop have
    // mostly died.
    float air = air_bp.Process(air_noise.Next()) * Attack(t, 0.02, 0.04) * Decay(t, 0.08) * 0.5f;
    b[i] = SoftClip(1.3f * (pop_s + tube + click + air));
  }
  Finish(b, 0.05);
  return b;
}

// One minigun round: a sharp crack over a short body and a low pop.
Buffer MinigunShot() {
  // 0.12 s is 2646 samples. The sum is driven into tanh with a gain of 2, so the loud start is
  // flattened.
  const int n = Samples(0.12);
  Buffer b(n);
  Noise crack_noise(401), body_noise(402);
  Biquad crack_hp = Biquad::HighPass(kRate, 900, 0.7);
  Biquad body_lp = Biquad::LowPass(kRate, 1600, 0.7);
  Osc pop;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float crack = crack_hp.Process(crack_noise.Next()) * Decay(t, 0.007);
    float body = body_lp.Process(body_noise.Next()) * Decay(t, 0.022) * 1.2f;
    float pop_s = pop.Sine(90 + 110 * std::exp(-t / 0.01)) * Decay(t, 0.028) * 0.8f;
    b[i] = SoftClip(2.0f * (crack + body + pop_s));
  }
  Finish(b, 0.015);
  return b;
}

// Bullet ricochet: a click, then a whistling tone that falls in pitch ("pyeww").
Buffer RicochetWhine() {
  const int n = Samples(0.45);
  Buffer b(n);
  Noise click_noise(501), whistle_noise(502);
  Biquad click_bp = Biquad::BandPass(kRate, 3000, 1.0);
  Biquad whistle_bp = Biquad::BandPass(kRate, 2500, 12);
  Osc tone, overtone;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    // The frequency starts at 3250 Hz and falls toward 950 Hz with tau 0.16 s, with a 40 Hz wobble
    // at 23 Hz. The noise band pass tracks it, retuned every 16 samples.
    double freq = 950 + 2300 * std::exp(-t / 0.16) + 40 * std::sin(2 * kPi * 23 * t);
    if (i % 16 == 0) whistle_bp.SetBandPass(kRate, freq, 12);
    float click = click_bp.Process(click_noise.Next()) * Decay(t, 0.004) * 1.5f;
    float env = Attack(t, 0.008, 0.015) * Decay(t, 0.14);
    float whine = (tone.Sine(freq) + 0.25f * overtone.Sine(freq * 2.01)) * 0.6f;
    float whistle = whistle_bp.Process(whistle_noise.Next()) * 3.0f;
    // No soft clipping here; Finish brings the peak to -1 dBFS.
    b[i] = click + env * (whine + whistle);
  }
  Finish(b, 0.06);
  return b;
}

// A bullet striking metal: a bright click and a ringing of inharmonic partials.
Buffer MetalPing() {
  const int n = Samples(0.4);
  Buffer b(n);
  Noise click_noise(601);
  Biquad click_hp = Biquad::HighPass(kRate, 2000, 0.7);
  // Five partials, each with its own frequency, decay and level. All pitches sink by 2% per
  // second, so by the end at 0.4 s they sit 0.8% lower.
  const double freqs[] = {1870, 2967, 4120, 5350, 1240};
  const double taus[] = {0.14, 0.09, 0.06, 0.04, 0.05};
  const float amps[] = {1.0f, 0.7f, 0.45f, 0.3f, 0.5f};
  Osc partials[5];
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float ring = 0;
    for (int p = 0; p < 5; ++p) {
      ring += partials[p].Sine(freqs[p] * (1 - 0.02 * t)) * Decay(t, taus[p]) * amps[p];
    }
    float click = click_hp.Process(click_noise.Next()) * Decay(t, 0.002) * 1.5f;
    // The ring fades in over 1 ms so its sines don't start with a step.
    b[i] = click + ring * 0.5f * Attack(t, 0, 0.001);
  }
  Finish(b, 0.08);
  return b;
}

// A bullet hitting ground: a dull thud, a spray of grit and a short rising-then-falling zip.
Buffer DirtHit() {
  const int n = Samples(0.28);
  Buffer b(n);
  Noise thud_noise(701), grit_noise(702);
  Biquad thud_lp = Biquad::LowPass(kRate, 550, 0.9);
  Biquad grit_bp = Biquad::BandPass(kRate, 2600, 0.8);
  Osc zip;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float thud = thud_lp.Process(thud_noise.Next()) * Decay(t, 0.03) * 3.0f;
    float grit = grit_bp.Process(grit_noise.Next()) * Attack(t, 0.004, 0.01) * Decay(t, 0.06) * 1.2f;
    // The zip rises linearly from 3000 Hz to 4200 Hz over the first 30 ms. The second branch then
    // starts at 4200 + 1200 = 5400 Hz and falls toward 1200 Hz with tau 0.09 s.
    double zf = t < 0.03 ? 3000 + 40000 * t : 4200 * std::exp(-(t - 0.03) / 0.09) + 1200;
    float zip_s = zip.Sine(zf) * Attack(t, 0.01, 0.01) * Decay(t, 0.05) * 0.35f;
    b[i] = SoftClip(thud + grit + zip_s);
  }
  Finish(b, 0.05);
  return b;
}

// A rocket launch: an ignition pop, then a roaring whoosh that falls away as the rocket leaves.
Buffer RocketLaunch() {
  // The thump sine drops from 85 Hz to 67 Hz over the 0.6 s. The roar's band centre falls from
  // 2350 Hz toward 650 Hz. The roar envelope holds until 0.3 s and then decays with tau 0.09 s.
  const int n = Samples(0.6);
  Buffer b(n);
  Noise pop_noise(801), roar_noise(802), rumble_noise(803);
  Biquad pop_lp = Biquad::LowPass(kRate, 900, 0.7);
  Biquad roar_bp = Biquad::BandPass(kRate, 2000, 1.2);
  Biquad rumble_lp = Biquad::LowPass(kRate, 220, 0.7);
  Wander flicker(804, 45);
  Osc thump;
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    float pop = pop_lp.Process(pop_noise.Next()) * Decay(t, 0.02) * 1.5f;
    float thump_s = thump.Sine(85 - 30 * t) * Decay(t, 0.06) * 0.8f;
    if (i % 32 == 0) roar_bp.SetBandPass(kRate, 650 + 1700 * std::exp(-t / 0.25), 1.1);
    float env = Attack(t, 0.005, 0.05) * (t < 0.3 ? 1.0f : Decay(t - 0.3, 0.09));
    float roar = roar_bp.Process(roar_noise.Next()) * 2.0f * (0.8f + 0.2f * flicker.Next());
    float rumble = rumble_lp.Process(rumble_noise.Next()) * 1.5f * Decay(t, 0.2);
    b[i] = SoftClip(1.2f * (pop + thump_s + env * roar + rumble * Attack(t, 0, 0.02)));
  }
  Finish(b, 0.08);
  return b;
}

}  // namespace

const std::vector<std::string>& EffectNames() {
  // Built once on first call; the order is the wave-list order given in the header.
  static const std::vector<std::string> names = {"ex", "flame", "g", "m", "m1", "m2", "m3", "rock"};
  return names;
}

// The names are compared exactly; any other string gives an empty buffer.
Buffer MakeEffect(const std::string& name) {
  if (name == "ex") return Explosion();
  if (name == "flame") return Flame();
  if (name == "g") return GrenadeThunk();
  if (name == "m") return MinigunShot();
  if (name == "m1") return RicochetWhine();
  if (name == "m2") return MetalPing();
  if (name == "m3") return DirtHit();
  if (name == "rock") return RocketLaunch();
  return {};
}

}  // namespace kvdata::audio
