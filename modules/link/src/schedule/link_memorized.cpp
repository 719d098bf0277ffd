// Reading, writing and applying memorized link reports.
#include "link_memorized.h"

#include <cstring>
#include <string>

#include "ini_text.h"
#include "link_profile.h"
#include "link_report_module.h"
#include "report_folders.h"
#include "vx_win_text.h"

namespace {

constexpr char kMain[] = "Main";

// The keys in the order the file is written.
const char* const kLimitWriteOrder[10] = {"BrokenLinks", "BrokenPages", "OtherErrors", "Thumbnails", "Suggestions",
                                          "NewPages",    "OldPages",    "LargestPages", "GraphicsImages", "Syntax"};

// Gives the position in kReportLimits, which is also the index into a record's limits. The result
// is -1 for an unknown key, and LinkMemorizedReport_Write uses it unchecked, so each name in
// kLimitWriteOrder must match a key there exactly.
int LimitIndex(const char* key) {
  for (int i = 0; i < 10; ++i)
    if (std::strcmp(vxlink::kReportLimits[i].key, key) == 0) return i;
  return -1;
}

}  // namespace

// Ids run from 0 to 9; for others both the default and the maximum are 1.
int LinkReportTable_Default(int id) { return id >= 0 && id < 10 ? vxlink::kReportLimits[id].defaultValue : 1; }

int LinkReportTable_Max(int id) { return id >= 0 && id < 10 ? vxlink::kMaxReportLimit : 1; }

// Takes the given language first, then Report under [Language] in the module's ini file, then
// ENGLISH. Empty, null and "(Default)" in any letter case count as not given. out must hold 256
// bytes.
void LinkModule_ResolveReportLanguage(const char* language, char* out) {
  if (language && language[0] && lstrcmpiA(language, "(Default)") != 0) {
    std::string name = language;  // out may be the language's own buffer
    vxw::CopyBounded(out, 256, name.c_str());
    return;
  }
  std::string ini = vxrep::ModuleIniFile(vxlink::LinkReportModule());
  char text[256];
  GetPrivateProfileStringA("Language", "Report", "", text, sizeof text, ini.c_str());
  vxw::CopyBounded(out, 256, text[0] ? text : "ENGLISH");
}

// The result only tells whether the file exists. The record is filled either way, so a caller can
// go on with it after FALSE.
BOOL LinkMemorizedReport_Read(LinkMemorizedReport* record, const char* path) {
  // Clears the record bytewise, so its type must stay plain data without members that have
  // constructors.
  std::memset(record, 0, sizeof *record);
  vxw::CopyBounded(record->path, path);
  if (!path || !path[0]) {
    // No file: the defaults of every setting.
    for (int i = 0; i < 10; ++i) record->limits[i] = vxlink::kReportLimits[i].defaultValue;
    LinkModule_ResolveReportLanguage("", record->language);
    return FALSE;
  }
  vxrep::ReadIniText(kMain, "SaveAsFilename", record->destination, path);
  vxrep::ReadIniText(kMain, "Username", record->username, path);
  vxrep::ReadIniPassword(kMain, "Password", record->password, path);
  vxrep::ReadIniText(kMain, "MemorizedReportDescription", record->description, path);
  for (int i = 0; i < 10; ++i) vxlink::LinkReport_ReadLimit(&record->limits[i], vxlink::kReportLimits[i].key, i, path);
  int kind = static_cast<int>(GetPrivateProfileIntA(kMain, "URLType", 0, path));
  // Kinds other than 0, 1 and 3 fall back to 0, so URLType=2 or a negative number reads as 0.
  record->destinationKind = (kind == 0 || kind == 1 || kind == 3) ? static_cast<uint32_t>(kind) : 0;
  vxrep::ReadIniText(kMain, "MemorizedReportStyle", record->style, path);
  char language[256];
  vxrep::ReadIniText(kMain, "MemorizedReportLanguage", language, path);
  // The language is settled while reading. A file with "(Default)" and a module setting of GERMAN
  // yields GERMAN, and writing that record back stores GERMAN in place of "(Default)".
  LinkModule_ResolveReportLanguage(language, record->language);
  vxrep::ReadIniText(kMain, "MemorizedReportTitle", record->title, path);
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

// Writes to the path argument and ignores record->path, so a record can be saved under another
// name. The keys must stay the same as those in LinkMemorizedReport_Read.
BOOL LinkMemorizedReport_Write(const LinkMemorizedReport* record, const char* path) {
  vxrep::IniWriter w(kMain);
  w.Text("SaveAsFilename", record->destination);
  w.Text("Username", record->username);
  w.Password("Password", record->password);
  w.Text("MemorizedReportDescription", record->description);
  // The file order differs from the record order, so each value is looked up by its key and not by
  // its place in the list.
  for (const char* key : kLimitWriteOrder) w.Int(key, record->limits[LimitIndex(key)]);
  w.Int("URLType", record->destinationKind);
  w.Text("MemorizedReportStyle", record->style);
  w.Text("MemorizedReportLanguage", record->language);
  w.Text("MemorizedReportTitle", record->title);
  return w.Commit(path) ? TRUE : FALSE;
}

// Overwrites only the settings a record carries; the record's path and description are not passed
// on, and the other fields of data keep their values.
void LinkMemorizedReport_Apply(LinkAnalysisDataStruct* data, const LinkMemorizedReport* record) {
  vxw::CopyBounded(data->destination, record->destination);
  vxw::CopyBounded(data->uploadUsername, record->username);
  vxw::CopyBounded(data->uploadPassword, record->password);
  for (int i = 0; i < 10; ++i) data->limits[i] = record->limits[i];
  data->destinationKind = static_cast<int32_t>(record->destinationKind);
  vxw::CopyBounded(data->reportLanguage, record->language);
  vxw::CopyBounded(data->reportStyle, record->style);
  vxw::CopyBounded(data->reportTitle, record->title);
}

