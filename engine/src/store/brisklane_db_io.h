// File helpers of the interval writer: whole writes, and a day file
// written under a temporary name in the same folder and moved into place,
// so that a failed write leaves the old file. (Whole small files go through
// ReplaceFileWhole, profile_file.h.)
#pragma once

#include <windows.h>

#include <string>

// The folder part of a path (without the final '\').
std::string FolderOf(const std::string& path);

// A temporary file of our own in the folder, created empty and open for
// writing. Its name goes into *name; INVALID_HANDLE_VALUE on failure.
HANDLE CreateTempFileIn(const std::string& folder, std::string* name);

// True when all count bytes were written.
bool WriteAll(HANDLE file, const void* data, DWORD count);

// Moves the written temporary file over path; on failure deletes it.
bool ReplaceWithTemp(const std::string& temp, const std::string& path);
