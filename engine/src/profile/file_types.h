// File-type lists ("DocumentTypes", "DownloadTypes") and plain word lists
// ("USDomains", "FetchTitleTypes") of the module INI's [Defaults] section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillan_report_files.h"

constexpr uint16_t kWordListSlots = 100;

// Reads [Defaults] key of an INI file (default when absent) into a new
// 100-slot array of malloc'ed words, split at blanks, semicolons and commas.
// Null when memory runs out. `settings` is not read.
char** LoadLanguageDefaults(const char* iniPath, void* settings, uint16_t* count, const char* key,
                            const char* defaultValue);

// The same lists split from a value already read (value is changed while
// split; sizes as read: 300 bytes for a word list, 1024 for file types).
char** WordListFromText(char* value, uint16_t* count);
FileType** FileTypesFromText(char* value, uint16_t* count);
constexpr size_t kWordListValueSize = 300;
constexpr size_t kFileTypeValueSize = 1024;
