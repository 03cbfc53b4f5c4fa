/*
 * Builds the XM instrument for each Voice. Drums are one-shot samples rendered at 44100 Hz, except
 * the crash at 22050 Hz. Melodic voices are rendered at 22050 Hz from band-limited wavetables,
 * through a low pass that can sweep. Most melodic voices are looped, but the bell and pluck are
 * one-shots. LoopedTone and OneShot finish each buffer by normalising to -0.5 dBFS, fading and
 * converting to 16-bit. Both then call xm::Tune with the pitch the sample holds, so notes can be
 * transposed from it. Each instrument pairs its sample with a volume envelope, mostly built by
 * Adsr.
 */
#include "tools/kvdata/audio_instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/kvdata/audio_dsp.h"

namespace kvdata::audio {

namespace {

constexpr double kDrumRate = 44100;
constexpr double kToneRate = 22050;
constexpr double kMiddleC = 261.6255653;

enum class Wave { kSine, kSaw, kSquare, kPulse };

// One cycle of a band-limited waveform (harmonics added up to a limit), read with
// linear interpolation at any phase.
class Table {
 public:
  // Sums sine harmonics 1..harmonics: all at 1/h for the saw, odd ones for the square, and only
  // the first for the sine. The pulse is two saws a 0.3 cycle apart subtracted, giving a 30% duty.
  // The table is then scaled to a peak of exactly 1, so harmonics must be at least 1.
  Table(Wave wave, int harmonics) : data_(kSize) {
    for (int i = 0; i < kSize; ++i) {
      double ph = 2 * kPi * i / kSize;
      double v = 0;
      for (int h = 1; h <= harmonics; ++h) {
        switch (wave) {
          case Wave::kSine:
            v = h == 1 ? std::sin(ph) : v;
            break;
          case Wave::kSaw:
            v += std::sin(h * ph) / h;
            break;
          case Wave::kSquare:
            if (h % 2) v += std::sin(h * ph) / h;
            break;
          case Wave::kPulse:  // 30% duty: difference of two shifted saws
            v += (std::sin(h * ph) - std::sin(h * (ph + 2 * kPi * 0.3))) / h;
            break;
        }
      }
      data_[static_cast<size_t>(i)] = v;
    }
    double peak = 0;
    for (double v : data_) peak = std::max(peak, std::fabs(v));
    for (double& v : data_) v /= peak;
  }
  // phase in cycles (any value; only the fraction counts)
  double At(double phase) const {
    // Wraps phase to [0, 1), then interpolates between neighbouring entries. The last entry blends
    // into the first, so phase 2.25 reads entry 1024 exactly and phase 0.99999 mixes entries 4095
    // and 0.
    double pos = (phase - std::floor(phase)) * kSize;
    int i = static_cast<int>(pos);
    double frac = pos - i;
    return data_[static_cast<size_t>(i % kSize)] * (1 - frac) + data_[static_cast<size_t>((i + 1) % kSize)] * frac;
  }

 private:
  static constexpr int kSize = 4096;
  std::vector<double> data_;
};

// Clamps to -1..1 before scaling so a value above 1 cannot wrap around in the int16 cast.
std::vector<int16_t> ToPcm(const Buffer& b) {
  std::vector<int16_t> out(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    out[i] = static_cast<int16_t>(std::lround(std::clamp(b[i], -1.0f, 1.0f) * 32767.0f));
  }
  return out;
}

// A looped tone. The oscillators complete whole cycles within `loop` samples, so after the
// filter has settled the signal repeats exactly and the loop has no seam. `attack` samples
// of filter movement come first. gen(i) gives the raw signal, cutoff(t) the filter.
xm::Sample LoopedTone(size_t attack, size_t loop, double content_hz, double q,
                      const std::function<double(size_t)>& gen, const std::function<double(double)>& cutoff,
                      float drive = 1.0f) {
  // A settle time of 0.06 s is 1323 samples. The filter's time stops advancing at attack, so its
  // cutoff is constant through settle and loop. That is what lets the looped part repeat sample
  // for sample.
  const size_t settle = static_cast<size_t>(kToneRate * 0.06);
  const size_t total = attack + settle + loop;
  Buffer b(total);
  Biquad lp = Biquad::LowPass(kToneRate, cutoff(0), q);
  for (size_t i = 0; i < total; ++i) {
    if (i % 16 == 0) lp.SetLowPass(kToneRate, cutoff(std::min(i, attack) / kToneRate), q);
    float x = static_cast<float>(gen(i));
    if (drive != 1.0f) x = SoftClip(x * drive);
    b[i] = lp.Process(x);
  }
  Normalise(b, -0.5);
  // Only a 16-sample fade-in: fading the end would break the seamless loop.
  Fade(b, 16, 0);
  xm::Sample s;
  s.data = ToPcm(b);
  // The loop starts right after the attack and settle, where the filter output is already
  // periodic.
  s.loop_start = attack + settle;
  s.loop_length = loop;
  xm::Tune(s, kToneRate, content_hz);
  return s;
}

// A one-shot sound of the given length; gen(t) gives its value at t seconds.
xm::Sample OneShot(double rate, double seconds, double content_hz, const std::function<float(double)>& gen) {
  // At 44100 Hz, 0.42 s gives 18522 samples. gen is called in increasing time order, which the
  // stateful generators below rely on.
  Buffer b(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < b.size(); ++i) b[i] = gen(static_cast<double>(i) / rate);
  RemoveDc(b, static_cast<int>(rate));
  Normalise(b, -0.5);
  Fade(b, 4, static_cast<int>(rate * 0.02));
  xm::Sample s;
  s.data = ToPcm(b);
  xm::Tune(s, rate, content_hz);
  return s;
}

float Exp(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }

// The six square waves of a classic drum machine's metal sound, high-passed.
class Metal {
 public:
  // Two identical 6500 Hz high passes in series leave only the top of the square-wave cluster.
  explicit Metal(double rate) : hp1_(Biquad::HighPass(rate, 6500, 0.7)), hp2_(Biquad::HighPass(rate, 6500, 0.7)) {}
  float Next(double t) {
    static const double freqs[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double v = 0;
    // Six square waves at the listed frequencies times 1.7, read straight from time with no band
    // limiting, summed and divided by 6 to keep -1..1.
    for (double f : freqs) v += std::fmod(t * f * 1.7, 1.0) < 0.5 ? 1 : -1;
    return hp2_.Process(hp1_.Process(static_cast<float>(v / 6)));
  }

 private:
  Biquad hp1_, hp2_;
};

xm::Instrument Kick() {
  Noise click(11);
  // The phase is integrated as the frequency falls from 167 Hz toward 47 Hz. last_t holds the
  // previous call's time, so each step adds f * 1/44100.
  double phase = 0;
  double last_t = 0;
  xm::Instrument ins{"kick", {}, {}, 0};
  ins.sample = OneShot(kDrumRate, 0.42, kMiddleC, [&](double t) {
    double f = 47 + 120 * std::exp(-t / 0.03);
    phase += f * (t - last_t);
    last_t = t;
    float body = static_cast<float>(std::sin(2 * kPi * phase)) * Exp(t, 0.22);
    float c = click.Next() * Exp(t, 0.0015) * 0.35f;
    return SoftClip(1.6f * (body + c));
  });
  ins.sample.volume = 64;
  return ins;
}

xm::Instrument Snare() {
  Noise noise(12);
  Biquad bp = Biquad::BandPass(kDrumRate, 3200, 0.6);
  Biquad hp = Biquad::HighPass(kDrumRate, 1200, 0.7);
  xm::Instrument ins{"snare", {}, {}, 0};
  // Body: 185 Hz and 290 Hz sines decaying with tau 50 and 35 ms. The noise rattle is the same
  // noise through a 3200 Hz band pass and a 1200 Hz high pass, mixed.
  ins.sample = OneShot(kDrumRate, 0.32, kMiddleC, [&](double t) {
    float tone = static_cast<float>(std::sin(2 * kPi * 185 * t) * 0.55 * std::exp(-t / 0.05) +
                                    std::sin(2 * kPi * 290 * t) * 0.3 * std::exp(-t / 0.035));
    float n = noise.Next();
    float rattle = (bp.Process(n) * 1.3f + hp.Process(n) * 0.5f) * Exp(t, 0.09);
    return SoftClip(1.3f * (tone + rattle));
  });
  ins.sample.volume = 60;
  return ins;
}

xm::Instrument Hat(bool open) {
  // The open hat differs in seed, length (0.5 s against 0.09 s) and decay (tau 0.16 s against
  // 0.022 s).
  Noise noise(open ? 14 : 13);
  Metal metal(kDrumRate);
  Biquad hp = Biquad::HighPass(kDrumRate, 8000, 0.7);
  const double tau = open ? 0.16 : 0.022;
  xm::Instrument ins{open ? "hat open" : "hat closed", {}, {}, 0};
  ins.sample = OneShot(kDrumRate, open ? 0.5 : 0.09, kMiddleC, [&](double t) {
    return (metal.Next(t) * 0.8f + hp.Process(noise.Next()) * 0.6f) * Exp(t, tau);
  });
  ins.sample.volume = 52;
  return ins;
}

xm::Instrument Crash() {
  Noise noise(15);
  Metal metal(kToneRate);
  Biquad hp = Biquad::HighPass(kToneRate, 3500, 0.7);
  Biquad bp = Biquad::BandPass(kToneRate, 5500, 0.5);
  xm::Instrument ins{"crash", {}, {}, 0};
  // Rendered at the tone rate for 1.6 s, 35280 samples, with a linear 4 ms attack.
  ins.sample = OneShot(kToneRate, 1.6, kMiddleC, [&](double t) {
    float n = noise.Next();
    return (hp.Process(n) * 0.7f + bp.Process(n) * 0.8f + metal.Next(t) * 0.5f) * Exp(t, 0.45) *
           (t < 0.004 ? static_cast<float>(t / 0.004) : 1.0f);
  });
  ins.sample.volume = 44;
  return ins;
}

// Envelope points are (tick, level) with levels 0..64. Attack 0 gives two points starting at full
// level; otherwise three points rise from 0. The trailing number is the index of the final
// (decay_end, sustain) point.
xm::Envelope Adsr(uint16_t attack, uint16_t decay_end, uint16_t sustain) {
  if (attack == 0) return {{{0, 64}, {decay_end, sustain}}, 1};
  return {{{0, 0}, {attack, 64}, {decay_end, sustain}}, 2};
}

xm::Instrument BassPluck() {
  // 22050 / 336 = 65.625 Hz. The loop is four periods, 1344 samples. The 0.35 s attack (7717
  // samples) lets the cutoff fall from 2660 Hz toward 260 Hz before the loop.
  const size_t period = 336;  // 65.6 Hz at the tone rate: a bass note around C-2
  // Static, so the tables are built once and shared by later calls.
  static const Table saw(Wave::kSaw, 160), square(Wave::kSquare, 160);
  xm::Instrument ins{"bass", {}, Adsr(0, 30, 44), 1400};
  const double f0 = kToneRate / period;
  ins.sample = LoopedTone(
      static_cast<size_t>(kToneRate * 0.35), period * 4, f0, 1.6,
      [&](size_t i) {
        double ph = static_cast<double>(i) / period;
        return 0.7 * saw.At(ph) + 0.45 * square.At(ph);
      },
      [](double t) { return 260 + 2400 * std::exp(-t / 0.07); }, 1.3f);
  ins.sample.volume = 60;
  return ins;
}

xm::Instrument BassSub() {
  // One period per loop with no attack and a fixed 900 Hz cutoff, so the loop begins after the
  // settle samples only.
  const size_t period = 336;
  static const Table sine(Wave::kSine, 1), saw(Wave::kSaw, 12);
  xm::Instrument ins{"sub bass", {}, Adsr(3, 20, 56), 500};
  ins.sample = LoopedTone(
      0, period, kToneRate / period, 0.7,
      [&](size_t i) {
        double ph = static_cast<double>(i) / period;
        return sine.At(ph) + 0.15 * saw.At(ph);
      },
      [](double) { return 900.0; });
  ins.sample.volume = 60;
  return ins;
}

// Two oscillators of the same shape, the second completing one cycle more per loop:
// a slow beating that makes the tone wide.
xm::Sample Detuned(const Table& a, const Table& b, double mix_b, size_t period, size_t cycles, size_t attack,
                   double q, const std::function<double(double)>& cutoff, float drive = 1.0f) {
  const size_t loop = period * cycles;
  // Heard pitch: between the two oscillators, weighted by their levels.
  const double heard_hz = kToneRate / period * (1 + mix_b / (1 + mix_b) / static_cast<double>(cycles));
  return LoopedTone(
      attack, loop, heard_hz, q,
      [&, loop](size_t i) {
        double ph1 = static_cast<double>(i) / period;
        // The second oscillator completes cycles + 1 whole cycles per loop, so both oscillators
        // return to phase 0 at the loop end.
        double ph2 = static_cast<double>(i) * (cycles + 1) / loop;
        return a.At(ph1) + mix_b * b.At(ph2);
      },
      cutoff, drive);
}

xm::Instrument LeadSaw() {
  static const Table saw(Wave::kSaw, 40);
  xm::Instrument ins{"lead saw", {}, Adsr(2, 14, 50), 900, 40, 3, 14};
  ins.sample = Detuned(saw, saw, 0.8, 84, 128, static_cast<size_t>(kToneRate * 0.15), 1.1,
                       [](double t) { return 2600 + 4000 * std::exp(-t / 0.05); });
  ins.sample.volume = 64;
  return ins;
}

xm::Instrument LeadSquare() {
  static const Table pulse(Wave::kPulse, 40), square(Wave::kSquare, 40);
  xm::Instrument ins{"lead square", {}, Adsr(1, 12, 48), 1000, 30, 4, 16};
  ins.sample = Detuned(pulse, square, 0.5, 84, 128, static_cast<size_t>(kToneRate * 0.1), 0.9,
                       [](double t) { return 3000 + 3000 * std::exp(-t / 0.04); });
  ins.sample.volume = 64;
  return ins;
}

xm::Instrument Bell() {
  const double f0 = 523.2511306;  // C-5: played an octave below, the bell keeps its sparkle
  xm::Instrument ins{"bell", {}, {{{0, 64}, {1, 64}}, 1}, 350};
  ins.sample = OneShot(kToneRate, 2.2, f0, [&](double t) {
    // FM with the modulator at 3.5 times the carrier gives inharmonic partials. The modulation
    // index falls from 2.2 with tau 0.35 s, so the tone turns purer as it rings. The 3 ms ramp
    // avoids a click at the start.
    double index = 2.2 * std::exp(-t / 0.35);
    double mod = std::sin(2 * kPi * f0 * 3.5 * t);
    double carrier = std::sin(2 * kPi * f0 * t + index * mod);
    double body = std::sin(2 * kPi * f0 * t) * 0.6 * std::exp(-t / 1.2);
    return static_cast<float>((carrier * std::exp(-t / 0.8) + body) * std::min(1.0, t / 0.003));
  });
  ins.sample.volume = 64;
  return ins;
}

xm::Instrument Pad() {
  static const Table saw(Wave::kSaw, 40);
  xm::Instrument ins{"pad", {}, Adsr(30, 70, 52), 180};
  ins.sample = Detuned(saw, saw, 0.9, 84, 128, 0, 0.7, [](double) { return 1400.0; });
  ins.sample.volume = 48;
  return ins;
}

xm::Instrument Pluck() {
  static const Table saw(Wave::kSaw, 40), square(Wave::kSquare, 40);
  const double f0 = kToneRate / 84;
  // The filter and counter i are captured by reference. The cutoff is retuned every 16 samples
  // from 5500 Hz toward 500 Hz. The square is detuned by 0.3% against the saw, with f0 = 262.5 Hz.
  Biquad lp = Biquad::LowPass(kToneRate, 4000, 1.4);
  size_t i = 0;
  xm::Instrument ins{"pluck", {}, {{{0, 64}, {1, 64}}, 1}, 1600};
  ins.sample = OneShot(kToneRate, 0.7, f0, [&](double t) {
    if (i++ % 16 == 0) lp.SetLowPass(kToneRate, 500 + 5000 * std::exp(-t / 0.06), 1.4);
    double ph = t * f0;
    return lp.Process(static_cast<float>(0.7 * saw.At(ph) + 0.4 * square.At(ph * 1.003))) * Exp(t, 0.2);
  });
  ins.sample.volume = 52;
  return ins;
}

xm::Instrument Power() {
  static const Table saw(Wave::kSaw, 60);
  // 22050 / 168 = 131.25 Hz. Over 128 periods the fifth makes 192 cycles, the octave below 64 and
  // the detuned saw 129. All are whole numbers, so the loop repeats without a seam. The 3.5 drive
  // saturates the sum through tanh.
  const size_t period = 168;  // root 131 Hz; the fifth makes three cycles in two periods
  const size_t cycles = 128;
  const size_t loop = period * cycles;
  xm::Instrument ins{"power chord", {}, Adsr(0, 6, 50), 2600};
  ins.sample = LoopedTone(
      static_cast<size_t>(kToneRate * 0.08), loop, kToneRate / period, 0.8,
      [&](size_t i) {
        double root = static_cast<double>(i) / period;
        double detuned = static_cast<double>(i) * (cycles + 1) / loop;
        return saw.At(root) + 0.7 * saw.At(root * 1.5) + 0.6 * saw.At(detuned) + 0.4 * saw.At(root * 0.5);
      },
      [](double t) { return 2200 + 2000 * std::exp(-t / 0.02); }, 3.5f);
  ins.sample.volume = 52;
  return ins;
}

}  // namespace

xm::Instrument MakeInstrument(Voice voice) {
  switch (voice) {
    case Voice::kKick: return Kick();
    case Voice::kSnare: return Snare();
    case Voice::kHatClosed: return Hat(false);
    case Voice::kHatOpen: return Hat(true);
    case Voice::kCrash: return Crash();
    case Voice::kBassPluck: return BassPluck();
    case Voice::kBassSub: return BassSub();
    case Voice::kLeadSaw: return LeadSaw();
    case Voice::kLeadSquare: return LeadSquare();
    case Voice::kBell: return Bell();
    case Voice::kPad: return Pad();
    case Voice::kPluck: return Pluck();
    case Voice::kPower: return Power();
  }
  // Reached only for a value outside the listed Voice enumerators.
  return Kick();
}

}  // namespace kvdata::audio
