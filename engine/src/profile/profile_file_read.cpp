// Reading a profile file into an AnalysisProfile.
#include <windows.h>

#include <cstring>
#include <string>

#include "analysis_profile.h"
#include "server_list.h"
#include "engine_settings.h"
#include "filters.h"
#include "password_scramble.h"
#include "profile_file.h"
#include "profile_file_keys.h"
#include "profile_file_text.h"
#include "vx_ui.h"
#include "zazidiro_settings.h"
#include "export_barrier.h"

namespace {

constexpr int kMaxServers = 256;
// Larger files are not ours; reading them whole would only waste memory.
constexpr DWORD kMaxFileSize = 16u << 20;
// Each criterion text is kept to what its 400-byte buffer holds.
constexpr size_t kCriterionLimit = 398;

// False for a file that is missing, empty, too large or cut short while reading. The size is
// checked before the buffer is made, and a non-zero high part means 4 GB or more.
bool ReadWholeFile(const char* path, std::string& out) {
  // Sharing is for reading only, so nobody can open the file for writing while it is read, and the
  // open fails while somebody holds it for writing.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size > 0 && size <= kMaxFileSize;
  if (ok) {
    out.resize(size);
    DWORD done = 0;
    ok = ReadFile(file, out.data(), size, &done, nullptr) && done == size;
  }
  CloseHandle(file);
  return ok;
}

void Copy(char* field, size_t capacity, const std::string& value) {
  VXUI_BufCopy(field, value.c_str(), static_cast<int>(capacity));
}

// The writer calls the same ScrambleProfileString to scramble, so reading back relies on a second
// pass undoing the first. The caller's text is not changed, since the parameter is a copy.
std::string Unscrambled(std::string value) {
  if (!value.empty()) ScrambleProfileString(value.data());
  return value;
}

// The stored log path without its protocol prefix.
std::string StripProtocol(const std::string& path) {
  size_t mark = path.find("://");
  if (mark != std::string::npos) {
    size_t start = mark + 3;
    if (start < path.size() && path[start] == '/') ++start;
    return path.substr(start);
  }
  // The ODBC prefix has no "://"; kept, it would be written twice next time.
  if (PrefixToProtocol(path.c_str()) == LOGPROTOCOL_ODBC) return SkipProtocolPrefix(path.c_str());
  return path;
}

void ReadServers(const ProfileSection& s, ServerList& list) {
  bool first = true;
  for (int i = 0; i < kMaxServers; ++i) {
    // The first server's keys carry no number and the second's end in 2: LogFilePath,
    // LogFilePath2, and so on up to LogFilePath256. WriteServers numbers them in the same way.
    const std::string n = i == 0 ? "" : std::to_string(i + 1);
    std::string path = s.Text("LogFilePath" + n, SERVERINFO_PATH_LEN - 2);
    if (path.empty()) continue;  // a gap does not end the list
    // The list has one protocol, taken from the first path that is not empty. It must be read from
    // the full path, before StripProtocol removes the prefix; the prefixes of later paths are
    // dropped without being looked at.
    if (first) ServerList_SetProtocol(&list, PrefixToProtocol(path.c_str()));
    first = false;
    std::string name = s.Text("ServerName" + n, SERVERINFO_NAME_LEN - 2);
    std::string user = Unscrambled(s.Text("LogFileUsername" + n, SERVERINFO_USER_LEN - 2));
    std::string password = Unscrambled(s.Text("LogFilePassword" + n, SERVERINFO_PASSWORD_LEN - 2));
    ServerList_AddServer(&list, name.c_str(), StripProtocol(path).c_str(), user.c_str(), password.c_str());
    // SecureZeroMemory is used because the compiler may leave out an ordinary clearing of a string
    // that is about to be destroyed.
    SecureZeroMemory(password.data(), password.size());
  }
}

// A number field of the key table: 1 and 2 bytes unsigned, 4 signed.
void SetNumber(char* field, size_t size, int value) {
  // The casts keep only the low bytes: 300 read into a 1-byte field becomes 44, and 70000 in a
  // 2-byte field becomes 4464. memcpy is used because the field is known only by its address and
  // size.
  if (size == 1) {
    BYTE v = static_cast<BYTE>(value);
    memcpy(field, &v, sizeof v);
  } else if (size == 2) {
    WORD v = static_cast<WORD>(value);
    memcpy(field, &v, sizeof v);
  } else {
    INT32 v = value;
    memcpy(field, &v, sizeof v);
  }
}

void ReadProfileSection(const ProfileSection& s, AnalysisProfile& p) {
  // Older files hold one home page path in place of folder and page names.
  std::string old_home = s.Text("HomePageName", 254);
  // A key missing from the file still sets its field, to an empty text or to 0, so what
  // AnalysisProfile_Init put there does not survive. The two home page fields are the exception
  // when the older key is present.
  for (size_t i = 0; i < kProfileKeyCount; ++i) {
    const ProfileKey& k = kProfileKeys[i];
    if (k.homePage && !old_home.empty()) continue;
    // For the Servers entry the offset is 0 and this pointer is not used.
    char* field = reinterpret_cast<char*>(&p) + k.offset;
    switch (k.kind) {
      case ProfileKeyKind::Servers:
        ServerList_SetIsCluster(&p.Servers, s.Int("IsServerCluster"));
        ReadServers(s, p.Servers);
        break;
      case ProfileKeyKind::Text: Copy(field, k.size, s.Text(k.key, k.readLimit)); break;
      case ProfileKeyKind::Scrambled: {
        std::string value = Unscrambled(s.Text(k.key, k.readLimit));
        Copy(field, k.size, value);
        SecureZeroMemory(value.data(), value.size());
        break;
      }
      case ProfileKeyKind::Secret: {
        std::string value = ReadScrambledOrClear(s.Text(k.key, k.readLimit));
        Copy(field, k.size, value);
        SecureZeroMemory(value.data(), value.size());
        break;
      }
      case ProfileKeyKind::Number:
      // A flag is read like any number, so a stored 5 stays 5 in the field; it becomes 1 only when
      // written.
      case ProfileKeyKind::Flag: SetNumber(field, k.size, s.Int(k.key)); break;
    }
  }
  if (!old_home.empty()) {
    // "C:\web\index.htm" is split after its last separator into the folder "C:\web\" and the page
    // "index.htm". With no separator neither field is set here, and as the loop passed over both,
    // they keep their values from AnalysisProfile_Init.
    size_t sep = old_home.find_last_of("\\/:");
    if (sep != std::string::npos) {
      Copy(p.HomePageDefaults, sizeof p.HomePageDefaults, old_home.substr(sep + 1));
      Copy(p.HomePageBaseDir, sizeof p.HomePageBaseDir, old_home.substr(0, sep + 1));
    }
  }
}

// The base name after the last '\' or ':' without its last extension.
std::string BaseName(const char* path) {
  // Only the last extension goes: "C:\data\0000001A.wlp" gives "0000001A", and "a.b.wlp" gives
  // "a.b".
  std::string name = path;
  size_t sep = name.find_last_of("\\:");
  if (sep != std::string::npos) name.erase(0, sep + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// True only for a list of exactly one entry with this very text. A null list is not the default,
// so the negated tests in ReadFilter hold for it.
bool IsDefaultPattern(const FilterString* list, const char* pattern) {
  return list && !list->next && list->text && strcmp(list->text, pattern) == 0;
}

// Looks at the first entry only; entries after an empty first one do not count.
bool HasValue(const FilterString* list) { return list && list->text && list->text[0]; }

// Unlike !IsDefaultPattern, this is false for a null or empty list, so an ad criterion nobody
// filled in does not switch its bit on.
bool IsSetPattern(const FilterString* list) {
  return list && list->text && list->text[0] && strcmp(list->text, "*") != 0;
}

// Reads one filter section; false when its FilterType is unknown (the
// filter is freed then). An empty name gives a null filter and true.
bool ReadFilter(const ProfileSection& s, Filter** out) {
  *out = nullptr;
  std::string name = s.Text("Name", FILTER_NAME_LEN - 2);
  if (name.empty()) return true;
  std::string type = s.Text("FilterType", kCriterionLimit);
  bool include;
  // A missing FilterType reads as an empty text and is refused like an unknown one. The test comes
  // before the allocation, so returning false leaves nothing to free.
  if (VXUI_stricmpf(type.c_str(), "include") == 0)
    include = true;
  else if (VXUI_stricmpf(type.c_str(), "exclude") == 0)
    include = false;
  else
    return false;

  Filter* f = AllocateBlankFilter();
  if (!f) return false;
  Copy(f->Name, sizeof f->Name, name);
  f->FilterType = include ? FILTER_INCLUDE : FILTER_EXCLUDE;

  auto text = [&s](const char* key, const char* fallback = "") { return s.Text(key, kCriterionLimit, fallback); };
  auto patterns = [&](const char* key, FilterString** list, const char* absent = "") {
    FilterStringToStruct(text(key, absent).c_str(), list, 1);
  };
  // Every criterion: an "Enabled" key decides its bit; without one, the
  // contents do.
  auto enable = [&](const char* key, UINT32 bit, bool by_contents) {
    // Bits are only added, never cleared. A key that is present with 0 leaves the bit off whatever
    // the lists hold. by_contents is worked out at the call, so a criterion's fields must be
    // filled before enable is called for it.
    auto value = s.Get(key);
    if (value ? s.Int(key) != 0 : by_contents) f->dwFlags |= bit;
  };
  // Stands in for a missing key in the named lists below: an include filter then gets "*", the
  // very pattern IsDefaultPattern tests for, and an exclude filter gets an empty text.
  const char* list_default = include ? "*" : "";

  ReturnCodeStringToStruct(text("ReturnCodes").c_str(), f);
  // The first code that leaves the bit off differs by type: -1 for an include filter, 0 for an
  // exclude filter.
  enable("ReturnCodesEnabled", FILTER_RETURNCODES, include ? f->ReturnCodes[0] != -1 : f->ReturnCodes[0] != 0);

  patterns("Users", &f->Users);
  AddressRangeStringToStruct(text("AddressRange").c_str(), &f->AddressRanges);
  SubnetStringToStruct(text("Subnet").c_str(), &f->Subnets);
  enable("UsersEnabled", FILTER_USERS, include ? !IsDefaultPattern(f->Users, "*") : HasValue(f->Users));

  patterns("MultiHomeDomain", &f->MultiHomeDomain);
  enable("MultiHomeDomainEnabled", FILTER_MULTIHOME,
         include ? !IsDefaultPattern(f->MultiHomeDomain, "*") : HasValue(f->MultiHomeDomain));

  patterns("Directory", &f->Directory);
  f->IncludeSubDirs = s.Int("IncludeSubDirs");
  f->DirectoryCaseSensitive = s.Int("DirectoryCaseSensitive");
  // An include filter takes in every folder only with "/" and its subfolders, so Directory=/ with
  // IncludeSubDirs=1 leaves the bit off, while the same folder with IncludeSubDirs=0 sets it.
  enable("DirectoryEnabled", FILTER_DIRECTORY,
         include ? f->IncludeSubDirs == 0 || !IsDefaultPattern(f->Directory, "/") : HasValue(f->Directory));

  patterns("Files", &f->Files);
  f->FilesCaseSensitive = s.Int("FilesCaseSensitive");
  f->IncludeDefaultPages = s.Int("IncludeDefaultPages");
  enable("FilesEnabled", FILTER_FILES, include ? !IsDefaultPattern(f->Files, "*.*") : HasValue(f->Files));

  std::string referrer = text("Referrer");
  // Only a file without ReferrerEnabled gets this special case; the text "(No Referrer)" is then
  // parsed with 0 instead of 1 as the last argument.
  bool no_referrer = !s.Get("ReferrerEnabled") && VXUI_stricmpf(referrer.c_str(), "(No Referrer)") == 0;
  FilterStringToStruct(referrer.c_str(), &f->Referrer, no_referrer ? 0 : 1);
  enable("ReferrerEnabled", FILTER_REFERRER, include ? !IsDefaultPattern(f->Referrer, "*") : HasValue(f->Referrer));

  f->EntryPage = EntryPageFilter_New(text("EntryPage").c_str());
  f->EntryPageCaseSensitive = s.Int("EntryPageCaseSensitive");
  // The contents are not consulted here: without its key the entry page criterion stays off.
  enable("EntryPageEnabled", FILTER_ENTRYPAGE, false);

  FilterStringToStruct(text("AdClick").c_str(), &f->AdClick, 0);
  FilterStringToStruct(text("AdView").c_str(), &f->AdView, 0);
  enable("AdsEnabled", FILTER_ADS, IsSetPattern(f->AdView) || IsSetPattern(f->AdClick));

  patterns("SearchKeywords", &f->SearchKeywords);
  // Include and exclude filters share this test: an empty list and a lone "*" both leave the bit
  // off.
  enable("SearchKeywordsEnabled", FILTER_SEARCHKEYWORDS,
         HasValue(f->SearchKeywords) && !IsDefaultPattern(f->SearchKeywords, "*"));

  // Like user names, browsers and the Domino criteria match everything when
  // an include filter does not name them.
  struct NamedList {
    const char* key;
    const char* enabled;
    FilterString** list;
    // DominoCmd and DominoArg carry the same bit. As enable only adds bits, either of them is
    // enough to set it.
    UINT32 bit;
  } named[] = {
      {"Username", "UsernameEnabled", &f->Username, FILTER_USERNAME},
      {"Browser", "BrowserEnabled", &f->Browser, FILTER_BROWSER},
      {"DominoDb", "DominoDbEnabled", &f->DominoDb, FILTER_DOMINO_DB},
      {"DominoView", "DominoViewEnabled", &f->DominoView, FILTER_DOMINO_VIEW},
      {"DominoDoc", "DominoDocEnabled", &f->DominoDoc, FILTER_DOMINO_DOC},
      {"DominoCmd", "DominoCmdEnabled", &f->DominoCmd, FILTER_DOMINO_CMD},
      {"DominoArg", "DominoArgEnabled", &f->DominoArg, FILTER_DOMINO_CMD},
  };
  f->UsernameCaseSensitive = s.Int("UsernameCaseSensitive");
  f->UsernameAll = s.Int("UsernameAll");
  for (const NamedList& n : named) {
    patterns(n.key, n.list, list_default);
    enable(n.enabled, n.bit, include ? !IsDefaultPattern(*n.list, "*") : HasValue(*n.list));
  }

  auto days = s.Get("Days");
  // Without a Days key the mask gets the value that the next line takes as no restriction: all
  // days for include, none for exclude.
  f->DayMask = days ? DayStringToMask(text("Days").c_str()) : (include ? FILTER_ALL_DAYS : 0);
  enable("DaysEnabled", FILTER_DAYS, include ? f->DayMask != FILTER_ALL_DAYS : f->DayMask != 0);

  // The fallback 1 keeps the hour criterion off in files that lack these keys, since only 0 sets
  // the bit without HourEnabled.
  f->HourAllNone = s.Int("HourAll/None", 1);
  f->HourBegin = s.Int("HourBegin", 8);
  f->HourEnd = s.Int("HourEnd", 17);
  enable("HourEnabled", FILTER_HOURS, f->HourAllNone == 0);

  // Has to follow every enable call: a filter that ended up with no criterion at all is given
  // ENABLE_DEFAULT, and that shows only once all bits are settled.
  if (s.Int("DefaultOveride") == 1 || f->dwFlags == 0) f->dwFlags |= ENABLE_DEFAULT;
  *out = f;
  return true;
}

// Reads [Filter1], [Filter2], ... onto the end of the profile's list; false
// when a filter type is unknown.
bool ReadFilters(const ProfileText& text, AnalysisProfile& p) {
  // Numbering must be unbroken: with [Filter1] and [Filter3] only the first is read. A filter
  // without a name ends the list too. On false, the filters read before it are already on the
  // profile's list.
  for (int n = 1;; ++n) {
    const ProfileSection* s = text.Section("Filter" + std::to_string(n));
    if (!s) return true;
    Filter* f = nullptr;
    if (!ReadFilter(*s, &f)) return false;
    if (!f) return true;
    AddFilterToProfile(f, &p, -1);
  }
}

ZAZidiro* ReadZAZidiro(const ProfileText& text, const char* name) {
  const ProfileSection* s = text.Section(name);
  if (!s) return nullptr;
  // The look-up function holds a pointer into the ProfileText, so it may be used only while that
  // object lives.
  return ZAZidiro_ReadSection([s](const std::string& key) { return s->Get(key); });
}

}  // namespace

extern "C" QUILLAN_API WORD WINAPI ReadCyberFile(const char* path, AnalysisProfile* profile) try {
  if (!path || !profile) return 0;
  std::string bytes;
  // Done before the profile is touched, so a file that cannot be read leaves the caller's profile
  // as it was. A later failure in ReadFilters returns 0 with the profile partly filled.
  if (!ReadWholeFile(path, bytes)) return 0;
  AnalysisProfile_Init(profile);
  // Comes before ReadProfileSection, which adds the file's servers to this list.
  ServerList_FreeContents(&profile->Servers);

  ProfileText text(bytes);
  static const ProfileSection kEmpty;
  const ProfileSection* main = text.Section("Profile");
  // A file without [Profile] is not refused: it reads as if every key were missing, and its
  // filters are still read.
  ReadProfileSection(main ? *main : kEmpty, *profile);

  // The name comes from the path and not from the file's contents, so a copied or renamed file is
  // saved again under its new name. The extension is set to "wlp" whatever the path ends in.
  Copy(profile->szFileName, sizeof profile->szFileName, BaseName(path));
  Copy(profile->szFileExt, sizeof profile->szFileExt, "wlp");
  // The protocol is known only after ReadProfileSection has seen the log paths. For FTP and HTTP
  // the engine-wide setting then replaces the IncrementalUpdate value read from the file.
  UINT32 protocol = ServerList_GetProtocol(&profile->Servers);
  if (protocol == LOGPROTOCOL_FTP || protocol == LOGPROTOCOL_HTTP)
    profile->IncrementalUpdate = Engine_Settings().ftpDownloadMode;

  if (!ReadFilters(text, *profile)) return 0;
  profile->lpZAZidiroIP = ReadZAZidiro(text, "ZAZidiroIP");
  profile->lpZAZidiroAuthUser = ReadZAZidiro(text, "ZAZidiroAuthUser");
  // The Version key in the file is not read; a profile that loads always gets the current version.
  profile->wVersion = PROFILE_VERSION;
  return PROFILE_VERSION;
} QUILLAN_BARRIER(0)
