#include "tools/kvdata/audio_speech.h"

#include <espeak-ng/speak_lib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kvdata::audio {

namespace {

struct Capture {
  std::vector<short> samples;
};

int OnSynth(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr && count > 0 && events != nullptr) {
    auto* capture = static_cast<Capture*>(events->user_data);
    capture->samples.insert(capture->samples.end(), wav, wav + count);
  }
  return 0;  // go on
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Runs in the child process: starts the engine, speaks, sends rate, count and samples.
[[noreturn]] void SpeakInChild(const std::string& text, int fd) {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0 || espeak_SetVoiceByName("en") != EE_OK) _exit(2);
  espeak_SetParameter(espeakRATE, 140, 0);
  espeak_SetParameter(espeakVOLUME, 100, 0);
  espeak_SetParameter(espeakPITCH, 28, 0);
  espeak_SetParameter(espeakRANGE, 40, 0);
  espeak_SetParameter(espeakPUNCTUATION, espeakPUNCT_NONE, 0);
  espeak_SetParameter(espeakCAPITALS, 0, 0);
  espeak_SetParameter(espeakWORDGAP, 0, 0);
  espeak_SetSynthCallback(OnSynth);
  Capture capture;
  if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &capture) != EE_OK ||
      espeak_Synchronize() != EE_OK) {
    _exit(3);
  }
  uint32_t header[2] = {static_cast<uint32_t>(rate), static_cast<uint32_t>(capture.samples.size())};
  bool ok = WriteAll(fd, header, sizeof header) &&
            WriteAll(fd, capture.samples.data(), capture.samples.size() * sizeof(short));
  _exit(ok ? 0 : 4);
}

// The engine keeps state from one utterance to the next (its pitch flutter and wave
// phase run on), so the same word spoken twice in one process differs slightly. Each word
// is therefore spoken by a fresh child process, which makes the result depend on the text
// alone; the children of a batch run side by side.
struct Child {
  pid_t pid;
  int fd;
};

Child StartChild(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("speech: pipe failed");
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("speech: fork failed");
  }
  if (pid == 0) {
    close(fds[0]);
    SpeakInChild(text, fds[1]);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads the child's result and reaps it. Returns false when the child failed.
bool CollectChild(const Child& child, std::vector<short>& samples, int& rate) {
  std::vector<char> data;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(child.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  close(child.fd);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  uint32_t header[2] = {0, 0};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || data.size() < sizeof header) return false;
  std::memcpy(header, data.data(), sizeof header);
  if (data.size() != sizeof header + header[1] * sizeof(short) || header[0] == 0) return false;
  rate = static_cast<int>(header[0]);
  samples.resize(header[1]);
  std::memcpy(samples.data(), data.data() + sizeof header, samples.size() * sizeof(short));
  return true;
}

// Plays the recording back slower by factor (< 1): lower pitch and formants, a bigger voice.
Buffer Stretch(const Buffer& in, double factor) {
  if (in.size() < 2) return in;
  size_t n = static_cast<size_t>((in.size() - 1) / factor);
  Buffer out(n);
  for (size_t i = 0; i < n; ++i) {
    double pos = i * factor;
    size_t k = static_cast<size_t>(pos);
    double frac = pos - k;
    float next = k + 1 < in.size() ? in[k + 1] : in[k];
    out[i] = static_cast<float>(in[k] * (1 - frac) + next * frac);
  }
  return out;
}

// Cuts the silence the synthesizer leaves before and after the words, keeping a small margin.
Buffer TrimSilence(const Buffer& in, int rate) {
  const float threshold = 0.004f;
  size_t first = 0, last = in.size();
  while (first < in.size() && std::fabs(in[first]) < threshold) ++first;
  while (last > first && std::fabs(in[last - 1]) < threshold) --last;
  size_t margin = static_cast<size_t>(rate / 100);
  first = first > margin ? first - margin : 0;
  last = std::min(in.size(), last + margin);
  return Buffer(in.begin() + static_cast<std::ptrdiff_t>(first), in.begin() + static_cast<std::ptrdiff_t>(last));
}

// A hall-like echo: two delayed, darker copies of the voice.
Buffer AddEcho(const Buffer& in, int rate) {
  const int d1 = rate * 95 / 1000, d2 = rate * 210 / 1000;
  Buffer out(in.size() + static_cast<size_t>(rate * 3 / 10), 0.0f);
  Biquad dark = Biquad::LowPass(rate, 2500, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    float dry = i < in.size() ? in[i] : 0.0f;
    float e1 = i >= static_cast<size_t>(d1) && i - d1 < in.size() ? in[i - d1] : 0.0f;
    float e2 = i >= static_cast<size_t>(d2) && i - d2 < in.size() ? in[i - d2] : 0.0f;
    out[i] = dry + dark.Process(0.28f * e1 + 0.14f * e2);
  }
  return out;
}

// Evens out the loudness of the syllables so the words carry over the battle noise:
// above the threshold the level grows at a third of the rate.
void Compress(Buffer& buf, int rate) {
  Normalise(buf, 0.0);
  const float threshold = 0.2f, ratio = 3.0f;
  const float attack = 1.0f - std::exp(-1.0f / (0.005f * rate));
  const float release = 1.0f - std::exp(-1.0f / (0.08f * rate));
  float env = 0;
  for (float& s : buf) {
    float level = std::fabs(s);
    env += (level > env ? attack : release) * (level - env);
    if (env > threshold) s *= std::pow(env / threshold, 1.0f / ratio - 1.0f);
  }
  // The glottal pulses stay much higher than the sound around them; round them off.
  Normalise(buf, 0.0);
  for (float& s : buf) s = SoftClip(2.0f * s);
}

// Turns the engine's recording into the finished announcement.
Buffer Finish(const std::vector<short>& raw, int rate) {
  Buffer voice(raw.size());
  for (size_t i = 0; i < voice.size(); ++i) voice[i] = raw[i] / 32768.0f;
  voice = TrimSilence(voice, rate);
  // The engine speaks at its own rate; the stretch both deepens the voice and converts
  // the recording to the wave list's rate.
  voice = Stretch(voice, 0.92 * rate / kSoundRate);
  Biquad body = Biquad::LowShelf(kSoundRate, 220, 5.0);
  for (float& s : voice) s = body.Process(s);
  Compress(voice, kSoundRate);
  voice = AddEcho(voice, kSoundRate);
  RemoveDc(voice, kSoundRate);
  Normalise(voice, -1.0);
  Fade(voice, kSoundRate / 200, kSoundRate / 20);
  return voice;
}

}  // namespace

const std::vector<SpeechItem>& SpeechItems() {
  static const std::vector<SpeechItem> items = {
      {"battle", "Battle!"},
      {"kelvandor", "Kelvandor!"},
      {"flamethrower", "Flamethrower!"},
      {"grenades", "Grenades!"},
      {"health", "Health!"},
      {"carnage", "Carnage!"},
      {"eliminated", "Eliminated!"},
      {"mines", "Mines!"},
      {"rampage", "Rampage!"},
      {"rocket", "Rocket!"},
      {"rush", "Rush!"},
      {"u_got_em", "You got 'em!"},
  };
  return items;
}

std::vector<Buffer> SpeakAll(const std::vector<std::string>& texts) {
  std::vector<Child> children;
  std::string failure;
  for (const std::string& text : texts) {
    try {
      children.push_back(StartChild(text));
    } catch (const std::runtime_error& e) {
      failure = e.what();
      break;
    }
  }
  std::vector<Buffer> voices;
  for (size_t i = 0; i < children.size(); ++i) {
    std::vector<short> raw;
    int rate = 0;
    if (!CollectChild(children[i], raw, rate)) {
      if (failure.empty()) failure = "speech synthesis failed: " + texts[i];
      continue;
    }
    if (failure.empty()) voices.push_back(Finish(raw, rate));
  }
  if (!failure.empty()) throw std::runtime_error(failure);
  return voices;
}

Buffer Speak(const std::string& text) { return SpeakAll({text}).front(); }

}  // namespace kvdata::audio
