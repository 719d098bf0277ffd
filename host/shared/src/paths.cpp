/*
 * Small helpers that split, build and test paths and cut words out of text. A path is divided
 * after its last backslash or colon, so GetPathFolder and GetPathFileName give two parts that join
 * back to the whole.
 */
#include "vx_paths.h"

#include <cstring>

#include "vx_program_folder.h"

namespace vxh {
namespace {
size_t folder_end(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? 0 : at + 1;
}
}  // namespace

bool GetModulePaths(HMODULE module, std::string* full_path, std::string* folder) {
  char name[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, name, MAX_PATH);
  // A length equal to the buffer size means the path was cut short, so it counts as failure.
  if (n == 0 || n >= MAX_PATH) return false;
  if (full_path) *full_path = name;
  if (folder) *folder = GetPathFolder(name);
  return true;
}

std::string BuildProgramPath(const char* folder, const char* name) {
  std::string path = folder && *folder ? folder : GetProgramFolderPath();
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + (name ? name : "");
}

void AppendBackslash(std::string& path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
}

std::string GetPathFolder(const std::string& path) { return path.substr(0, folder_end(path)); }

std::string GetPathFileName(const std::string& path) { return path.substr(folder_end(path)); }

void StripExtension(std::string& name) {
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
}

std::string GetPathExtension(const std::string& path) {
  // Only the file part is searched: C:\a.b\c has no extension, although its folder name holds a
  // dot.
  std::string file = GetPathFileName(path);
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

void ReplaceExtension(std::string& path, const char* extension) {
  StripExtension(path);
  path += extension ? extension : "";
}

// Also true for a folder, as only the existence of attributes is tested.
bool FileExists(const char* path) {
  return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool GetFileFindData(const char* path, WIN32_FIND_DATAA* out) {
  *out = WIN32_FIND_DATAA{};
  if (!path || !*path) return false;
  HANDLE find = FindFirstFileA(path, out);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

const char* CopyToken(std::string* out, const char* text, size_t length) {
  out->clear();
  if (!text) return nullptr;
  size_t word = strcspn(text, " \t");
  // A length of 0 means no limit. The limit shortens only the copy: "abc def" with 2 stores "ab"
  // but returns the position after "abc", ready for SkipBlanks, or null when the text ends there.
  out->assign(text, length && length < word ? length : word);
  return text[word] ? text + word : nullptr;
}

const char* SkipBlanks(const char* text) {
  if (!text) return nullptr;
  text += strspn(text, " \t");
  return *text ? text : nullptr;
}

}  // namespace vxh
