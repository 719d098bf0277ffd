/*
 * Finds an installed Excel, asks a product library for a web page address, and writes the date and
 * time as short stamps. The stamp formatters take the country as an argument; FormatTodayDate and
 * FormatNowTime supply the local clock and the country from the intl profile section. Results go
 * to the caller's storage: MAX_PATH characters for the Excel path, nine for a stamp.
 */
#include "vx_shell_lookups.h"

#include <cstdio>
#include <cstring>

#include "vx_handles.h"
#include "vx_host_message.h"
#include "vx_paths.h"
#include "vx_product.h"
#include "vx_registry.h"
#include "vx_ui.h"

namespace vxh {
namespace {
std::string intl_country() {
  char country[64] = {};
  GetProfileStringA("intl", "sCountry", "United States", country, sizeof country);
  return country;
}

bool excel_at(const std::string& path, char* out) {
  if (path.empty() || path.size() >= MAX_PATH || !FileExists(path.c_str())) return false;
  lstrcpynA(out, path.c_str(), MAX_PATH);
  return true;
}
}  // namespace

// A registry entry counts only if the file it leads to exists; otherwise the next is tried. On 0,
// out is an empty string.
int FindExcelPath(char* out) {
  out[0] = '\0';
  std::string value;
  if (find_registry_string(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Microsoft Office\\95\\InstallRoot", "",
                           &value) &&
      excel_at(value + "\\EXCEL\\EXCEL.EXE", out))
    return 95;
  if (find_registry_string(HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EXCEL.EXE", "", &value) &&
      excel_at(value, out))
    return 97;
  return 0;
}

int GetProductWebPage(HMODULE product, WORD page, std::string* url) {
  url->clear();
  auto get = bind<PRD_GetWebPageProc>(product, "PRD_GetWebPage");
  if (!get) return 0;
  char buffer[PRD_URL_LEN] = {};
  const char* language = VXUI_ReadRuntimeLanguage();
  int answer = get(language ? language : "", 0, page, buffer);
  // Ends the text even if the library filled the whole buffer.
  buffer[PRD_URL_LEN - 1] = '\0';
  *url = buffer;
  return answer;
}

void FormatStampDate(const SYSTEMTIME& t, const char* country, char* out) {
  const bool us = !country || strcmp(country, "United States") == 0;
  // 5 March 2024 gives 03/05/24 for the United States or a null country, and 05/03/24 for others.
  // Nine is eight characters and the terminator.
  snprintf(out, 9, "%02d/%02d/%02d", us ? t.wMonth : t.wDay, us ? t.wDay : t.wMonth, t.wYear % 100);
}

void FormatStampTime(const SYSTEMTIME& t, const char* country, char* out) {
  const bool fr = country && strcmp(country, "France") == 0;
  snprintf(out, 9, fr ? "%02dh%02dm%02d" : "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
}

void FormatTodayDate(char* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  FormatStampDate(t, intl_country().c_str(), out);
}

void FormatNowTime(char* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  FormatStampTime(t, intl_country().c_str(), out);
}

}  // namespace vxh

extern "C" int WINAPI BadLogFileErrorProc(int code) {
  if (code != 11) return 0;
  return vxh::ShowHostMessageId(nullptr, 5738, 5739, MB_OK);
}
