// Writing a profile file: the text of its sections and the whole-file
// replacement.
#include <windows.h>

#include <cstring>
#include <string>

#include "server_list.h"
#include "filters.h"
#include "password_scramble.h"
#include "profile_file.h"
#include "profile_file_keys.h"
#include "profile_file_names.h"
#include "vx_win_file.h"
#include "zazidiro_settings.h"

namespace {

// Size of the buffer each criterion text form is made in.
constexpr int kCriterionBuffer = 400;

// Appends to the caller's string, which must outlive the writer. Each key line goes out through
// Text, so the replacing of line breaks and the closing "\r\n", without which the reader ignores a
// line, are in one place.
class SectionWriter {
 public:
  explicit SectionWriter(std::string& out) : out_(out) {}
  void Header(const std::string& name) { out_ += "[" + name + "]\r\n"; }
  // A line break inside a value would start a key of its own.
  void Text(const std::string& key, std::string value) {
    for (char& c : value)
      if (c == '\r' || c == '\n') c = ' ';
    out_ += key + "=" + value + "\r\n";
  }
  void Number(const std::string& key, long long value) { Text(key, std::to_string(value)); }
  void Flag(const std::string& key, bool on) { Number(key, on ? 1 : 0); }
  // Only written when not empty.
  void OptionalText(const std::string& key, const char* value) {
    // A key left out here takes the reader's fallback when the file is loaded.
    if (value && *value) Text(key, value);
  }
  void Scrambled(const std::string& key, const char* value) {
    std::string copy = value ? value : "";
    // The breaks are replaced in the clear text before it is scrambled; the replacement in Text
    // sees only the scrambled characters.
    for (char& c : copy)
      if (c == '\r' || c == '\n') c = ' ';
    ScrambleProfileString(copy.data());
    Text(key, copy);
  }

 private:
  std::string& out_;
};

void WriteServers(SectionWriter& w, const ServerList& servers) {
  w.Flag("IsServerCluster", servers.isCluster != 0);
  // One prefix serves the whole list, because the list has one protocol. The paths must be held
  // without a prefix, as StripProtocol leaves them, or it would appear twice.
  const std::string prefix = ProtocolToPrefix(servers.protocol);
  for (UINT32 i = 0; i < servers.count; ++i) {
    const ServerInfo* s = servers.servers[i];
    // The number follows the slot, so an empty slot leaves a gap in the key numbers, which
    // ReadServers steps over.
    if (!s) continue;
    const std::string n = i == 0 ? "" : std::to_string(i + 1);
    w.Text("ServerName" + n, s->name);
    w.Text("LogFilePath" + n, prefix + s->path);
    w.Scrambled("LogFileUsername" + n, s->username);
    w.Scrambled("LogFilePassword" + n, s->password);
  }
}

// A number field of the key table: 1 and 2 bytes unsigned, 4 signed.
long long NumberOf(const char* field, size_t size) {
  // The counterpart of SetNumber; both must choose the same type for a size. Going through
  // unsigned char writes a byte of 200 as 200 and not as -56.
  if (size == 1) return static_cast<unsigned char>(*field);
  if (size == 2) {
    WORD v;
    memcpy(&v, field, sizeof v);
    return v;
  }
  INT32 v;
  memcpy(&v, field, sizeof v);
  return v;
}

void WriteProfileSection(SectionWriter& w, const AnalysisProfile& p) {
  w.Header("Profile");
  w.Number("Version", PROFILE_VERSION);
  for (size_t i = 0; i < kProfileKeyCount; ++i) {
    const ProfileKey& k = kProfileKeys[i];
    const char* field = reinterpret_cast<const char*>(&p) + k.offset;
    switch (k.kind) {
      case ProfileKeyKind::Servers: WriteServers(w, p.Servers); break;
      // strnlen stops at the end of the field, so a text that fills it without a closing zero does
      // not run on into the next one.
      case ProfileKeyKind::Text: w.Text(k.key, std::string(field, strnlen(field, k.size))); break;
      case ProfileKeyKind::Scrambled:
      // A Secret that was read in clear form from an older file is written scrambled, so saving
      // the profile converts it.
      case ProfileKeyKind::Secret: w.Scrambled(k.key, std::string(field, strnlen(field, k.size)).c_str()); break;
      case ProfileKeyKind::Number: w.Number(k.key, NumberOf(field, k.size)); break;
      case ProfileKeyKind::Flag: w.Flag(k.key, NumberOf(field, k.size) != 0); break;
    }
  }
}

template <typename Writer>
std::string Form(Writer writer) {
  // The buffer starts out as all zeros, so a criterion that writes nothing gives an empty text.
  // Its size fits the reader's kCriterionLimit of 398 characters.
  char buffer[kCriterionBuffer] = "";
  writer(buffer, kCriterionBuffer);
  return buffer;
}

std::string Patterns(const FilterString* list) {
  return Form([list](char* b, int n) { FilterStructToString(list, b, n); });
}

void WriteFilterSection(SectionWriter& w, const Filter& f, int number) {
  // Each criterion's Enabled flag is written even when it is 0. ReadFilter therefore need not
  // judge by the contents in files written here, and a criterion that is filled in but switched
  // off stays off.
  const UINT32 flags = f.dwFlags;
  auto on = [flags](UINT32 bit) { return (flags & bit) != 0; };
  // Empty criteria leave no line at all, unlike the flags.
  auto text = [&w](const char* key, const std::string& value) { w.OptionalText(key, value.c_str()); };

  w.Header("Filter" + std::to_string(number));
  w.Text("Name", f.Name);
  // Any type other than FILTER_EXCLUDE is written as "include", so the reader does not meet an
  // unknown type in these files.
  w.Text("FilterType", f.FilterType == FILTER_EXCLUDE ? "exclude" : "include");
  w.Flag("DefaultOveride", on(ENABLE_DEFAULT));
  text("ReturnCodes", Form([&f](char* b, int n) { ReturnCodeStructToString(&f, b, n); }));
  w.Flag("ReturnCodesEnabled", on(FILTER_RETURNCODES));
  text("Users", Patterns(f.Users));
  text("AddressRange", Form([&f](char* b, int n) { AddressRangeStructToString(f.AddressRanges, b, n); }));
  text("Subnet", Form([&f](char* b, int n) { SubnetStructToString(f.Subnets, b, n); }));
  w.Flag("UsersEnabled", on(FILTER_USERS));
  text("MultiHomeDomain", Patterns(f.MultiHomeDomain));
  w.Flag("MultiHomeDomainEnabled", on(FILTER_MULTIHOME));
  text("Directory", Patterns(f.Directory));
  w.Flag("IncludeSubDirs", f.IncludeSubDirs != 0);
  w.Flag("DirectoryCaseSensitive", f.DirectoryCaseSensitive != 0);
  w.Flag("DirectoryEnabled", on(FILTER_DIRECTORY));
  text("Files", Patterns(f.Files));
  w.Flag("FilesCaseSensitive", f.FilesCaseSensitive != 0);
  w.Flag("IncludeDefaultPages", f.IncludeDefaultPages != 0);
  w.Flag("FilesEnabled", on(FILTER_FILES));
  text("Referrer", Patterns(f.Referrer));
  w.Flag("ReferrerEnabled", on(FILTER_REFERRER));
  text("EntryPage", Form([&f](char* b, int n) { EntryPageFilter_ToString(f.EntryPage, b, n); }));
  w.Flag("EntryPageEnabled", on(FILTER_ENTRYPAGE));
  w.Flag("EntryPageCaseSensitive", f.EntryPageCaseSensitive != 0);
  text("AdClick", Patterns(f.AdClick));
  text("AdView", Patterns(f.AdView));
  w.Flag("AdsEnabled", on(FILTER_ADS));
  text("SearchKeywords", Patterns(f.SearchKeywords));
  w.Flag("SearchKeywordsEnabled", on(FILTER_SEARCHKEYWORDS));
  text("Username", Patterns(f.Username));
  w.Flag("UsernameCaseSensitive", f.UsernameCaseSensitive != 0);
  w.Flag("UsernameAll", f.UsernameAll != 0);
  w.Flag("UsernameEnabled", on(FILTER_USERNAME));
  text("Browser", Patterns(f.Browser));
  w.Flag("BrowserEnabled", on(FILTER_BROWSER));
  text("Days", Form([&f](char* b, int n) { DayMaskToString(f.DayMask, b, n); }));
  w.Flag("DaysEnabled", on(FILTER_DAYS));
  w.Number("HourBegin", f.HourBegin);
  w.Number("HourEnd", f.HourEnd);
  w.Flag("HourAll/None", f.HourAllNone != 0);
  w.Flag("HourEnabled", on(FILTER_HOURS));
  text("DominoDb", Patterns(f.DominoDb));
  w.Flag("DominoDbEnabled", on(FILTER_DOMINO_DB));
  text("DominoView", Patterns(f.DominoView));
  w.Flag("DominoViewEnabled", on(FILTER_DOMINO_VIEW));
  text("DominoDoc", Patterns(f.DominoDoc));
  w.Flag("DominoDocEnabled", on(FILTER_DOMINO_DOC));
  text("DominoCmd", Patterns(f.DominoCmd));
  w.Flag("DominoCmdEnabled", on(FILTER_DOMINO_CMD));
  text("DominoArg", Patterns(f.DominoArg));
  // Repeats the bit of DominoCmdEnabled on purpose: the reader sets the shared bit when either key
  // is 1, so the two must agree for it to stay off.
  w.Flag("DominoArgEnabled", on(FILTER_DOMINO_CMD));
}

}  // namespace

std::string ProfileFileText(const AnalysisProfile& profile) {
  std::string text;
  SectionWriter w(text);
  WriteProfileSection(w, profile);
  int number = 1;
  // Numbers run from 1 without gaps because ReadFilters stops at the first number it does not
  // find. List order is kept.
  for (const Filter* f = profile.lpFilters; f; f = f->next) WriteFilterSection(w, *f, number++);
  if (profile.lpZAZidiroIP) text += ZAZidiro_SectionText(*profile.lpZAZidiroIP, "ZAZidiroIP");
  if (profile.lpZAZidiroAuthUser) text += ZAZidiro_SectionText(*profile.lpZAZidiroAuthUser, "ZAZidiroAuthUser");
  return text;
}

int WriteProfileFile(const AnalysisProfile* profile) {
  if (!profile) return 0;
  // The target comes from the profile's own name fields, which ProfileFilePath checks; a name it
  // refuses gives an empty path, and 0 is returned before any file is touched.
  std::string path = ProfileFilePath(profile->szFileName, profile->szFileExt);
  if (path.empty()) return 0;
  // The complete text is built in memory first and handed over in one piece.
  return vxw::ReplaceFileWhole(path, ProfileFileText(*profile)) ? 1 : 0;
}
