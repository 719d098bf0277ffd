// Names of profile files in the engine's data folder. Names reach the
// engine from the module and from remote administration, so every one is
// checked before a file is opened, written or deleted under it.
#pragma once

#include <string>

// True when name is a plain file name: not empty, no drive, folder, UNC
// path, "..", stream (':'), wildcard, control character or device name
// (CON, NUL, COM1, ...), and no trailing dot or blank.
bool IsPlainFileName(const char* name);

// The data folder with its trailing backslash.
std::string ProfileDataFolder();

// Data folder + name + "." + ext; empty when the result would not be a
// plain file name or would not fit a MAX_PATH buffer.
std::string ProfileFilePath(const char* name, const char* ext);

// The next unused base name for files of extension ext in the data folder:
// the largest hexadecimal base name among them (0 for a name that is not
// one) plus one, as "%08X" ("00000001" for none).
std::string NextProfileBaseName(const char* ext);

// Gives the next unused profile file name in the data folder: the largest
// hexadecimal base name among its "*.wlp" files (0 for a name that is not
// one) plus one, as "%08X", and the extension "wlp". name_out and ext_out
// hold PROFILE_FILENAME_LEN and PROFILE_FILEEXT_LEN bytes; path_out, when not
// null, MAX_PATH bytes and receives the full path.
void __BuildUniqueCyberFileName(char* path_out, char* name_out, char* ext_out);
