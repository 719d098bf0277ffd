// Reading and writing the link analysis settings. Absent keys give their
// defaults and values out of range are replaced by them as they are read.
// The profile is rewritten whole (a failed write leaves the old file) and a
// failed write is the writer's result.
#include "link_profile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "link_module.h"
#include "link_tables.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_file.h"
#include "vx_win_text.h"

namespace vxlink {

// Moves the settings between LinkAnalysisDataStruct and two files: the profile, with what belongs
// to one analysis, and the module's INI, with threads, timeouts, delay and agent.
// VXLA_GetLinkAnalysisDataStruct works out the paths first, then reads the profile, the INI and
// last the proxy keys of the base configuration. VXLA_WriteLinkAnalysisDataStruct sends the
// profile through a temporary copy and the INI directly, with IniWriter remembering any failure.
// The options sheet uses only the INI half. The rows of this table are matched by position with
// the limits array, so their order must not change alone.
const LinkReportLimit kReportLimits[10] = {
    {"BrokenLinks", 50, "Broken Links"},
    {"BrokenPages", 50, "Broken Pages"},
    {"OtherErrors", 50, "Other Errors"},
    {"NewPages", 50, "Newest Pages"},
    {"OldPages", 50, "Oldest Pages"},
    {"LargestPages", 10, "Largest/Slowest Pages"},
    {"GraphicsImages", 100, "Graphics Image List"},
    {"Thumbnails", 50, "Image Catalog"},
    {"Suggestions", 10, "Suggestions for Improvement"},
    {"Syntax", 50, "Syntax Errors"},
};

namespace {

constexpr char kMain[] = "Main";
constexpr char kFilters[] = "Filters";
// Also the first entry of kUserAgents, so the default can be picked from the Netiquette page's
// list.
constexpr char kDefaultUserAgent[] = "Vexlanes Devu Veredari";
constexpr char kDefaultAppTitle[] = "Devu Veredari";

// The Windows call returns an unsigned number; the cast brings a stored negative back, which the
// range checks can then refuse.
int ReadInt(const char* section, const char* key, int fallback, const char* file) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file));
}

// The array reference carries the field's size along, so CopyBounded knows the limit without a
// size argument.
template <size_t N>
void ReadText(const char* section, const char* key, const char* fallback, char (&field)[N], const char* file) {
  char text[2048];
  GetPrivateProfileStringA(section, key, fallback, text, sizeof text, file);
  vxw::CopyBounded(field, text);
}

// A stored password into its field: the scrambled form, or a clear value
// written before passwords were scrambled.
template <size_t N>
void ReadPassword(const char* key, char (&field)[N], const char* file) {
  char stored[82];
  GetPrivateProfileStringA(kMain, key, "", stored, sizeof stored, file);
  char plain[VXUI_PASSWORD_LEN];
  // A stored value that cannot be decoded gives an empty password rather than whatever the buffer
  // holds.
  if (!VXUI_DecryptPassword(stored, plain, sizeof plain)) plain[0] = 0;
  vxw::CopyBounded(field, plain);
  // Clears the password from the stack; SecureZeroMemory is not optimized away as a plain memset
  // before return may be.
  SecureZeroMemory(plain, sizeof plain);
}

// Any nonzero number sets the bit, which fits IniWriter::Flag storing the bit's own value instead
// of 1. The bit is also cleared explicitly, since flags may still hold it from an earlier read.
void ReadFlag(const char* key, int fallback, uint32_t bit, uint32_t* flags, const char* file) {
  if (ReadInt(kMain, key, fallback, file))
    *flags |= bit;
  else
    *flags &= ~bit;
}

// value, or fallback when it lies outside [low, high].
int InRange(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

void ReadFilters(LinkAnalysisDataStruct* data, const char* file) {
  // The structure may be filled more than once, so the previous array is released and the pointer
  // cleared before the early return for no filters.
  VXUI_MyFree(data->filters);
  data->filters = nullptr;
  data->numFilters = ReadInt(kFilters, "NumFilters", 0, file);
  if (data->numFilters <= 0) {
    data->numFilters = 0;
    return;
  }
  // A failed allocation leaves no filters; callers check the pointer.
  data->filters = static_cast<LinkFilter*>(VXUI_MyAlloc(sizeof(LinkFilter) * static_cast<size_t>(data->numFilters)));
  // numFilters keeps its count here while the pointer is null, so the pointer is what tells
  // whether there are filters; WriteProfileKeys tests it for that reason.
  if (!data->filters) return;
  // Keys count from 1 and the array from 0: Flag1 and URL1 fill filters[0].
  for (int n = 1; n <= data->numFilters; ++n) {
    LinkFilter& filter = data->filters[n - 1];
    char key[32];
    snprintf(key, sizeof key, "%s%d", "Flag", n);
    filter.flags = static_cast<uint32_t>(ReadInt(kFilters, key, 0, file));
    snprintf(key, sizeof key, "%s%d", "URL", n);
    char url[1024];
    GetPrivateProfileStringA(kFilters, key, "", url, sizeof url, file);
    // The join is given searchMode, so that setting must be read from the profile before the
    // filters are.
    LinkUrl_Join(data, nullptr, "", url, filter.url, data->searchMode, false);
  }
}

void ReadProxyKeys(LinkAnalysisDataStruct* data) {
  char base_ini[VXUI_PATH_LEN];
  VXUI_GetConfigFilePath(base_ini);
  char enable[16];
  GetPrivateProfileStringA("Defaults", "ProxyEnable", "", enable, sizeof enable, base_ini);
  // Only the first character counts: true, True and 1 turn the proxy on. Anything else, an absent
  // key included, leaves the proxy fields as they were.
  if (enable[0] != 't' && enable[0] != 'T' && enable[0] != '1') return;
  char proxy[256];
  GetPrivateProfileStringA("Defaults", "HTTPProxy", "", proxy, sizeof proxy, base_ini);
  data->proxyPort = 80;
  // The text cache:3128 gives host cache and port 3128; plain cache keeps port 80.
  if (char* colon = strchr(proxy, ':')) {
    *colon = 0;
    data->proxyPort = atoi(colon + 1);
  }
  vxw::CopyBounded(data->proxyHost, proxy);
  char stored[VXUI_PASSWORD_LEN];
  GetPrivateProfileStringA("Defaults", "HTTPProxyAuth", "", stored, sizeof stored, base_ini);
  char plain[VXUI_PASSWORD_LEN];
  if (!VXUI_DecryptPassword(stored, plain, sizeof plain)) plain[0] = 0;
  vxw::CopyBounded(data->httpProxyAuth, plain);
  SecureZeroMemory(plain, sizeof plain);
}

// Derives the paths from the module's location and the profile's name, so each profile name has
// its own data folder. It has to run before anything that uses datPath, iniPath or profilePath.
void SetPaths(LinkAnalysisDataStruct* data, const char* profile) {
  HINSTANCE instance = ModuleInstance();
  VXUI_GetLocalDirectory(instance, data->programFolder);
  GetLocalSubPath(instance, data->moduleFolder);
  GetModuleIniFile(instance, data->iniPath);
  char name[VXUI_PATH_LEN];
  VXUI_IsolateFilename(profile, name);
  VXUI_StripExtension(name);
  std::string folder = std::string(data->moduleFolder) + name + "\\";
  vxw::CopyBounded(data->dataFolder, folder.c_str());
  // The parent comes first, because CreateDirectoryA makes only the last folder of a path. It
  // fails if the folder exists, and that result is ignored.
  CreateDirectoryA(data->moduleFolder, nullptr);
  CreateDirectoryA(data->dataFolder, nullptr);
  VXUI_ConstructFullFilename(data->dataFolder, "DOZAZADO.DAT", data->datPath);
  VXUI_ConstructFullFilename(data->dataFolder, "DOZAZADO.REF", data->refPath);
  VXUI_ConstructFullFilename(data->dataFolder, "DOZAZADO.DYD", data->dydPath);
  vxw::CopyBounded(data->profilePath, profile);
}

void CountPages(LinkAnalysisDataStruct* data) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  // With no data file pageCount keeps the value it had.
  if (!GetFileAttributesExA(data->datPath, GetFileExInfoStandard, &info)) return;
  unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Division drops an incomplete record at the end: a file two and a half records long counts as 2
  // pages.
  data->pageCount = static_cast<int32_t>(size / sizeof(LinkPageRecord));
}

// Writes of one settings file; the first failure is kept.
class IniWriter {
 public:
  // Keeps only the pointer, so the path must outlive the writer.
  explicit IniWriter(const char* file) : file_(file) {}
  void Text(const char* section, const char* key, const char* value) {
    // The write stands to the left of &&, so it is still attempted after an earlier failure; the
    // other way round, the first failure would stop all later writes.
    ok_ = WritePrivateProfileStringA(section, key, value, file_) && ok_;
  }
  void Int(const char* key, int value) { ok_ = VXUI_WritePrivateProfileInt(kMain, key, value, file_) && ok_; }
  void Flag(const char* key, uint32_t flags, uint32_t bit) { Int(key, (flags & bit) ? static_cast<int>(bit) : 0); }
  void Password(const char* key, const char* plain) {
    char stored[VXUI_PASSWORD_LEN];
    // A failed encryption counts as a failed write, and WriteProfileFile then leaves the old
    // profile in place.
    ok_ = VXUI_EncryptPassword(plain, stored, sizeof stored) && ok_;
    Text(kMain, key, stored);
  }
  bool ok() const { return ok_; }

 private:
  const char* file_;
  bool ok_ = true;
};

void WriteProfileKeys(const LinkAnalysisDataStruct* data, const char* file, IniWriter& w) {
  w.Flag("CaseSensitive", data->flags, LINK_CASE_SENSITIVE);
  w.Text(kMain, "Description", data->description);
  w.Text(kMain, "WebServerName", data->webServerName);
  w.Text(kMain, "StartingPage", data->startingPage);
  w.Text(kMain, "Username", data->username);
  w.Password("Password", data->password);
  w.Text(kMain, "LocalFilePath", data->localFilePath);
  w.Flag("OutsideLinks", data->flags, LINK_OUTSIDE_LINKS);
  w.Flag("WriteDataFiles", data->flags, LINK_WRITE_DATA_FILES);
  w.Flag("DownloadEverything", data->flags, LINK_DOWNLOAD_EVERYTHING);
  w.Flag("StayBelow", data->flags, LINK_STAY_BELOW);
  w.Int("SearchMode", data->searchMode);
  w.Flag("SearchAllInsideLinks", data->flags, LINK_SEARCH_ALL_INSIDE);
  w.Int("InsideSearchDepth", data->insideSearchDepth);
  w.Int("ServerLinks", static_cast<int>(data->serverLinks));
  w.Int("FileTypeLinks", static_cast<int>(data->fileTypeLinks));
  w.Flag("DontUseProxy", data->flags, LINK_DONT_USE_PROXY);
  w.Flag("CleanDir", data->flags, LINK_CLEAN_DIR);
  for (int i = 0; i < 10; ++i) w.Int(kReportLimits[i].key, data->limits[i]);
  // A null key deletes the whole section. Going from five filters to three would otherwise leave
  // Flag4, URL4, Flag5 and URL5 behind. It must come before NumFilters is written.
  w.Text(kFilters, nullptr, nullptr);
  char key[32];
  char number[16];
  // Writes 0 when the array is missing, whatever numFilters says, so the count matches the entries
  // that follow.
  snprintf(number, sizeof number, "%d", data->filters ? data->numFilters : 0);
  w.Text(kFilters, "NumFilters", number);
  for (int n = 1; data->filters && n <= data->numFilters; ++n) {
    snprintf(key, sizeof key, "%s%d", "Flag", n);
    snprintf(number, sizeof number, "%u", data->filters[n - 1].flags);
    w.Text(kFilters, key, number);
    snprintf(key, sizeof key, "%s%d", "URL", n);
    char url[1025];
    // strnlen stops after 1024 characters, so the copy does not depend on a terminator within
    // them.
    vxw::CopyBounded(url, std::string(data->filters[n - 1].url, strnlen(data->filters[n - 1].url, 1024)).c_str());
    w.Text(kFilters, key, url);
  }
  w.Text(kMain, "UploadPath", data->uploadPath);
  w.Text(kMain, "UploadUsername", data->uploadUsername);
  w.Password("UploadPassword", data->uploadPassword);
  (void)file;
}

// Writes the profile keys into a copy of the profile beside it and moves the
// copy over it, so a failed write leaves the old profile whole.
bool WriteProfileFile(const LinkAnalysisDataStruct* data, const char* profile) {
  char folder[VXUI_PATH_LEN];
  VXUI_IsolateDirectory(profile, folder);
  // A profile given without a folder gets its temporary file in the current directory.
  if (!folder[0]) strcpy(folder, ".");
  char temp[MAX_PATH];
  // With 0 as the number, Windows picks a unique name and creates the file, so the way out below
  // has to delete it whether or not the write worked.
  if (!GetTempFileNameA(folder, "lap", 0, temp)) return false;
  bool ok = true;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);  // pending writes reach the disk first
  // Starting from a copy keeps the keys that WriteProfileKeys does not write, such as
  // RedirectCutoff. A new profile starts from the empty temporary file.
  if (VXUI_FindFile(profile)) ok = CopyFileA(profile, temp, FALSE) != FALSE;
  if (ok) {
    IniWriter w(temp);
    WriteProfileKeys(data, temp, w);
    ok = w.ok();
    // Flushes the cached INI writes, so that the read below sees the finished file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp);
  }
  HGLOBAL block = nullptr;
  DWORD size = 0;
  void* bytes = ok ? VXUI_ReadEntireFile(temp, &block, &size) : nullptr;
  // After a failure bytes is null, and the profile is not touched at all.
  ok = bytes && vxw::ReplaceFileWhole(profile, bytes, size);
  VXUI_UnlockAndFree(&block);
  DeleteFileA(temp);
  return ok;
}

bool WriteModuleIni(const LinkAnalysisDataStruct* data) {
  CreateDirectoryA(data->moduleFolder, nullptr);
  IniWriter w(data->iniPath);
  w.Int("NumThreads", data->numThreads);
  w.Int("DialupTimeout", data->dialupTimeout);
  w.Int("GeneralPurposeTimeout", data->generalPurposeTimeout);
  w.Int("InBetweenDelay", data->inBetweenDelay);
  w.Text(kMain, "UserAgent", data->userAgent);
  w.Int("DebugMode", (data->flags & LINK_DEBUG_MODE) ? 64 : 0);
  return w.ok();
}

}  // namespace

void LinkSettings_ReadModuleIni(LinkAnalysisDataStruct* data) {
  // The options sheet calls this without SetPaths, so the paths are filled in here; after SetPaths
  // they are kept.
  if (!data->iniPath[0]) {
    GetLocalSubPath(ModuleInstance(), data->moduleFolder);
    GetModuleIniFile(ModuleInstance(), data->iniPath);
  }
  const char* ini = data->iniPath;
  data->numThreads = InRange(ReadInt(kMain, "NumThreads", 20, ini), 1, LINK_MAX_THREADS, 20);
  data->dialupTimeout = InRange(ReadInt(kMain, "DialupTimeout", 60, ini), 1, 600, 60);
  data->generalPurposeTimeout = InRange(ReadInt(kMain, "GeneralPurposeTimeout", 30, ini), 1, 300, 30);
  data->inBetweenDelay = InRange(ReadInt(kMain, "InBetweenDelay", 0, ini), 0, 60, 0);
  ReadText(kMain, "UserAgent", kDefaultUserAgent, data->userAgent, ini);
  // The fallback of the read covers only an absent key; a key that is present but empty needs this
  // second default.
  if (!data->userAgent[0]) strcpy(data->userAgent, kDefaultUserAgent);
  ReadText(kMain, "AppTitle", kDefaultAppTitle, data->appTitle, ini);
  // Must follow the read of dialupTimeout, whose checked value it starts from.
  data->currentTimeout = data->dialupTimeout;
  LoadFileTypes(data->fileTypes, ini);
  ReadFlag("DebugMode", 0, LINK_DEBUG_MODE, &data->flags, ini);
}

bool LinkSettings_WriteModuleIni(LinkAnalysisDataStruct* data) {
  if (!data->iniPath[0]) {
    GetLocalSubPath(ModuleInstance(), data->moduleFolder);
    GetModuleIniFile(ModuleInstance(), data->iniPath);
  }
  return WriteModuleIni(data);
}

void LinkReport_ReadLimit(int32_t* field, const char* key, int index, const char* file) {
  // A limit that is already set wins over the file, so a caller that wants the stored value must
  // pass a field holding 0.
  if (*field) return;
  // An absent or out-of-range value gives the row's default: LargestPages=0 is read as 10.
  int fallback = kReportLimits[index].defaultValue;
  *field = InRange(ReadInt(kMain, key, fallback, file), 1, kMaxReportLimit, fallback);
}

// Outside links must be switched on first; then each kind of scheme has its bit in serverLinks,
// with http and https sharing one. A mask of 5 wants http, https and mailto links but not ftp. The
// profile default of 31 sets all five bits.
int LinkSettings_IsServerLinkWanted(const LinkAnalysisDataStruct* data, int scheme_kind) {
  if (!(data->flags & LINK_OUTSIDE_LINKS)) return 0;
  uint32_t bit = 0;
  switch (scheme_kind) {
    case LINK_SCHEME_HTTP:
    case LINK_SCHEME_HTTPS: bit = 0x1; break;
    case LINK_SCHEME_FTP: bit = 0x2; break;
    case LINK_SCHEME_MAILTO: bit = 0x4; break;
    case LINK_SCHEME_NEWS: bit = 0x8; break;
    case LINK_SCHEME_GOPHER: bit = 0x10; break;
    default: return 0;  // file and telnet links are never verified
  }
  return (data->serverLinks & bit) ? 1 : 0;
}

int LinkSettings_IsFileTypeWanted(const LinkAnalysisDataStruct* data, int content_class) {
  // Classes 1 and 13 are decided before the mask is looked at, so no setting can change them.
  if (content_class == 1) return 1;
  if (content_class == 13) return 0;
  uint32_t mask = data->fileTypeLinks;
  // This bit is 32768, the profile's default for FileTypeLinks, and it wants all the remaining
  // classes whatever the other bits say.
  if (mask & 0x8000) return 1;
  switch (content_class) {
    case 2: return (mask & 0x2) ? 1 : 0;
    case 3: return (mask & 0x4) ? 1 : 0;
    case 7: return (mask & 0x8) ? 1 : 0;
    case 11: return (mask & 0x10) ? 1 : 0;
    case 8: return (mask & 0x20) ? 1 : 0;
    // Classes without a case of their own share one bit, so they can only be switched together.
    default: return (mask & 0x40) ? 1 : 0;
  }
}

}  // namespace vxlink

using namespace vxlink;

extern "C" {

void WINAPI VXLA_GetLinkAnalysisDataStruct(LinkAnalysisDataStruct* data, const char* profile, BOOL count_pages) try {
  // A null structure or profile leaves everything untouched, and the caller is not told.
  if (!data || !profile) return;
  SetPaths(data, profile);
  data->instance = ModuleInstance();
  data->schemeTable = kSchemeTable;
  data->contentClassNames = kContentClassNames;
  data->statusTable = kStatusTable;
  // Needs the datPath that SetPaths has just built.
  if (count_pages) CountPages(data);

  const char* lap = data->profilePath;
  ReadFlag("CaseSensitive", 0, LINK_CASE_SENSITIVE, &data->flags, lap);
  ReadText(kMain, "Description", "", data->description, lap);
  ReadText(kMain, "WebServerName", "", data->webServerName, lap);
  ReadText(kMain, "StartingPage", "", data->startingPage, lap);
  // An absent or empty starting page becomes the root of the site.
  if (!data->startingPage[0]) strcpy(data->startingPage, "/");
  ReadText(kMain, "Username", "", data->username, lap);
  ReadPassword("Password", data->password, lap);
  ReadText(kMain, "LocalFilePath", "", data->localFilePath, lap);
  ReadFlag("OutsideLinks", 1, LINK_OUTSIDE_LINKS, &data->flags, lap);
  ReadFlag("WriteDataFiles", 0, LINK_WRITE_DATA_FILES, &data->flags, lap);
  ReadFlag("DownloadEverything", 0, LINK_DOWNLOAD_EVERYTHING, &data->flags, lap);
  ReadFlag("StayBelow", 1, LINK_STAY_BELOW, &data->flags, lap);
  data->searchMode = InRange(ReadInt(kMain, "SearchMode", 0, lap), 0, 1, 0);
  ReadFlag("SearchAllInsideLinks", 1, LINK_SEARCH_ALL_INSIDE, &data->flags, lap);
  data->insideSearchDepth = InRange(ReadInt(kMain, "InsideSearchDepth", 0, lap), 0, 50, 0);
  data->serverLinks = static_cast<uint32_t>(ReadInt(kMain, "ServerLinks", 31, lap));
  data->fileTypeLinks = static_cast<uint32_t>(ReadInt(kMain, "FileTypeLinks", 32768, lap));
  ReadFlag("DontUseProxy", 0, LINK_DONT_USE_PROXY, &data->flags, lap);
  // Folder cleaning is never started from a profile: the flag is dropped
  // as soon as it is read, so the next write stores 0.
  ReadFlag("CleanDir", 0, LINK_CLEAN_DIR, &data->flags, lap);
  data->flags &= ~LINK_CLEAN_DIR;
  for (int i = 0; i < 10; ++i) LinkReport_ReadLimit(&data->limits[i], kReportLimits[i].key, i, lap);
  ReadFilters(data, lap);
  ReadText(kMain, "UploadPath", "", data->uploadPath, lap);
  ReadText(kMain, "UploadUsername", "", data->uploadUsername, lap);
  ReadPassword("UploadPassword", data->uploadPassword, lap);
  data->redirectCutoff = InRange(ReadInt(kMain, "RedirectCutoff", 20, lap), 1, 20, 20);

  LinkSettings_ReadModuleIni(data);
  // Read whatever DontUseProxy says; the flag is kept beside the proxy fields and does not clear
  // them.
  ReadProxyKeys(data);
} VXW_BARRIER()

BOOL WINAPI VXLA_WriteLinkAnalysisDataStruct(void*, LinkAnalysisDataStruct* data, const char* profile) try {
  if (!data || !profile) return FALSE;
  vxw::CopyBounded(data->profilePath, profile);
  GetLocalSubPath(ModuleInstance(), data->moduleFolder);
  GetModuleIniFile(ModuleInstance(), data->iniPath);
  // Both writes run before the results are combined, so a failed profile does not keep the INI
  // from being saved. TRUE means that both succeeded.
  bool profile_written = WriteProfileFile(data, data->profilePath);
  bool ini_written = WriteModuleIni(data);
  return profile_written && ini_written;
} VXW_BARRIER(FALSE)

}  // extern "C"
