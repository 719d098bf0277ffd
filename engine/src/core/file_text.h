// Reading one of our own text files whole.
#pragma once

#include <windows.h>

#include <string>

// Reads the rest of an open file into text. Fails on a read error, a short
// read, or a file over 64 MB (none of our text files comes near that).
bool ReadWholeFile(HANDLE file, std::string& text);
