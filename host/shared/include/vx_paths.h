// Paths and file names, and the words of command texts. A path's folder
// ends at its last '\' or ':'.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// The module's file name and its folder (ending in '\' or ':'); either
// pointer may be null. False when the name cannot be read.
bool GetModulePaths(HMODULE module, std::string* full_path, std::string* folder);
// folder (the program folder when null or empty), a '\' unless it ends in
// one, then name.
std::string BuildProgramPath(const char* folder, const char* name);
// Adds a '\' to a non-empty path that does not end in one.
void AppendBackslash(std::string& path);
std::string GetPathFolder(const std::string& path);
std::string GetPathFileName(const std::string& path);
// Cuts the text at its last '.'.
void StripExtension(std::string& name);
// The file name's extension with its dot, "" when it has none.
std::string GetPathExtension(const std::string& path);
// Cuts at the last '.' and appends the new extension (given with its dot).
void ReplaceExtension(std::string& path, const char* extension);

bool FileExists(const char* path);
// The find record of the path (zeroed first); true when found.
bool GetFileFindData(const char* path, WIN32_FIND_DATAA* out);

// Copies the first word of text (up to a blank or tab; at most `length`
// characters when not 0) into out; answers the rest of the text from the
// delimiter on, or null at the end of the text.
const char* CopyToken(std::string* out, const char* text, size_t length = 0);
// The first character that is neither blank nor tab; null when none.
const char* SkipBlanks(const char* text);

}  // namespace vxh
