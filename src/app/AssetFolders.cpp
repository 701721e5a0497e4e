/*
 * Builds ordered folder lists from the program's folder and a built-in path, then takes the first
 * folder where a name is a regular file. Order is therefore priority, and duplicates are dropped
 * by comparing text, so paths are normalised before they are added. Only the final lookup touches
 * the disk, so a listed folder need not exist.
 */
#include "app/AssetFolders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// "/usr/games/../bin/" and "/usr/bin" name the same folder, and are written the latter way.
fs::path Folder(const std::string& dir) {
  const fs::path p = fs::path(dir).lexically_normal();
  // A trailing slash survives normalising as an empty file name; left on, parent_path() would only
  // strip it, turning "/usr/bin/" into "/usr/bin/share/kerblam".
  return p.has_filename() ? p : p.parent_path();
}

void AddOnce(TFolderList& list, const std::string& folder) {
  if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

}  // namespace

TFolderList PictureFolders(const std::string& programDir, const std::string& dataDir) {
  TFolderList out;
  const fs::path dir = Folder(programDir);
  AddOnce(out, dir.string());
  AddOnce(out, (dir.parent_path() / "share" / "kerblam").string());
  if (!dataDir.empty()) AddOnce(out, Folder(dataDir).string());
  return out;
}

TFolderList SoundFolders(const std::string& programDir, const std::string& dataDir) {
  TFolderList out{""};
  for (const std::string& f : PictureFolders(programDir, dataDir)) AddOnce(out, f);
  return out;
}

std::string FindAsset(const std::string& name, const TFolderList& folders) {
  for (const std::string& folder : folders) {
    // Joining an empty folder with a slash would search the root instead.
    const std::string path = folder.empty() ? name : folder + "/" + name;
    // With an error code, a failed check counts as a miss instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
  }
  return "";
}

std::string DescribeFolders(const TFolderList& folders) {
  std::string out;
  for (size_t i = 0; i < folders.size(); ++i) {
    // Of three folders, the second follows ", " and the last " or ".
    if (i > 0) out += i + 1 == folders.size() ? " or " : ", ";
    out += folders[i].empty() ? "the current directory" : folders[i];
  }
  return out;
}

const char* InstalledDataDir() { return KERBLAM_DATA_DIR; }

TFolderList CatalogueFolders(const std::string& programDir, const std::string& localeDir) {
  TFolderList out;
  const fs::path dir = Folder(programDir);
  AddOnce(out, (dir / "locale").string());
  if (!localeDir.empty()) AddOnce(out, Folder(localeDir).string());
  AddOnce(out, (dir.parent_path() / "share" / "locale").string());
  return out;
}

const char* InstalledLocaleDir() { return KERBLAM_LOCALE_DIR; }
