// Our songs: a slow menu theme and four battle tracks, and the playlist naming them.
#include "tools/kvdata/audio.h"
#include "tools/kvdata/audio_compose.h"
#include "tools/kvdata/audio_music.h"

#include <stdexcept>

namespace kvdata {

namespace audio {

namespace {

// Pitch classes of the keys.
constexpr int kC = 0, kD = 2, kE = 4, kA = 9, kB = 11;

// Menu theme: D minor, 84 BPM. A bell melody over a slow pad and sub bass; a soft
// heartbeat groove joins in the second half.
xm::Module MenuTheme() {
  // Every Voice handed to Pad, Bass, Melody or Arp in this song appears in this list. The four
  // battle tracks keep the same five drum voices first and change only the last four entries.
  SongWriter s("Kelvandor Theme", 84, kD,
               {Voice::kKick, Voice::kSnare, Voice::kHatClosed, Voice::kHatOpen, Voice::kCrash, Voice::kBassSub,
                Voice::kBell, Voice::kPad, Voice::kPluck});
  // A Groove is six rows of 16 steps. The last three rows vary the first three with a few extra or
  // changed hits near the end of the bar.
  const Groove heartbeat = {"X.......x.......", "........o.......", "o.o.o.o.o.o.o.o.",
                            "X.......x.....x.", "........o...o.o.", "o.o.o.o.o.o.O..."};
  // One R at step 0 and dots on the other 15 steps. The B sections switch to two R hits, eight
  // steps apart.
  const std::string sub = "R...............";
  const std::string arp = "0.1.2.3.2.1.3.4.";

  // Begin opens a section and returns its index, and the calls up to the next Begin fill that
  // section, so reordering them moves parts between sections. Each section gets four chords, as
  // many as each melody has bars. Every bar adds up to 16 steps to match the 16-character
  // patterns: "D5:6 E5:2 F5:4 A5:4" gives 6+2+4+4 = 16.
  const int intro = s.Begin({"Dm", "Bb", "F", "A"});
  s.Pad(Voice::kPad, 50, 44);
  s.Bass(Voice::kBassSub, sub, 38);
  // The bar "r:16" is a full bar of rest, so the bell sounds only in bars two and four of the
  // intro.
  s.Melody(Voice::kBell, "r:16 | A5:8 F5:8 | r:16 | E5:8 C#5:8", true, false);

  const int a1 = s.Begin({"Dm", "Bb", "F", "C"});
  s.Pad(Voice::kPad, 50, 44);
  s.Bass(Voice::kBassSub, sub, 38);
  s.Melody(Voice::kBell, "D5:6 E5:2 F5:4 A5:4 | G5:8 F5:4 D5:4 | C5:6 D5:2 F5:4 A5:4 | G5:12 r:4", true, false);

  const int a2 = s.Begin({"Dm", "Bb", "Gm", "A"});
  s.Pad(Voice::kPad, 50, 44);
  s.Bass(Voice::kBassSub, sub, 38);
  s.Melody(Voice::kBell, "D5:6 E5:2 F5:4 A5:4 | Bb5:8 A5:4 F5:4 | G5:6 F5:2 E5:4 D5:4 | E5:4 C#5:4 A4:8", true, false);

  // The drums and the pluck arpeggio enter here, halfway through the eight sections. Wherever
  // drums play in this song, the second Pad number is 40 instead of 44.
  const int b1 = s.Begin({"Bb", "F", "C", "Dm"});
  // The two Drums flags alternate from section to section: false,true here and in a1b, and
  // true,false in b2 and a2b.
  s.Drums(heartbeat, false, true);
  s.Pad(Voice::kPad, 50, 40);
  s.Bass(Voice::kBassSub, "R.......R.......", 38);
  s.Arp(Voice::kPluck, arp, 62, 26);
  s.Melody(Voice::kBell, "D6:8 C6:4 Bb5:4 | A5:8 F5:4 C6:4 | G5:8 E5:4 C5:4 | D5:12 r:4", true, false);

  const int b2 = s.Begin({"Gm", "Dm", "Bbmaj7", "A"});
  s.Drums(heartbeat, true, false);
  s.Pad(Voice::kPad, 50, 40);
  s.Bass(Voice::kBassSub, "R.......R.......", 38);
  s.Arp(Voice::kPluck, arp, 62, 26);
  s.Melody(Voice::kBell, "Bb5:6 A5:2 G5:4 D5:4 | F5:6 E5:2 D5:4 A5:4 | A5:4 Bb5:4 D6:4 C6:4 | E5:4 A5:4 C#6:8", true, false);

  const int a1b = s.Begin({"Dm", "Bb", "F", "C"});
  s.Drums(heartbeat, false, true);
  s.Pad(Voice::kPad, 50, 40);
  s.Bass(Voice::kBassSub, "R.......R.......", 38);
  s.Arp(Voice::kPluck, arp, 62, 22);
  // This melody is a1's note for note. Only the fourth Melody argument changes to true, and a2b
  // does the same with a2's melody.
  s.Melody(Voice::kBell, "D5:6 E5:2 F5:4 A5:4 | G5:8 F5:4 D5:4 | C5:6 D5:2 F5:4 A5:4 | G5:12 r:4", true, true);

  const int a2b = s.Begin({"Dm", "Bb", "Gm", "A"});
  s.Drums(heartbeat, true, false);
  s.Pad(Voice::kPad, 50, 40);
  s.Bass(Voice::kBassSub, "R.......R.......", 38);
  s.Arp(Voice::kPluck, arp, 62, 22);
  s.Melody(Voice::kBell, "D5:6 E5:2 F5:4 A5:4 | Bb5:8 A5:4 F5:4 | G5:6 F5:2 E5:4 D5:4 | E5:4 C#5:4 A4:8", true, true);

  // The outro has no melody or drums. Its arpeggio has a digit only on every fourth step, four
  // notes a bar instead of eight.
  const int outro = s.Begin({"Dm", "Bb", "C", "A"});
  s.Pad(Voice::kPad, 50, 44);
  s.Bass(Voice::kBassSub, sub, 38);
  s.Arp(Voice::kPluck, "0...1...2...3...", 62, 20);

  // Each index returned by Begin appears exactly once, in play order, so the song runs intro, A,
  // A, B, B, A, A, outro.
  return s.Finish({intro, a1, a2, b1, b2, a1b, a2b, outro}, 1);
}

// Defined outside Assault, though only Assault uses it.
const Groove kRock = {"X.....x.X.x.....", "....X.......X...", "x.o.x.o.x.o.x.oO",
                      "X.....x.X.......", "....X.....x.XxXX", "x.o.x.o.x.o....."};

// Battle track: E minor, 138 BPM. Driving eighth-note bass, rock groove, saw lead.
xm::Module Assault() {
  SongWriter s("Assault", 138, kE,
               {Voice::kKick, Voice::kSnare, Voice::kHatClosed, Voice::kHatOpen, Voice::kCrash, Voice::kBassPluck,
                Voice::kLeadSaw, Voice::kPad, Voice::kPluck});
  // A hit on every even step, eight per bar. Letters other than R fall on steps 4, 10 and 14.
  const std::string drive = "R.R.O.R.R.O.R.F.";
  // The plain and varied rows are identical. The first and fourth rows hit every fourth step, the
  // third and sixth rows hit every fourth step offset by two, and the second and fifth rows are
  // empty.
  const Groove four = {"X...X...X...X...", "................", "..x...x...x...x.",
                       "X...X...X...X...", "................", "..x...x...x...x."};
  // Each tune is stored once so that the plain pass and the harmony pass play the same four
  // 16-step bars.
  const std::string a1_tune = "E5:2 r:2 E5:2 G5:2 B5:4 A5:2 G5:2 | E5:2 r:2 E5:2 G5:2 C6:4 B5:2 A5:2 | "
                              "B5:4 D6:4 B5:2 A5:2 G5:2 A5:2 | F#5:8 D5:4 r:4";
  const std::string a2_tune = "E5:2 r:2 E5:2 G5:2 B5:4 A5:2 G5:2 | E5:2 r:2 E5:2 G5:2 C6:4 D6:2 E6:2 | "
                              "C6:4 B5:2 A5:2 E5:4 A5:4 | D#6:4 F#6:4 B5:8";
  const std::string b1_tune = "E6:6 D6:2 C6:4 G5:4 | F#6:6 E6:2 D6:4 A5:4 | D6:4 B5:4 F#6:4 D6:4 | E6:12 r:4";
  const std::string b2_tune = "C6:6 B5:2 A5:4 E5:4 | G5:6 A5:2 C6:4 E6:4 | F#6:4 E6:2 D6:2 A5:4 D6:4 | D#6:8 B5:4 F#5:4";

  const int intro = s.Begin({"Em", "Em", "C", "D"});
  s.Drums(four, false, false);
  s.Bass(Voice::kBassPluck, drive, 28);
  s.SnareRoll(56, 64);

  const int intro2 = s.Begin({"Em", "C", "G", "D"});
  s.Drums(kRock, true, true);
  s.Bass(Voice::kBassPluck, drive, 28);
  s.Pad(Voice::kPad, 52, 36);
  s.Arp(Voice::kPluck, "0.1.2.1.0.1.2.3.", 64, 28);

  // Captures s by reference, opens a section and returns its index, so the order of the calls
  // below is the order the sections are created in. With harmony set, the pluck arpeggio is added
  // and the flag goes on to Melody. The crash flag is passed as the third Drums argument.
  auto section = [&](const std::vector<std::string>& chords, const std::string& tune, bool crash, bool harmony) {
    int p = s.Begin(chords);
    s.Drums(kRock, true, crash);
    s.Bass(Voice::kBassPluck, drive, 28);
    s.Pad(Voice::kPad, 52, 32);
    if (harmony) s.Arp(Voice::kPluck, "0.1.2.1.0.1.2.3.", 64, 22);
    s.Melody(Voice::kLeadSaw, tune, true, harmony);
    return p;
  };
  // In the first pass harmony is off everywhere, and crash is true only for the first section of
  // each pair, a1 and b1.
  const int a1 = section({"Em", "C", "G", "D"}, a1_tune, true, false);
  const int a2 = section({"Em", "C", "Am", "B"}, a2_tune, false, false);
  const int b1 = section({"C", "D", "Bm", "Em"}, b1_tune, true, false);
  const int b2 = section({"Am", "C", "D", "B"}, b2_tune, false, false);

  // The bridge and build sections carry no melody. The build stacks a snare roll on the plain
  // four-step beat just before the harmony pass.
  const int bridge = s.Begin({"C", "C", "D", "D"});
  s.Drums({"X.......X.......", "................", "....o.......o...", "X.......X.......", "................", "....o.......o..."}, false, true);
  s.Pad(Voice::kPad, 52, 40);
  s.Bass(Voice::kBassPluck, "R...............", 28);
  s.Arp(Voice::kPluck, "0120123012301234", 64, 30);

  const int build = s.Begin({"Am", "Am", "B", "B"});
  s.Drums(four, false, false);
  s.Pad(Voice::kPad, 52, 40);
  s.Bass(Voice::kBassPluck, "R.R.R.R.R.R.R.R.", 28);
  s.Arp(Voice::kPluck, "0120123012301234", 64, 30);
  s.SnareRoll(32, 64);

  // The second pass repeats the four sections with harmony on, which also brings in the arpeggio
  // that the first pass leaves out.
  const int a1h = section({"Em", "C", "G", "D"}, a1_tune, true, true);
  const int a2h = section({"Em", "C", "Am", "B"}, a2_tune, false, true);
  const int b1h = section({"C", "D", "Bm", "Em"}, b1_tune, true, true);
  const int b2h = section({"Am", "C", "D", "B"}, b2_tune, false, true);

  // Twelve sections: two intros, four plain, bridge, build and four with harmony.
  return s.Finish({intro, intro2, a1, a2, b1, b2, bridge, build, a1h, a2h, b1h, b2h}, 1);
}

// Battle track: A minor, 156 BPM. Chugging power chords, double-time kick, square lead.
xm::Module Inferno() {
  SongWriter s("Inferno", 156, kA,
               {Voice::kKick, Voice::kSnare, Voice::kHatClosed, Voice::kHatOpen, Voice::kCrash, Voice::kBassPluck,
                Voice::kLeadSquare, Voice::kPower, Voice::kPluck});
  const Groove drive = {"X.x.X.x.X.x.X.x.", "....X.......X...", "x.x.x.x.x.x.x.x.",
                        "X.x.X.x.X.x.X...", "....X...X.XxXXXX", "x.x.x.x.x.x.O..."};
  const Groove half = {"X.........X.....", "........X.......", "x.x.x.x.x.x.x.x.",
                       "X.........X.....", "........X...XXXX", "x.x.x.x.x.x.O..."};
  // The bass and chug patterns differ only at step 14, where the bass has an O and the chug has a
  // dot.
  const std::string bass = "R.RR.RR.R.RR.RO.";
  const std::string chug = "R.RR.RR.R.RR.R..";
  const std::string a1_tune = "A5:3 C6:3 E6:2 D6:4 C6:4 | A5:3 C6:3 F6:2 E6:4 C6:4 | "
                              "B5:3 D6:3 G6:2 F6:4 D6:4 | E6:4 G#5:4 B5:4 E6:4";
  const std::string a2_tune = "A5:3 C6:3 E6:2 D6:4 C6:4 | A5:3 C6:3 F6:2 A6:4 G6:2 F6:2 | "
                              "F6:4 E6:2 D6:2 A5:4 D6:4 | G#6:4 E6:4 B5:8";
  const std::string b1_tune = "D6:8 F6:8 | E6:8 C6:4 A5:4 | Bb5:8 D6:4 F6:4 | E6:12 r:4";
  const std::string b2_tune = "A6:8 G6:4 F6:4 | G6:8 F6:4 D6:4 | E6:4 C6:4 A5:4 C6:4 | B5:4 G#5:4 E5:8";

  // Unlike Assault's lambda, this one takes the groove per call: the A sections use drive and the
  // B sections the sparser half.
  auto section = [&](const std::vector<std::string>& chords, const Groove& groove, const std::string& tune,
                     bool crash, bool harmony) {
    int p = s.Begin(chords);
    s.Drums(groove, true, crash);
    s.Bass(Voice::kBassPluck, bass, 33);
    s.Riff(Voice::kPower, chug, 40, 40);
    // An empty tune skips the lead entirely. The two intro sections rely on this and play drums,
    // bass and power chords only.
    if (!tune.empty()) s.Melody(Voice::kLeadSquare, tune, true, harmony);
    return p;
  };
  // The intros reuse the chords of a1 and a2, so the same progressions are heard before the lead
  // comes in.
  const int intro = section({"Am", "F", "G", "E"}, drive, "", true, false);
  const int intro2 = section({"Am", "F", "Dm", "E"}, drive, "", false, false);
  const int a1 = section({"Am", "F", "G", "E"}, drive, a1_tune, true, false);
  const int a2 = section({"Am", "F", "Dm", "E"}, drive, a2_tune, false, false);
  const int b1 = section({"Dm", "Am", "Bb", "E"}, half, b1_tune, true, false);
  const int b2 = section({"F", "G", "Am", "E"}, half, b2_tune, false, false);

  // The bridge drops the power-chord riff and the lead. It is the only section of this song with a
  // pluck arpeggio.
  const int bridge = s.Begin({"Am", "Am", "F", "E"});
  s.Drums(half, true, true);
  s.Bass(Voice::kBassPluck, "R.......R...R...", 33);
  s.Arp(Voice::kPluck, "0.1.2.3.4.3.2.1.", 69, 34);

  const int a1h = section({"Am", "F", "G", "E"}, drive, a1_tune, true, true);
  const int a2h = section({"Am", "F", "Dm", "E"}, drive, a2_tune, false, true);
  const int b1h = section({"Dm", "Am", "Bb", "E"}, half, b1_tune, true, true);
  const int b2h = section({"F", "G", "Am", "E"}, half, b2_tune, false, true);

  // Eleven sections. The second argument here is 2, where the other songs pass 1.
  return s.Finish({intro, intro2, a1, a2, b1, b2, bridge, a1h, a2h, b1h, b2h}, 2);
}

// Battle track: C minor, 124 BPM. Syncopated octave bass, busy hats, bright arpeggios.
xm::Module SteelRain() {
  SongWriter s("Steel Rain", 124, kC,
               {Voice::kKick, Voice::kSnare, Voice::kHatClosed, Voice::kHatOpen, Voice::kCrash, Voice::kBassPluck,
                Voice::kLeadSquare, Voice::kPad, Voice::kPluck});
  const Groove funk = {"X..x..X...X..x..", "....X..o....X...", "x.xOx.xox.xOx.xo",
                       "X..x..X...X.....", "....X..o..X.XoXX", "x.xOx.xox.xo...."};
  // The letters O and F fall on steps 6, 13 and 15, off the even-step grid that Assault's drive
  // pattern keeps to.
  const std::string bass = "R..R..O.R..R.F.O";
  const std::string arp = "0213021302130213";
  const std::string a1_tune = "G5:3 G5:3 Eb5:2 C5:4 D5:2 Eb5:2 | C6:3 C6:3 Ab5:2 Eb5:4 F5:2 G5:2 | "
                              "Bb5:3 Bb5:3 G5:2 Eb5:4 F5:2 G5:2 | F5:8 D5:4 Bb4:4";
  const std::string a2_tune = "G5:3 G5:3 Eb5:2 C5:4 D5:2 Eb5:2 | C6:3 C6:3 Ab5:2 Eb5:4 F5:2 G5:2 | "
                              "Ab5:3 Ab5:3 F5:2 C6:4 Bb5:2 Ab5:2 | B5:8 D6:4 G5:4";
  const std::string b1_tune = "Eb6:4 C6:4 Ab5:4 C6:4 | D6:4 Bb5:4 F5:4 Bb5:4 | G5:6 Bb5:2 D6:8 | C6:12 r:4";
  const std::string b2_tune = "F5:4 Ab5:4 C6:4 F6:4 | Eb6:6 C6:2 Ab5:8 | D6:4 F6:4 Bb5:8 | B5:4 D6:4 G6:8";

  // The arpeggio plays in every section, with its last argument 26 when harmony is on and 20
  // otherwise. The pad's arguments stay fixed.
  auto section = [&](const std::vector<std::string>& chords, const std::string& tune, bool crash, bool harmony) {
    int p = s.Begin(chords);
    s.Drums(funk, true, crash);
    s.Bass(Voice::kBassPluck, bass, 31);
    s.Pad(Voice::kPad, 55, 30);
    s.Arp(Voice::kPluck, arp, 67, harmony ? 26 : 20);
    if (!tune.empty()) s.Melody(Voice::kLeadSquare, tune, true, harmony);
    return p;
  };
  // Built by hand rather than with the lambda: no bass and no lead. Its groove has a single hit at
  // step 0 in the first row plus hats.
  const int intro = s.Begin({"Cm", "Ab", "Eb", "Bb"});
  s.Pad(Voice::kPad, 55, 36);
  s.Arp(Voice::kPluck, arp, 67, 30);
  s.Drums({"X...............", "................", "x.x.x.x.x.x.x.x.", "X...............", "............XXXX", "x.x.x.x.x.x....."}, true, false);

  const int a1 = section({"Cm", "Ab", "Eb", "Bb"}, a1_tune, true, false);
  const int a2 = section({"Cm", "Ab", "Fm", "G"}, a2_tune, false, false);
  const int b1 = section({"Ab", "Bb", "Gm", "Cm"}, b1_tune, true, false);
  const int b2 = section({"Fm", "Ab", "Bb", "G"}, b2_tune, false, false);

  // In the bridge the third row is empty and the fourth row hits every fourth step. The arpeggio
  // climbs through digits 0 to 6 and back.
  const int bridge = s.Begin({"Ab", "Ab", "Bb", "G"});
  s.Drums({"X...............", "................", "................", "X...X...X...X...", "........XXXXXXXX", "................"}, false, true);
  s.Pad(Voice::kPad, 55, 40);
  s.Bass(Voice::kBassPluck, "R...............", 31);
  s.Arp(Voice::kPluck, "0123456543210123", 60, 28);

  const int a1h = section({"Cm", "Ab", "Eb", "Bb"}, a1_tune, true, true);
  const int a2h = section({"Cm", "Ab", "Fm", "G"}, a2_tune, false, true);
  const int b1h = section({"Ab", "Bb", "Gm", "Cm"}, b1_tune, true, true);
  const int b2h = section({"Fm", "Ab", "Bb", "G"}, b2_tune, false, true);

  // Ten sections: intro, four plain, bridge, four with harmony.
  return s.Finish({intro, a1, a2, b1, b2, bridge, a1h, a2h, b1h, b2h}, 1);
}

// Battle track: B minor, 112 BPM. A heavy half-time stomp with power chords and a
// soaring saw lead.
xm::Module IronTide() {
  SongWriter s("Iron Tide", 112, kB,
               {Voice::kKick, Voice::kSnare, Voice::kHatClosed, Voice::kHatOpen, Voice::kCrash, Voice::kBassPluck,
                Voice::kLeadSaw, Voice::kPad, Voice::kPower});
  const Groove stomp = {"X.....X...X.....", "........X.......", "x.x.x.x.x.x.x.xO",
                        "X.....X...X.....", "........X...XXXX", "x.x.x.x.x.x....."};
  const std::string bass = "R.......R.R.O...";
  const std::string riff = "R.....R...R.R...";
  const std::string a1_tune = "F#5:6 B5:2 D6:4 C#6:2 B5:2 | D6:6 B5:2 G5:8 | A5:6 D6:2 F#6:4 E6:2 D6:2 | E6:8 C#6:4 A5:4";
  const std::string a2_tune = "F#5:6 B5:2 D6:4 C#6:2 B5:2 | D6:6 E6:2 G6:8 | G6:4 F#6:2 E6:2 B5:4 E6:4 | F#6:6 E6:2 C#6:4 A#5:4";
  const std::string b1_tune = "B5:8 D6:8 | C#6:8 E6:8 | F#6:6 E6:2 D6:4 C#6:4 | B5:12 r:4";
  const std::string b2_tune = "G6:6 F#6:2 E6:4 B5:4 | D6:6 E6:2 B5:8 | C#6:4 E6:4 A6:8 | A#5:4 C#6:4 F#6:8";

  // The pad flag adds the pad voice. Only a1 and a2 leave it out, and every section from b1 on
  // turns it back on.
  auto section = [&](const std::vector<std::string>& chords, const std::string& tune, bool pad, bool crash,
                     bool harmony) {
    int p = s.Begin(chords);
    s.Drums(stomp, true, crash);
    s.Bass(Voice::kBassPluck, bass, 35);
    s.Riff(Voice::kPower, riff, 42, 40);
    if (pad) s.Pad(Voice::kPad, 54, 34);
    if (!tune.empty()) s.Melody(Voice::kLeadSaw, tune, true, harmony);
    return p;
  };
  // Passing an empty tune makes the intro drums, bass, riff and pad only.
  const int intro = section({"Bm", "G", "D", "A"}, "", true, true, false);
  const int a1 = section({"Bm", "G", "D", "A"}, a1_tune, false, true, false);
  const int a2 = section({"Bm", "G", "Em", "F#"}, a2_tune, false, false, false);
  const int b1 = section({"G", "A", "Bm", "Bm"}, b1_tune, true, true, false);
  const int b2 = section({"Em", "G", "A", "F#"}, b2_tune, true, false, false);
  const int a1h = section({"Bm", "G", "D", "A"}, a1_tune, true, true, true);
  const int a2h = section({"Bm", "G", "Em", "F#"}, a2_tune, true, false, true);
  const int b1h = section({"G", "A", "Bm", "Bm"}, b1_tune, true, true, true);
  const int b2h = section({"Em", "G", "A", "F#"}, b2_tune, true, false, true);

  // Nine sections, with no bridge: the harmony pass follows b2 directly.
  return s.Finish({intro, a1, a2, b1, b2, a1h, a2h, b1h, b2h}, 1);
}

}  // namespace

// The vector is a function-local static, built once on the first call, and the returned reference
// stays valid for the whole run. Its order is the playlist order that MakeMusic writes out.
const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = {
      {"menu.xm", "Kelvandor Theme", MenuTheme},
      {"assault.xm", "Assault", Assault},
      {"inferno.xm", "Inferno", Inferno},
      {"steelrain.xm", "Steel Rain", SteelRain},
      {"irontide.xm", "Iron Tide", IronTide},
  };
  return songs;
}

}  // namespace audio

// Composes each song, checks its length and encodes it. The playlist text is built in the same
// loop, so its lines follow the order of Songs(). Any exception from composing, the length check
// or writing leaves the caller with no files at all.
std::vector<DataFile> MakeMusic() {
  std::vector<DataFile> files;
  std::string playlist;
  for (const audio::Song& song : audio::Songs()) {
    // One line per song, for example "menu.xm,Kelvandor Theme" followed by CR LF.
    playlist += song.file + "," + song.title + "\r\n";
    // Calls the song's function through its pointer, so each call builds a new module from
    // scratch.
    audio::xm::Module module = song.compose();
    // A song restarts after its last pattern; under a minute the repeats get tiresome.
    if (audio::xm::PlaySeconds(module) < 60) throw std::logic_error(song.file + " is shorter than a minute");
    files.push_back({song.file, audio::xm::Write(module)});
  }
  // Inserted at the front only after the loop, once every song has added its line, so playlist.txt
  // comes first in the set. The bytes are the string's characters with no terminator.
  files.insert(files.begin(), {"playlist.txt", std::vector<uint8_t>(playlist.begin(), playlist.end())});
  return files;
}

}  // namespace kvdata
