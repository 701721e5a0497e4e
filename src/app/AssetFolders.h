// Where the game's pictures and sound are looked for: beside the program (a build or
// an unpacked folder), in ../share/kerblam next to it (an installed tree, wherever its
// prefix was moved), then in the data folder the program was built for.
#pragma once

#include <string>
#include <vector>

// An empty folder stands for the current directory: the file is opened by its bare name.
using TFolderList = std::vector<std::string>;

// The program's folder, its ../share/kerblam and `dataDir`, each once, in that order.
TFolderList PictureFolders(const std::string& programDir, const std::string& dataDir);
// The current directory first, then the picture folders.
TFolderList SoundFolders(const std::string& programDir, const std::string& dataDir);

// The path of `name` in the first folder that holds it as a file; empty when none does.
std::string FindAsset(const std::string& name, const TFolderList& folders);

// The folders for a message: "the current directory, /a, /b or /c".
std::string DescribeFolders(const TFolderList& folders);

// The data folder this program was built for (share/kerblam under its install prefix).
const char* InstalledDataDir();

// Where the message catalogues (LANG/LC_MESSAGES/kerblam.mo) are looked for: the
// program's locale folder (a build), `localeDir` (the locale folder it was built to be
// installed with), then ../share/locale next to it (an installed tree moved elsewhere).
TFolderList CatalogueFolders(const std::string& programDir, const std::string& localeDir);
// The locale folder this program was built for (share/locale under its install prefix).
const char* InstalledLocaleDir();
