// The ".prx" file of a proxy profile: its [Profile] keys, its filter
// sections, and the exports that create, save, read and copy profiles.
//
// Keys are found only as "key=" at the start of a line of their own
// section, text values keep their whole field, filters keep their order
// through a save and a read, and a save replaces the file whole, so a
// failed save leaves the old profile.
#include "proxy_profile_file.h"

#include <cstddef>
#include <cstring>

#include "export_barrier.h"
#include "file_text.h"
#include "password_scramble.h"
#include "profile_file_names.h"
#include "profile_file_text.h"
#include "proxy_filters.h"
#include "vx_ui.h"
#include "vx_win_file.h"
#include "vx_win_handle.h"

namespace {

DWORD g_change_count = 0;

enum class KeyKind { Text, Scrambled, Number };

struct PrxKey {
  const char* key;
  KeyKind kind;
  size_t offset;
  size_t size;
};

#define PRX_KEY(name, kind, field) {name, kind, offsetof(ProxyProfile, field), sizeof(ProxyProfile::field)}

// The [Profile] keys in the order they are written.
constexpr PrxKey kProfileKeys[] = {
    PRX_KEY("Description", KeyKind::Text, Description),
    PRX_KEY("LogFilePath", KeyKind::Text, LogFilePath),
    PRX_KEY("LogFileUsername", KeyKind::Scrambled, LogFileUsername),
    PRX_KEY("LogFilePassword", KeyKind::Scrambled, LogFilePassword),
    PRX_KEY("ReportSaveToPath", KeyKind::Text, ReportSaveToPath),
    PRX_KEY("LogOwner", KeyKind::Text, LogOwner),
    PRX_KEY("DNSLookup", KeyKind::Number, DNSLookup),
    PRX_KEY("Brisklane", KeyKind::Number, Brisklane),
    PRX_KEY("RealtimeAnalysis", KeyKind::Number, RealtimeAnalysis),
    PRX_KEY("IncrementalUpdate", KeyKind::Number, IncrementalUpdate),
    PRX_KEY("RealtimeReportFrequency", KeyKind::Number, RealtimeReportFrequency),
    PRX_KEY("RealtimeReportInterval", KeyKind::Number, RealtimeReportInterval),
    PRX_KEY("RealtimeReports", KeyKind::Number, RealtimeReports),
    PRX_KEY("LogFileFormat", KeyKind::Number, LogFileFormat),
    PRX_KEY("ODBCBrisklane", KeyKind::Text, ODBCBrisklane),
};

#undef PRX_KEY

// The filters' pattern lists and whether their text is cut into items.
struct ListKey {
  const char* key;
  FilterString* ProxyFilter::*list;
  bool split;
};

constexpr ListKey kListKeys[] = {
    {"UsersByIP", &ProxyFilter::UsersByIP, true},
    {"Sites", &ProxyFilter::Sites, true},
    {"Keywords", &ProxyFilter::Keywords, true},
    {"AuthUsers", &ProxyFilter::AuthUsers, false},
};

const char* FieldOf(const ProxyProfile& p, const PrxKey& k) { return reinterpret_cast<const char*>(&p) + k.offset; }
char* FieldOf(ProxyProfile& p, const PrxKey& k) { return reinterpret_cast<char*>(&p) + k.offset; }

// Numbers are 1, 2 and 4 bytes wide, written as signed 32-bit values so
// that every one reads back through the same conversion.
long NumberOf(const char* field, size_t size) {
  if (size == 1) return static_cast<unsigned char>(*field);
  if (size == 2) {
    WORD v;
    memcpy(&v, field, sizeof v);
    return v;
  }
  UINT32 v;
  memcpy(&v, field, sizeof v);
  return static_cast<INT32>(v);
}

void SetNumber(char* field, size_t size, long value) {
  if (size == 1) {
    *field = static_cast<char>(value);
  } else if (size == 2) {
    auto v = static_cast<WORD>(value);
    memcpy(field, &v, sizeof v);
  } else {
    auto v = static_cast<UINT32>(value);
    memcpy(field, &v, sizeof v);
  }
}

// A line break inside a value would start a key of its own.
std::string OneLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}

void Line(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += '=';
  out += OneLine(value);
  out += "\r\n";
}

std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void WriteProfileSection(std::string& out, const ProxyProfile& p) {
  out += "[Profile]\r\nVersion=1\r\n";
  for (const PrxKey& k : kProfileKeys) {
    const char* field = FieldOf(p, k);
    switch (k.kind) {
      case KeyKind::Text: Line(out, k.key, Field(field, k.size)); break;
      case KeyKind::Scrambled: {
        std::string value = OneLine(Field(field, k.size));
        ScrambleProfileString(value.data());
        Line(out, k.key, value);
        SecureZeroMemory(value.data(), value.size());
        break;
      }
      case KeyKind::Number: Line(out, k.key, std::to_string(NumberOf(field, k.size))); break;
    }
  }
}

void WriteFilterSection(std::string& out, const ProxyFilter& f, int number) {
  out += "[Filter" + std::to_string(number) + "]\r\n";
  Line(out, "Name", Field(f.Name, sizeof f.Name));
  Line(out, "FilterType", f.FilterType == PROXY_FILTER_INCLUDE ? "include" : "exclude");
  for (const ListKey& k : kListKeys) {
    const FilterString* list = f.*k.list;
    if (!list) continue;
    char text[PROXY_FILTER_TEXT_LEN];
    FilterStructToString(list, text, sizeof text);
    Line(out, k.key, text);
  }
}

// Fills the profile's text and number fields from [Profile].
void ReadProfileSection(const ProfileSection& s, ProxyProfile& p) {
  for (const PrxKey& k : kProfileKeys) {
    char* field = FieldOf(p, k);
    if (k.kind == KeyKind::Number) {
      SetNumber(field, k.size, s.Int(k.key));
      continue;
    }
    std::string value = s.Text(k.key, k.size - 1);
    if (k.kind == KeyKind::Scrambled && !value.empty()) ScrambleProfileString(value.data());
    VXUI_BufCopy(field, value.c_str(), static_cast<int>(k.size));
    SecureZeroMemory(value.data(), value.size());
  }
}

// One [Filter<n>] section into a new filter; null with *damaged set when
// its type is neither include nor exclude, or memory ran out.
ProxyFilter* ReadFilterSection(const ProfileSection& s, bool* damaged) {
  const std::string type = s.Text("FilterType", 32);
  UINT32 kind = 0;
  if (_stricmp(type.c_str(), "include") == 0) kind = PROXY_FILTER_INCLUDE;
  if (_stricmp(type.c_str(), "exclude") == 0) kind = PROXY_FILTER_EXCLUDE;
  ProxyFilter* filter = kind ? AllocateBlankFilter() : nullptr;
  if (!filter) {
    *damaged = true;
    return nullptr;
  }
  filter->FilterType = kind;
  VXUI_BufCopy(filter->Name, s.Text("Name", sizeof filter->Name - 1).c_str(), sizeof filter->Name);
  for (const ListKey& k : kListKeys) {
    std::string text = s.Text(k.key, PROXY_FILTER_TEXT_LEN - 2);
    if (!text.empty()) FilterStringToStruct(text.c_str(), &(filter->*k.list), k.split ? 1 : 0);
  }
  return filter;
}

// The filter sections in file order, [Filter1] up to the first number
// that has none; false (and no filters) when one is damaged.
bool ReadFilters(const ProfileText& text, ProxyProfile& p) {
  FreeFiltersForProfile(&p);
  ProxyFilter** tail = &p.Filters;
  for (int n = 1;; ++n) {
    const ProfileSection* s = text.Section("Filter" + std::to_string(n));
    if (!s) return true;
    bool damaged = false;
    ProxyFilter* filter = ReadFilterSection(*s, &damaged);
    if (damaged) {
      FreeFiltersForProfile(&p);
      return false;
    }
    *tail = filter;
    tail = &filter->next;
  }
}

bool ReadFileText(const char* path, std::string& text) {
  vxw::FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && ReadWholeFile(file.get(), text) && !text.empty();
}

bool SamePath(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string ProxyProfileFileText(const ProxyProfile& profile) {
  std::string text;
  WriteProfileSection(text, profile);
  int number = 1;
  for (const ProxyFilter* f = profile.Filters; f; f = f->next) WriteFilterSection(text, *f, number++);
  return text;
}

bool WriteProxyProfileFile(const char* path, const ProxyProfile& profile) {
  if (!path || !*path) return false;
  std::string text = ProxyProfileFileText(profile);
  return vxw::ReplaceFileWhole(path, text);
}

bool ParseProxyProfileText(const std::string& text, ProxyProfile& profile) {
  ProfileText parsed(text);
  const ProfileSection* section = parsed.Section("Profile");
  if (!section) return false;
  ReadProfileSection(*section, profile);
  return ReadFilters(parsed, profile);
}

void NewProxyProfileName(char* path, char* name, const char* ext) {
  const std::string next = NextProfileBaseName(ext);
  if (name) VXUI_BufCopy(name, next.c_str(), PROXY_NAME_LEN);
  if (path) VXUI_BufCopy(path, ProfileFilePath(next.c_str(), ext).c_str(), MAX_PATH);
}

DWORD ProxyProfiles_ChangeCount() { return g_change_count; }
void ProxyProfiles_NoteChange() { ++g_change_count; }

extern "C" {

void WINAPI BuildProxyProfileFilename(char* path, const ProxyProfile* profile) try {
  if (!path) return;
  path[0] = '\0';
  if (!profile) return;
  const std::string name = Field(profile->name, sizeof profile->name);
  const std::string ext = Field(profile->extension, sizeof profile->extension);
  VXUI_BufCopy(path, ProfileFilePath(name.c_str(), ext.c_str()).c_str(), MAX_PATH);
} QUILLAN_BARRIER()

int WINAPI CreateProxyProfile(ProxyProfile* profile) try {
  if (!profile) return -1;
  VXUI_BufCopy(profile->extension, "prx", sizeof profile->extension);
  char path[MAX_PATH];
  NewProxyProfileName(path, profile->name, profile->extension);
  if (!profile->Filters) {
    if (ProxyFilter* everything = CreateNewIncludeFilter()) {
      VXUI_BufCopy(everything->Name, "Include Everything", sizeof everything->Name);
      profile->Filters = everything;
    }
  }
  bool written = WriteProxyProfileFile(path, *profile);
  ++g_change_count;
  return written ? 0 : -1;
} QUILLAN_BARRIER(-1)

int WINAPI UpdateProxyProfile(const char* path, ProxyProfile* profile) try {
  if (!path || !*path || !profile) return 0;
  bool written = WriteProxyProfileFile(path, *profile);
  // The profile's own file goes only once the new one is in place.
  char own[MAX_PATH];
  BuildProxyProfileFilename(own, profile);
  if (written && own[0] && !SamePath(own, path)) DeleteFileA(own);
  ++g_change_count;
  return written ? 1 : 0;
} QUILLAN_BARRIER(0)

int WINAPI ReadProxyProfile(const char* path, ProxyProfile* profile, int) try {
  if (!path || !profile) return 0;
  std::string text;
  if (!ReadFileText(path, text)) return 0;
  // Read into a record of its own, so a damaged file leaves the caller's
  // profile as it was.
  ProxyProfile read;
  ProxyProfile_Init(&read);
  if (!ParseProxyProfileText(text, read)) {
    ProxyProfile_FreeInternals(&read);
    return 0;
  }
  ProxyProfile_FreeInternals(profile);
  memcpy(profile, &read, sizeof read);
  return 1;
} QUILLAN_BARRIER(0)

int WINAPI MakeCopyOfProxyProfile(const ProxyProfile* src, ProxyProfile* dst) try {
  if (!src || !dst || src == dst) return 0;
  ProxyProfile_FreeInternals(dst);
  memcpy(dst, src, sizeof *dst);
  // What the source owns or holds open stays the source's: the copy gets its
  // own filters and starts without log sources, connection or module value.
  dst->Filters = CopyProxyFilterList(src->Filters);
  FileInfo_Init(&dst->logSources);
  dst->odbcConnection = nullptr;
  dst->moduleValue = 0;
  if (!dst->extension[0]) VXUI_BufCopy(dst->extension, "prx", sizeof dst->extension);
  char path[MAX_PATH];
  NewProxyProfileName(path, dst->name, dst->extension);
  return UpdateProxyProfile(path, dst);
} QUILLAN_BARRIER(0)

}  // extern "C"
