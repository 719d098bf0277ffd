// Removal of the download list files and folders of the data folder.
#include "download_folders.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "profile_file_names.h"

namespace {

// True when path names a plain file directly inside folder (which ends in
// a backslash): the only files the download ever writes there.
bool IsCopyInside(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || _strnicmp(path.c_str(), folder.c_str(), folder.size()) != 0) return false;
  return IsPlainFileName(path.c_str() + folder.size());
}

std::string WithoutLineEnd(const char* line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

void DeleteDownloadFolder(const std::string& list_file) {
  size_t dot = list_file.find_last_of('.');
  size_t slash = list_file.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string folder = list_file.substr(0, dot) + ".ftp\\";

  if (FILE* f = fopen(list_file.c_str(), "r")) {
    // Line 1 is the remote base path; then local path, remote path and
    // listing text per entry; an entry without its remote path is none.
    char line[1024];
    bool more = fgets(line, sizeof line, f) != nullptr;
    while (more && fgets(line, sizeof line, f)) {
      std::string local = WithoutLineEnd(line);
      bool read = fgets(line, sizeof line, f) != nullptr;
      bool listed = read && !WithoutLineEnd(line).empty();
      more = read && fgets(line, sizeof line, f);
      if (listed && IsCopyInside(local, folder)) DeleteFileA(local.c_str());
    }
    fclose(f);
  }
  DeleteFileA(list_file.c_str());
  // Only an empty folder goes: anything the download did not list stays.
  RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}

void DeleteDownloadFolders(const std::string& data_folder) {
  if (data_folder.empty()) return;
  std::string folder = data_folder;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.dir").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The pattern also matches short names of longer extensions.
    const char* ext = strrchr(found.cFileName, '.');
    if (!ext || _stricmp(ext, ".dir") != 0) continue;
    DeleteDownloadFolder(folder + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
