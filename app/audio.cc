// Speech, effects and music of the main form.
#include <exception>
#include <stdexcept>

#include "app/form.h"
#include "platform/sound.h"
#include "platform/text.h"

namespace kv {

void TForm1::PlaySpeech(const std::string& name) {
  if (!Controls.nospeechcheck.checked) sound_->PlayWave(name);
}

void TForm1::PlaySound(const std::string& name) {
  if (!Controls.nosoundcheck.checked) sound_->PlayWave(name);
}

// Index -1 picks a random song. Any other index outside the playlist raises out_of_range, which is
// caught below and only logged, like any loader error. A failed start therefore leaves MusicOn
// true and CurrentSong at its previous value.
void TForm1::PlayMusic(int32_t index) {
  DebugLog("ENTER -> PlayMusic");
  // No frame runs while the song loads.
  const bool clockWas = Clock_.ClockEnabled;
  Clock_.ClockEnabled = false;
  if (!Controls.nomusiccheck.checked) {
    try {
      Music.MusicOn = true;
      sound_->MusicSetMixer(4);
      sound_->MusicSetOutput(2);
      sound_->MusicInit(44100, 32, 0);
      // A random song never draws the playlist's last line.
      if (index == -1) index = Rnd.Next(static_cast<int32_t>(Res.Playlist.size()) - 1);
      if (index < 0 || static_cast<size_t>(index) >= Res.Playlist.size()) throw std::out_of_range("List index out of bounds");
      const std::string& line = Res.Playlist[static_cast<size_t>(index)];
      sound_->MusicLoadSong(Res.MusicDir + GetField(line, ',', 1));
      Music.CurrentSong = index;
      sound_->MusicPlaySong();
      SetStatusMessage("Playing - " + GetField(line, ',', 2));
    } catch (const std::exception&) {
      DebugLog("PlayMusic -> Exception");
    }
  }
  // Restored on both the success and the caught-error path, so a song load never leaves the clock
  // in a changed state.
  Clock_.ClockEnabled = clockWas;
}

void TForm1::StopMusic() {
  // Only open output is freed and closed, so a second call does nothing.
  if (!Music.MusicOn) return;
  sound_->MusicFreeSong();
  sound_->MusicClose();
  Music.MusicOn = false;
}

void TForm1::FormKeyPress(char key) {
  // While the chat line has focus, typed digits and '*' do not change weapons or songs.
  if (ChatEditFocused()) return;
  switch (key) {
    case '1': SetLocalWeapon(0); break;
    case '2': SetLocalWeapon(1); break;
    // Keys 3, 4 and 5 select weapons 4, 3 and 2, not in key order.
    case '3': SetLocalWeapon(4); break;
    case '4': SetLocalWeapon(3); break;
    case '5': SetLocalWeapon(2); break;
    case '*':
      StopMusic();
      // Steps to the next line and wraps. With 5 playlist lines, song 4 goes to 0. Unlike a random
      // pick, this path can reach the last line.
      ++Music.CurrentSong;
      if (Music.CurrentSong > static_cast<int32_t>(Res.Playlist.size()) - 1) Music.CurrentSong = 0;
      PlayMusic(Music.CurrentSong);
      break;
    default: break;
  }
}

}  // namespace kv
