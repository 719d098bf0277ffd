// The program folder, found once from the executable's path.
#include "vx_program_folder.h"

namespace vxh {
namespace {
std::string g_program_folder;
}

// The result keeps its trailing backslash, so callers append a file name directly. A failed or cut
// path gives an empty string.
std::string module_folder(HMODULE module) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::string folder(path, n);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

void InitProgramFolder(HMODULE module) { g_program_folder = module_folder(module); }

void SetProgramFolderForTest(const std::string& folder_with_backslash) {
  g_program_folder = folder_with_backslash;
}

const std::string& GetProgramFolderPath() {
  // An empty folder counts as not yet found, so a failed lookup is tried again on the next call.
  if (g_program_folder.empty()) InitProgramFolder();
  return g_program_folder;
}

HMODULE load_program_library(const char* file_name) {
  std::string path = GetProgramFolderPath() + file_name;
  // With a full path, this flag makes Windows look for the library's own dependencies in its
  // folder first.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace vxh
