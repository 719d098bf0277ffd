// Log path expansion: relative prefixes and date tokens, and log URL
// splitting.
#pragma once

#include <windows.h>

#include "quillan_api.h"

// Working copy of a path during expansion.
constexpr size_t kLogPathWorkLen = 350;

extern "C" {
// Expands relative prefixes and date tokens of path against base_folder in
// place; returns path. An expansion longer than the caller's buffer of
// MAX_PATH characters holds (or than the working copy) is refused: the path
// becomes empty and the answer is null.
QUILLAN_API char* WINAPI NormalizeLogPath(char* path, const char* base_folder);
}

// Copies path to out (MAX_PATH) and expands it against the data folder.
void ExpandLogPath(char* out, const char* path);

// The LogProtocol of path (0 file, 1 ftp, 2 http, 4 odbc) and its parts,
// into out_path (path_size bytes) and out_host (host_size bytes; may be null
// with size 0). kLogUrlTooLong, with both outputs empty, when a part does not
// fit: a cut path or host would name another file or server.
int SplitLogURL(const char* path, char* out_path, size_t path_size, char* out_host, size_t host_size,
                unsigned short* out_port);
constexpr int kLogUrlTooLong = -1;

// For tests: expansion at a fixed "now".
char* NormalizeLogPathAt(char* path, const char* base_folder, time_t now);
