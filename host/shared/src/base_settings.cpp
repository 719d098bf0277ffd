// VEXLANE.INI: one reader and one writer over the key table.
#include "vx_base_settings.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "vx_program_folder.h"
#include "vx_registry.h"

namespace vxh {

// Each typed setting passes through four helpers that read or write one key of the INI in the
// program folder. Values are not kept in memory, so a read sees what the last successful write
// stored. The named readers and writers further down mostly bind a key to these helpers. The
// exceptions are the browser kind, which is state set while a path is being saved, and the author
// and company, which are taken from the registry when their keys are empty. The path is joined
// without adding a separator, so the folder must end in one.
std::string GetIniFilePath() { return GetProgramFolderPath() + "VEXLANE.INI"; }

std::string read_ini_text(const IniTextKey& key) {
  // The limit counts the terminating NUL, so at most limit - 1 characters come back and a longer
  // value is cut. It must be at least 1.
  std::vector<char> buf(static_cast<size_t>(key.limit), '\0');
  GetPrivateProfileStringA(key.section, key.key, key.fallback, buf.data(), static_cast<DWORD>(buf.size()),
                           GetIniFilePath().c_str());
  return buf.data();
}

bool write_ini_text(const IniTextKey& key, const std::string& value) {
  return WritePrivateProfileStringA(key.section, key.key, value.c_str(), GetIniFilePath().c_str()) != 0;
}

// GetPrivateProfileInt gives 0 for a value that is not a number; such a
// value counts as missing here, as it does for every reader of the table.
int read_ini_int(const IniIntKey& key) {
  // The empty default makes a missing key look like text without digits, so both cases end in the
  // fallback.
  char text[32] = {};
  GetPrivateProfileStringA(key.section, key.key, "", text, sizeof text, GetIniFilePath().c_str());
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text) return key.fallback;
  // Only the upper end is limited by the key: with a maximum of 100, "250" reads as 100, while a
  // negative number passes through. The fallback is not clamped.
  return static_cast<int>(std::clamp<long>(v, INT_MIN, key.maximum));
}

bool write_ini_int(const IniIntKey& key, int value) {
  char text[16];
  wsprintfA(text, "%d", value);
  return WritePrivateProfileStringA(key.section, key.key, text, GetIniFilePath().c_str()) != 0;
}

bool WriteIniULong(const char* section, const char* key, unsigned long value, const char* file) {
  char text[16];
  wsprintfA(text, "%lu", value);
  return WritePrivateProfileStringA(section, key, text, file) != 0;
}

int ReadTimeout() { return read_ini_int(keys::Timeout); }
// The key stores the opposite sense: 0 there answers 1 here, and any other number answers 0.
int ReadShowPictures() { return read_ini_int(keys::NoPictures) == 0 ? 1 : 0; }
int ReadListRefreshRate() { return read_ini_int(keys::ListRefreshRate); }
int ReadCPUUsage() { return read_ini_int(keys::CPUUsage); }

void ReadListPosition(short* start, short* offset) {
  *start = static_cast<short>(read_ini_int(keys::ListStart));
  *offset = static_cast<short>(read_ini_int(keys::ListOffset));
}

bool WriteListPosition(short start, short offset) {
  // The offset is written only after the start succeeded. When the second write fails, the new
  // start stays in the file beside the old offset.
  return write_ini_int(keys::ListStart, start) && write_ini_int(keys::ListOffset, offset);
}

std::string ReadProgramLanguage() { return read_ini_text(keys::ProgramLanguage); }
bool WriteProgramLanguage(const std::string& v) { return write_ini_text(keys::ProgramLanguage, v); }
std::string ReadReportLanguage() { return read_ini_text(keys::ReportLanguage); }
bool WriteReportLanguage(const std::string& v) { return write_ini_text(keys::ReportLanguage, v); }
std::string ReadLanguageCountry() { return read_ini_text(keys::LanguageCountry); }
bool WriteLanguageCountry(const std::string& v) { return write_ini_text(keys::LanguageCountry, v); }
std::string ReadLastSummary() { return read_ini_text(keys::LastSummary); }
bool WriteLastSummary(const std::string& v) { return write_ini_text(keys::LastSummary, v); }
std::string ReadLastView() { return read_ini_text(keys::LastView); }
bool WriteLastView(const std::string& v) { return write_ini_text(keys::LastView, v); }
std::string ReadDefaultTemplate() { return read_ini_text(keys::DefaultTemplate); }
bool WriteDefaultTemplate(const std::string& v) { return write_ini_text(keys::DefaultTemplate, v); }

namespace {
// Stays -1 until a path naming one of the two known browsers is saved in this run; reading the
// path does not set it.
int g_browser_kind = -1;
}  // namespace

std::string ReadBrowserPath() { return read_ini_text(keys::BrowserPath); }
bool WriteBrowserPath(const std::string& v) {
  // The upper-case copy serves the comparison only; the path is saved as given. A path with
  // neither name leaves the earlier kind in place.
  std::string upper = v;
  if (!upper.empty()) CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
  if (upper.find("IEXPLORE.EXE") != std::string::npos) g_browser_kind = 1;
  else if (upper.find("NETSCAPE.EXE") != std::string::npos) g_browser_kind = 0;
  return write_ini_text(keys::BrowserPath, v);
}
int BrowserKind() { return g_browser_kind; }

namespace {
// An empty key is filled from the registered owner or organisation of
// Windows, looked up under the 9x key first and then the NT key.
void read_or_take_registered(const IniTextKey& key, const char* value_name, char* out, int size) {
  if (!out || size <= 0) return;
  std::string text = read_ini_text(key);
  if (text.empty()) {
    static const char* const kKeys[] = {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"};
    for (const char* reg_key : kKeys) {
      if (find_registry_string(HKEY_LOCAL_MACHINE, reg_key, value_name, &text) && !text.empty()) {
        // Storing the registered name means the next call finds the key filled and does not look
        // in the registry again.
        write_ini_text(key, text);
        break;
      }
    }
  }
  // Cuts the text to size - 1 characters and always terminates it.
  lstrcpynA(out, text.c_str(), size);
}
}  // namespace

void ReadAuthorAndCompany(char* author, int author_size, char* company, int company_size) {
  read_or_take_registered(keys::Author, "RegisteredOwner", author, author_size);
  read_or_take_registered(keys::Company, "RegisteredOrganization", company, company_size);
}

}  // namespace vxh
