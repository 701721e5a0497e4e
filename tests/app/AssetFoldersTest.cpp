// Where the program looks for its pictures and sound: the order of the folders, the
// first that holds a file winning, and the folders named when none does.
#include "app/AssetFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The share folder expected here is the program folder's parent plus share/kerblam, so
// /opt/k/usr/bin gives /opt/k/usr/share/kerblam. Where that equals the data folder, as for
// /usr/bin, it is listed once; an empty data folder adds no entry.
TEST(AssetFolders, PicturesBesideTheProgramThenItsShareThenTheDataFolder) {
  struct TCase {
    const char* What;
    std::string ProgramDir, DataDir;
    TFolderList Pictures;
  };
  const std::vector<TCase> cases = {
      {"a build tree", "/src/build/bin", "/usr/local/share/kerblam",
       {"/src/build/bin", "/src/build/share/kerblam", "/usr/local/share/kerblam"}},
      {"installed where it was built for: its share is the data folder", "/usr/bin", "/usr/share/kerblam",
       {"/usr/bin", "/usr/share/kerblam"}},
      {"a tree moved elsewhere", "/opt/k/usr/bin", "/usr/share/kerblam",
       {"/opt/k/usr/bin", "/opt/k/usr/share/kerblam", "/usr/share/kerblam"}},
      {"dots and a trailing slash are read as the folder they name", "/usr/local/games/../bin/", "/usr/local/share/kerblam/",
       {"/usr/local/bin", "/usr/local/share/kerblam"}},
      {"no data folder", "/a/bin", "", {"/a/bin", "/a/share/kerblam"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PictureFolders(c.ProgramDir, c.DataDir), c.Pictures) << c.What;
    // An empty entry stands for the current directory, and the rest must follow in the same order
    // as for pictures.
    TFolderList sound{""};
    sound.insert(sound.end(), c.Pictures.begin(), c.Pictures.end());
    EXPECT_EQ(SoundFolders(c.ProgramDir, c.DataDir), sound) << c.What << ": the current directory comes first";
  }
}

// Unlike pictures, the installed folder comes before the share folder worked out from the
// program's place: the moved tree expects /usr/share/locale ahead of /opt/k/usr/share/locale.
TEST(AssetFolders, CataloguesBesideTheProgramThenWhereInstalledThenItsShare) {
  struct TCase {
    const char* What;
    std::string ProgramDir, LocaleDir;
    TFolderList Catalogues;
  };
  const std::vector<TCase> cases = {
      {"a build tree", "/src/build/bin", "/usr/local/share/locale",
       {"/src/build/bin/locale", "/usr/local/share/locale", "/src/build/share/locale"}},
      {"installed where it was built for", "/usr/bin", "/usr/share/locale", {"/usr/bin/locale", "/usr/share/locale"}},
      {"a tree moved elsewhere", "/opt/k/usr/bin/", "/usr/share/locale",
       {"/opt/k/usr/bin/locale", "/usr/share/locale", "/opt/k/usr/share/locale"}},
      {"no locale folder", "/a/bin", "", {"/a/bin/locale", "/a/share/locale"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(CatalogueFolders(c.ProgramDir, c.LocaleDir), c.Catalogues) << c.What;
  EXPECT_NE(std::string(InstalledLocaleDir()), "");
}

// Three folders, each made to hold the file or not, in a fresh temporary tree.
class FindAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array; afterwards it
    // holds the name of the new folder.
    char pattern[] = "/tmp/kerblam-assets.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    for (const char* f : {"bin", "share/kerblam", "data"}) fs::create_directories(Root / f);
    // The order is the search order, and the tests use these positions as folder numbers: 0 beside
    // the program, 1 share, 2 data.
    Folders = {(Root / "bin").string(), (Root / "share/kerblam").string(), (Root / "data").string()};
  }
  void TearDown() override { fs::remove_all(Root); }
  // The unnamed stream closes at the end of the statement, so the file is on disk before a search
  // starts.
  void Put(int folder, const std::string& name) { std::ofstream(fs::path(Folders[folder]) / name) << "x"; }

  fs::path Root;
  TFolderList Folders;
};

TEST_F(FindAssetTest, TheFirstFolderHoldingTheFileWins) {
  struct TCase {
    const char* What;
    std::vector<int> HeldIn;
    int Found;  // -1: none
  };
  const std::vector<TCase> cases = {
      {"everywhere", {0, 1, 2}, 0},
      {"beside the program and in the data folder", {0, 2}, 0},
      {"in share and the data folder", {1, 2}, 1},
      {"only in the data folder", {2}, 2},
      {"nowhere", {}, -1},
  };
  for (const TCase& c : cases) {
    // The tree is shared by all cases, so each gets its own file name from its index. "nowhere"
    // looks for case4.bmp, which no earlier case has put anywhere. The index needs c to be a
    // reference into the vector, not a copy.
    const std::string name = std::string("case") + std::to_string(&c - cases.data()) + ".bmp";
    for (int f : c.HeldIn) Put(f, name);
    const std::string expected = c.Found < 0 ? "" : Folders[c.Found] + "/" + name;
    EXPECT_EQ(FindAsset(name, Folders), expected) << c.What;
  }
}

TEST_F(FindAssetTest, AFolderOfTheFilesNameIsPassedOver) {
  // A name that exists is not enough: folder 0 has a directory called logo.bmp, folder 1 has
  // nothing, so the file in folder 2 must be found.
  fs::create_directories(fs::path(Folders[0]) / "logo.bmp");
  Put(2, "logo.bmp");
  EXPECT_EQ(FindAsset("logo.bmp", Folders), Folders[2] + "/logo.bmp");
}

TEST_F(FindAssetTest, TheCurrentDirectoryIsSearchedByTheBareName) {
  // The current directory belongs to the whole process, so it is put back before TearDown removes
  // the tree. The checks are EXPECT, which carry on to that line after a failure.
  const fs::path before = fs::current_path();
  fs::current_path(Folders[1]);
  Put(1, "bomb.wav");
  Put(2, "bomb.wav");
  EXPECT_EQ(FindAsset("bomb.wav", {"", Folders[2]}), "bomb.wav");
  // Folder 0 lacks the file, so the empty entry is reached second and still gives the bare name,
  // without a leading slash.
  EXPECT_EQ(FindAsset("bomb.wav", {Folders[0], "", Folders[2]}), "bomb.wav");
  fs::current_path(Folders[0]);
  EXPECT_EQ(FindAsset("bomb.wav", {"", Folders[2]}), Folders[2] + "/bomb.wav");
  fs::current_path(before);
}

TEST(AssetFolders, TheMessageNamesEveryFolderLookedIn) {
  EXPECT_EQ(DescribeFolders({"/a"}), "/a");
  EXPECT_EQ(DescribeFolders({"/a", "/b"}), "/a or /b");
  EXPECT_EQ(DescribeFolders({"", "/a", "/b", "/c"}), "the current directory, /a, /b or /c");
}

}  // namespace
