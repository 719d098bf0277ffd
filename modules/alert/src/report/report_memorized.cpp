// Memorized alert reports (.AMR files) read into and written from settings.
#include <cstring>
#include <string>

#include "alert_report.h"
#include "vx_ui.h"

namespace vxalrt::report {
namespace {

// Loads and stores alert report settings as INI-style files through the Windows profile calls.
// Reading clears the whole structure, fills each field and replaces unknown numbers with defaults,
// while writing puts the same sections and keys back. The two sides must therefore agree on the
// key names and on the password's scrambled form. Pass a full path, since the profile calls look
// for a bare file name in the Windows folder.
template <size_t N>
void Get(const char* section, const char* key, char (&out)[N], const char* path) {
  GetPrivateProfileStringA(section, key, "", out, N, path);
}

}  // namespace

bool ReadAlertMemorizedReport(AlertReportSettings* s, const char* path) {
  memset(s, 0, sizeof *s);
  // Copies at most one byte less than the field holds; the terminator comes from the memset above.
  strncpy(s->file_path, path, sizeof s->file_path - 1);
  Get("SaveAs", "SaveReportAs", s->destination, path);
  Get("SaveAs", "SaveToUserName", s->user, path);
  char stored[166] = "";
  GetPrivateProfileStringA("SaveAs", "SaveToPassword", "", stored, sizeof stored, path);
  // A password that cannot be decrypted is left empty, and the other settings still load.
  if (!VXUI_DecryptPassword(stored, s->password, sizeof s->password)) s->password[0] = '\0';
  // The description is read whole: it is what the lists show and look up.
  Get("General", "Description", s->description, path);
  s->url_type = GetPrivateProfileIntA("SaveAs", "URLType", 0, path);
  // Only 0, 1 and 3 are kinds that WriteReportControlFile accepts, so a stored 2 becomes 0, a
  // plain file.
  if (s->url_type != 0 && s->url_type != 1 && s->url_type != 3) s->url_type = 0;
  Get("Style", "ReportStyle", s->style, path);
  Get("Style", "ReportLanguage", s->language, path);
  Get("Content", "ReportTitle", s->title, path);
  s->report_type = GetPrivateProfileIntA("Content", "ReportType", 1, path);
  if (s->report_type < 1 || s->report_type > 3) s->report_type = 1;
  s->time_range = GetPrivateProfileIntA("Content", "TimeRange", 0, path);
  if (s->time_range < 0 || s->time_range > 5) s->time_range = 0;
  // The answer says only whether the file exists. For a missing file the structure still holds
  // usable defaults: type 1, range 0 and empty texts.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace vxalrt::report

namespace vxalrt::report {

bool WriteAlertMemorizedReport(const AlertReportSettings* s, const char* path) {
  auto put = [&](const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, path) != FALSE;
  };
  char scrambled[165] = "";
  // Encrypting comes before the first write, so a failure here leaves an existing file untouched.
  // An empty password skips it and is stored as an empty value.
  if (s->password[0] && !VXUI_EncryptPassword(s->password, scrambled, sizeof scrambled)) return false;
  // The chain stops at the first key that fails, and the keys before it stay written. file_path is
  // not stored, because the reader takes it from the path it is given.
  bool ok = put("SaveAs", "SaveReportAs", s->destination) && put("SaveAs", "SaveToUserName", s->user) &&
            put("SaveAs", "SaveToPassword", scrambled) && put("General", "Description", s->description) &&
            put("SaveAs", "URLType", std::to_string(s->url_type).c_str()) &&
            put("Style", "ReportStyle", s->style) && put("Style", "ReportLanguage", s->language) &&
            put("Content", "ReportTitle", s->title) &&
            put("Content", "ReportType", std::to_string(s->report_type).c_str()) &&
            put("Content", "TimeRange", std::to_string(s->time_range).c_str());
  return ok;
}

}  // namespace vxalrt::report
