// Loading pictures, sounds, the playlist and the tank and level lists from
// archives and folders.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/resources.h"
#include "archive/zlb_writer.h"
#include "platform/image_list.h"
#include "platform/sound.h"
#include "tests/app/fixtures.h"
#include "ui/ui_state.h"

namespace kv {
namespace {

using kvtest::Exists;

// Fixture with a game folder and a temp folder inside a fresh temporary folder. It also holds the
// images, sound, controls and state that loading fills, and log collects every line the loader
// reports, in order.
struct Loaded {
  kvtest::TempFolder dir;
  std::string game, temp;
  ImageList images;
  SilentSound sound;
  FormControls controls;
  ResourceState state;
  std::vector<std::string> log;

  // Both paths end in a slash, so tests append file names directly. Both folders exist and are
  // empty before any data set is written into game.
  Loaded() {
    game = dir.Path() + "game/";
    temp = dir.Path() + "temp/";
    kvtest::MakeFolder(game);
    kvtest::MakeFolder(temp);
  }
  void Load() {
    // The context refers to this fixture's members, so loading fills them in place. The callback
    // appends each reported line to log, which the tests compare as a whole.
    ResourceContext ctx{game, temp, images, sound, controls, state, [this](const std::string& l) { log.push_back(l); }};
    LoadRessoucres(ctx);
  }
};

TEST(Resources, FromArchives) {
  Loaded r;
  kvtest::MakeDataSet(r.game);
  // An extra member that matches no item, and a picture given in other case.
  kv::ZlbWriter w;
  // A member named in upper case still matches the menu picture, which ends up two pixels wide.
  w.Add("MENU.gif", kvtest::TinyGif());
  w.Add("readme.txt", {'h', 'i'});
  w.WriteFile(r.game + "Graphics.DAT");
  // intro.GIF exists only in the folder, so an empty intro picture shows the folder was not read
  // once Graphics.DAT was used.
  kvtest::MakeFolder(r.game + "Graphics");  // the archive wins over the folder
  kvtest::WriteFile(r.game + "Graphics/intro.GIF", kvtest::TinyGif());
  r.Load();

  EXPECT_EQ(r.log, (std::vector<std::string>{"ENTER -> LoadRessoucres", "Load Graphics", "-> Using archive Graphics.DAT",
                                             "Load Sounds", "Using archive Sounds.DAT", "Load Music",
                                             "Using archive Music.DAT"}));
  EXPECT_EQ(r.images[img::kMenu].picture.width, 2);
  EXPECT_TRUE(r.images[img::kIntro].picture.Empty());
  // A member used for an item is gone from temp after loading. readme.txt matches no item and is
  // left there.
  EXPECT_FALSE(Exists(r.temp + "MENU.gif"));
  EXPECT_TRUE(Exists(r.temp + "readme.txt"));
  // Sounds are registered by name without extension, and the extracted ex.WAV is removed from
  // temp.
  EXPECT_EQ(r.sound.loaded, (std::vector<std::string>{"ex", "kelvandor"}));
  EXPECT_FALSE(Exists(r.temp + "ex.WAV"));
  // Songs were extracted from Music.DAT into temp, so the music folder is temp and the playlist
  // holds the data set's three songs.
  EXPECT_EQ(r.state.MusicDir, r.temp);
  EXPECT_EQ(r.state.Playlist.size(), 3u);
  EXPECT_TRUE(Exists(r.temp + "battle.mod"));  // songs stay until the exit
}

TEST(Resources, FromFolders) {
  Loaded r;
  kvtest::DataSetRecipe recipe;
  // With all three archives turned off, the loader reads the Graphics, Sounds and Music folders
  // instead.
  recipe.graphicsArchive = recipe.soundsArchive = recipe.musicArchive = false;
  kvtest::MakeDataSet(r.game, recipe);
  r.Load();
  EXPECT_EQ(r.log, (std::vector<std::string>{"ENTER -> LoadRessoucres", "Load Graphics", "-> Using directroy \\Graphics",
                                             "Load Sounds", "Using directory \\Sounds", "Load Music",
                                             "Using archive \\Music"}));
  EXPECT_EQ(r.images[img::kFont].picture.width, 2);
  EXPECT_TRUE(Exists(r.game + "Graphics/font.GIF"));  // folder files stay
  EXPECT_EQ(r.sound.loaded.size(), 2u);
  // Songs are played straight from the Music folder, so no copy into temp is needed.
  EXPECT_EQ(r.state.MusicDir, r.game + "Music/");
  // Each playlist entry is the file name and the title joined by a comma.
  EXPECT_EQ(r.state.Playlist.front(), "menu.mod,Menu Theme");
}

TEST(Resources, TankAndLevelListsUseTheNameBeforeTheFirstDot) {
  Loaded r;
  kvtest::DataSetRecipe recipe;
  // The extension matches in either case, and notes.txt is not a tank, so only two names come out.
  recipe.tanks = {"Heavy.TK", "Light.tk", "notes.txt"};
  // Desert.Night.LEV yields Desert, because the name ends at the first dot.
  recipe.levels = {"Desert.Night.LEV", "Arena.lev"};
  kvtest::MakeDataSet(r.game, recipe);
  r.Load();
  // The list order follows the folder listing and is not fixed, so both lists are sorted before
  // comparing.
  std::vector<std::string> tanks = r.controls.tankbox.items;
  std::sort(tanks.begin(), tanks.end());
  EXPECT_EQ(tanks, (std::vector<std::string>{"Heavy", "Light"}));
  std::vector<std::string> levels = r.state.LevelNames;
  std::sort(levels.begin(), levels.end());
  EXPECT_EQ(levels, (std::vector<std::string>{"Arena", "Desert"}));
  // Both level boxes get the same list as the state, and each selects its first entry.
  EXPECT_EQ(r.controls.splevelbox.items, r.state.LevelNames);
  EXPECT_EQ(r.controls.mplevelbox.items, r.state.LevelNames);
  EXPECT_EQ(r.controls.splevelbox.itemIndex, 0);
  EXPECT_EQ(r.controls.mplevelbox.itemIndex, 0);
}

TEST(Resources, EmptyFoldersGiveEmptyLists) {
  Loaded r;
  kvtest::DataSetRecipe recipe;
  recipe.tanks.clear();
  recipe.levels.clear();
  kvtest::MakeDataSet(r.game, recipe);
  r.Load();
  EXPECT_TRUE(r.controls.tankbox.items.empty());
  EXPECT_TRUE(r.controls.splevelbox.items.empty());
  // With no items, the index is -1, meaning nothing is selected.
  EXPECT_EQ(r.controls.splevelbox.itemIndex, -1);
}

TEST(Resources, DamagedArchiveThrowsAfterItsLogLine) {
  Loaded r;
  kvtest::MakeDataSet(r.game);
  // One hundred bytes of x is not a readable archive, so opening Sounds.DAT throws.
  kvtest::WriteText(r.game + "Sounds.DAT", std::string(100, 'x'));
  EXPECT_ANY_THROW(r.Load());
  // The line naming the archive is logged before the open, so the last log line tells which
  // archive failed.
  EXPECT_EQ(r.log.back(), "Using archive Sounds.DAT");
}

}  // namespace
}  // namespace kv
