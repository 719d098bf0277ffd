// The date and time now in the user's regional forms, the registered owner
// of this Windows, and window timers.
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace {

void DateText(const SYSTEMTIME& now, char* out, int size) {
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, out, size)) out[0] = 0;
}
void TimeText(const SYSTEMTIME& now, char* out, int size) {
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, out, size)) out[0] = 0;
}

// One value of the first key that has it, cut to size; false when none does.
bool ReadOwnerValue(const char* value, char* out, int size) {
  static const char* const kKeys[] = {"Software\\Microsoft\\Windows NT\\CurrentVersion",
                                      "Software\\Microsoft\\Windows\\CurrentVersion"};
  for (const char* key : kKeys) {
    char text[512];
    if (VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, key, value, text, sizeof text) && text[0]) {
      vxw::CopyBounded(out, static_cast<size_t>(size), text);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

char* WINAPI VXUI_GetDate(char* out) try {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DateText(now, out, VXUI_DATETIME_LEN);
  return out;
} VXW_BARRIER(out)

char* WINAPI VXUI_GetTime(char* out) try {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TimeText(now, out, VXUI_DATETIME_LEN);
  return out;
} VXW_BARRIER(out)

char* WINAPI VXUI_GetDateTime(char* out) try {
  SYSTEMTIME now;  // one reading, so the date and the time agree at midnight
  GetLocalTime(&now);
  char date[VXUI_DATETIME_LEN];
  char time[VXUI_DATETIME_LEN];
  DateText(now, date, sizeof date);
  TimeText(now, time, sizeof time);
  vxw::CopyBounded(out, VXUI_DATETIME_LEN, (std::string(date) + " " + time).c_str());
  return out;
} VXW_BARRIER(out)

BOOL WINAPI VXUI_GetOwnerInfo(char* name, char* company, int size) try {
  if (size <= 0) return FALSE;
  bool found = false;
  if (name) {
    name[0] = 0;
    found = ReadOwnerValue("RegisteredOwner", name, size);
  }
  if (company) {
    company[0] = 0;
    ReadOwnerValue("RegisteredOrganization", company, size);
  }
  return found;
} VXW_BARRIER(FALSE)

BOOL WINAPI VXUI_SetTimerEx(HWND window, UINT_PTR id, UINT ms) try {
  return window && SetTimer(window, id, ms, nullptr) != 0;
} VXW_BARRIER(FALSE)

BOOL WINAPI VXUI_KillTimerEx(HWND window, UINT_PTR id) try { return KillTimer(window, id); } VXW_BARRIER(FALSE)

}  // extern "C"
