/*
 * Builds the paths of a module's schedule and memorized report files from the program folder and
 * the module identity, and lists the files on disk. For memorized reports,
 * GetMemorizedFilesPattern makes the folder, MemorizedKindFiles searches it, and
 * MakeNewMemorizedFileName numbers on from what was found. The functions that make new names do
 * not create the file, so create it before asking for another, or the same name comes back.
 */
#include "module_files.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "module_state.h"

namespace vxlog {
namespace {

const MemorizedKindNames* KindNames(int kind) {
  const ModuleIdentity& id = identity();
  // A kind outside the module's table gives null, which the callers turn into an empty pattern or
  // extension.
  return kind >= 0 && kind < id.memorized_kind_count ? &id.memorized_kinds[kind] : nullptr;
}

}  // namespace

std::string GetScheduleDataFolder() { return module().program_folder + identity().folder + "\\datfiles\\"; }
std::string GetLocalSubPath() { return module().program_folder + identity().folder + "\\"; }

std::string NumberedModuleFileName(const std::string& folder, const char* prefix, int n, const char* extension) {
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%s%s%04d%s", folder.c_str(), prefix, n, extension);
  return name;
}

std::string MakeNewModuleFileName(const std::string& folder, const char* prefix, const char* extension) {
  // Gaps are filled: with 0000 and 0002 present, the result is 0001. The loop has no upper bound
  // and ends at the first name that _access cannot find.
  for (int n = 0;; ++n) {
    std::string name = NumberedModuleFileName(folder, prefix, n, extension);
    if (_access(name.c_str(), 0) != 0) return name;
  }
}

std::vector<std::string> ListScheduleFiles(const std::string& folder, const char* pattern) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return out;
}

std::string GetMemorizedFilesPattern(int kind, std::string* pattern) {
  const std::string sub = module().program_folder + identity().folder;
  const std::string folder = sub + "\\DATFILES\\";
  // _mkdir makes one level at a time, so the module folder comes first. A folder that already
  // exists merely fails the call, and the result is ignored.
  _mkdir(sub.c_str());
  _mkdir((sub + "\\DATFILES").c_str());
  if (pattern) {
    const MemorizedKindNames* names = KindNames(kind);
    *pattern = folder + (names ? names->pattern : "");
  }
  return folder;
}

std::vector<std::string> MemorizedKindFiles(int kind, std::vector<std::string>* names) {
  std::string pattern;
  const std::string folder = GetMemorizedFilesPattern(kind, &pattern);
  std::vector<std::string> paths;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return paths;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    paths.push_back(folder + found.cFileName);
    if (names) names->push_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return paths;
}

std::string MakeNewMemorizedFileName(int kind) {
  std::vector<std::string> names;
  MemorizedKindFiles(kind, &names);
  unsigned long highest = 0;
  for (const std::string& name : names) {
    // The part before the first dot is read as hexadecimal. With 00000003 and 0000000A in use the
    // highest is 10, so the new name is 0000000B; unlike MakeNewModuleFileName, gaps are not
    // reused.
    const unsigned long n = strtoul(name.substr(0, name.find('.')).c_str(), nullptr, 16);
    if (n > highest) highest = n;
  }
  char file[32];
  const MemorizedKindNames* kind_names = KindNames(kind);
  snprintf(file, sizeof file, "%08lX%s", highest + 1, kind_names ? kind_names->extension : "");
  return GetMemorizedFilesPattern(kind, nullptr) + file;
}

}  // namespace vxlog
