// Cutting paths into folder, file name and extension; the base INI's path.
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace {
// Length of the folder part: up to and with the last '\', '/' or ':'.
size_t FolderLength(const char* path) {
  size_t cut = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') cut = i + 1;
  return cut;
}
}  // namespace

extern "C" {

char* WINAPI VXUI_IsolateFilename(const char* path, char* out) try {
  std::string name = path ? path + FolderLength(path) : "";
  vxw::CopyBounded(out, VXUI_PATH_LEN, name.c_str());
  return out;
} VXW_BARRIER(out)

char* WINAPI VXUI_IsolateDirectory(const char* path, char* out) try {
  std::string folder = path ? std::string(path, FolderLength(path)) : "";
  vxw::CopyBounded(out, VXUI_PATH_LEN, folder.c_str());
  return out;
} VXW_BARRIER(out)

char* WINAPI VXUI_StripExtension(char* path) try {
  if (!path) return path;
  char* dot = strrchr(path + FolderLength(path), '.');
  if (dot) *dot = 0;
  return path;
} VXW_BARRIER(path)

char* WINAPI VXUI_GetConfigFilePath(char* out) try {
  char folder[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(nullptr, folder);
  return VXUI_ConstructFullFilename(folder, "VEXLANE.INI", out);
} VXW_BARRIER(out)

}  // extern "C"
