// Reading and writing the file-type and word lists of the module INI.
#include "file_types.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "report_language_paths.h"
#include "safe_numbers.h"
#include "export_barrier.h"

// Converts the list values of the module INI to arrays of 100 slots and back. Reading fetches the
// value into a fixed buffer, walks its words in place with for_each_word and turns each into a
// copied string or a FileType record. File-type lists are not split at commas, because a comma
// parts name and kind inside "{name,kind}". Writing formats each record in that same form and
// keeps the joined text within what the reading buffer can hold.
static_assert(sizeof(FileType) == 304, "FileType is 304 bytes");

namespace {

constexpr size_t kFileTypeTextMax = kFileTypeValueSize - 1;
constexpr size_t kWordListTextMax = kWordListValueSize - 1;

void copy_name(char* field, const char* text, size_t length) {
  if (length > sizeof(FileType::name) - 1) length = sizeof(FileType::name) - 1;
  memcpy(field, text, length);
  field[length] = '\0';
}

// Calls take(word) for each word of text between separators.
template <typename Take>
bool for_each_word(char* text, const char* separators, Take take) {
  for (char* p = text; *p;) {
    size_t skip = strspn(p, separators);
    p += skip;
    if (!*p) break;
    size_t n = strcspn(p, separators);
    // The word is ended in place for the callback. The character is put back before either exit,
    // and n was measured beforehand, so the walk goes on correctly even if the callback shortens
    // the word.
    char saved = p[n];
    p[n] = '\0';
    bool go_on = take(p);
    p[n] = saved;
    if (!go_on) return false;
    p += n;
  }
  return true;
}

}  // namespace

char** LoadLanguageDefaults(const char* iniPath, void*, uint16_t* count, const char* key, const char* defaultValue) {
  char value[kWordListTextMax + 1] = "";
  GetPrivateProfileStringA("Defaults", key, defaultValue ? defaultValue : "", value, sizeof value, iniPath);
  return WordListFromText(value, count);
}

char** WordListFromText(char* value, uint16_t* count) {
  *count = 0;
  char** words = static_cast<char**>(calloc(kWordListSlots, sizeof(char*)));
  if (!words) return nullptr;
  for_each_word(value, " ;,", [&](const char* word) {
    // Word 101 ends the walk. The result of for_each_word is not used here, so the full array is
    // still returned.
    if (*count >= kWordListSlots) return false;
    char* copy = _strdup(word);
    if (copy) words[(*count)++] = copy;  // a word that cannot be copied is skipped
    return true;
  });
  return words;
}

extern "C" {

QUILLAN_API FileType* WINAPI CreateFileType(void) try {
  return static_cast<FileType*>(calloc(1, sizeof(FileType)));
} QUILLAN_BARRIER(nullptr)

QUILLAN_API void WINAPI FreeFileType(FileType* record) try { free(record); } QUILLAN_BARRIER()

QUILLAN_API FileType* WINAPI FileTypeHeaderStringToStruct(char* word) try {
  if (!word) return nullptr;
  FileType* record = CreateFileType();
  if (!record) return nullptr;
  // "{html,2}" gives the name "html" and kind 2. Braces without a comma are refused, and a word
  // without braces becomes a name with kind 0 from the zeroed record.
  char* open = strchr(word, '{');
  if (open && strchr(word, '}')) {
    char* comma = strchr(word, ',');
    if (!comma) {
      FreeFileType(record);
      return nullptr;
    }
    *comma = '\0';
    // The comma has just been overwritten with a terminator, so pointing at it yields an empty
    // name. The caller's text stays cut there.
    const char* name = open < comma ? open + 1 : comma;  // a comma before the brace names nothing
    copy_name(record->name, name, strlen(name));
    record->kind = static_cast<uint32_t>(SafeAtoi(comma + 1));
  } else {
    copy_name(record->name, word, strlen(word));
  }
  return record;
} QUILLAN_BARRIER(nullptr)

QUILLAN_API char* WINAPI FileTypeHeaderStructToString(const FileType* record) try {
  if (!record || record->kind >= 4) return nullptr;
  // The 10 extra bytes cover braces, comma, the single digit of a kind below 4 and the terminator:
  // "html" gets 14 bytes, and "{html,2}" needs 9.
  size_t size = strnlen(record->name, sizeof record->name) + 10;
  char* text = static_cast<char*>(malloc(size));  // the caller free()s it
  if (text) snprintf(text, size, "{%.*s,%u}", static_cast<int>(sizeof record->name - 1), record->name, record->kind);
  return text;
} QUILLAN_BARRIER(nullptr)

QUILLAN_API void WINAPI FreeFileTypesArray(FileType** array, uint16_t count) try {
  if (!array) return;
  // The slot limit keeps the loop inside the 100 allocated entries even when count is larger.
  for (uint16_t i = 0; i < count && i < kWordListSlots; ++i) FreeFileType(array[i]);
  free(array);
} QUILLAN_BARRIER()

QUILLAN_API FileType** WINAPI GetFileTypesFromIniFile(uint16_t* count, const char* key, const char* defaultValue) try {
  char value[kFileTypeTextMax + 1] = "";
  GetPrivateProfileStringA("Defaults", key, defaultValue ? defaultValue : "", value, sizeof value,
                           ReportFiles_ModuleIniPath().c_str());
  return FileTypesFromText(value, count);
} QUILLAN_BARRIER(nullptr)

}  // extern "C"

FileType** FileTypesFromText(char* value, uint16_t* count) {
  *count = 0;
  auto** array = static_cast<FileType**>(calloc(kWordListSlots, sizeof(FileType*)));
  if (!array) return nullptr;
  bool ok = for_each_word(value, " ;", [&](char* word) {
    if (*count >= kWordListSlots) return true;  // the array has no room for more
    FileType* record = FileTypeHeaderStringToStruct(word);
    // One refused word gives up the whole list, and the records made so far are freed below.
    if (!record) return false;
    array[(*count)++] = record;
    return true;
  });
  if (!ok) {
    FreeFileTypesArray(array, *count);
    return nullptr;
  }
  return array;
}

extern "C" {

QUILLAN_API int WINAPI WriteFileTypesToIniFile(uint16_t count, FileType** array, const char* key) try {
  std::string text;
  for (uint16_t i = 0; array && i < count; ++i) {
    char* word = FileTypeHeaderStructToString(array[i]);
    // A null record or one with a kind of 4 or more has no text form and is left out.
    if (!word) continue;
    // The list is read back into a buffer of this size; a word that would not fit is left out.
    if (text.size() + strlen(word) + 1 <= kFileTypeTextMax + 1) {
      text += word;
      text += ' ';
    }
    free(word);
  }
  // With its last blank the text has at most 1024 characters. Dropping that blank leaves 1023,
  // which fits the reading buffer together with the terminator.
  if (!text.empty()) text.pop_back();
  // An empty list is stored as an empty value, so the key stays present and the default text does
  // not come back at the next reading.
  return WritePrivateProfileStringA("Defaults", key, text.c_str(), ReportFiles_ModuleIniPath().c_str()) ? 1 : 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
