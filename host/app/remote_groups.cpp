// Local group membership through NetApi32, loaded from the system folder
// and every function checked before it is called.
#include <windows.h>
#include <lm.h>

#include <string>

#include "remote_logon.h"

namespace vxh::remote {

namespace {

using UserGetLocalGroups = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*, DWORD, LPDWORD,
                                                   LPDWORD);
using BufferFree = NET_API_STATUS(WINAPI*)(LPVOID);

// Length -1 makes the count include the terminating null, which the final resize cuts off again.
// Text that cannot be converted gives an empty string.
std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
  out.resize(wcslen(out.c_str()));
  return out;
}

}  // namespace

// Any failure, from a missing function to an unknown user, answers false, so an error never grants
// membership.
bool UserInLocalGroup(const std::string& user, const std::string& group) {
  // Loaded on the first call and kept for the life of the process.
  static HMODULE netapi = LoadLibraryExA("netapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!netapi || user.empty() || group.empty()) return false;
  auto get_groups = reinterpret_cast<UserGetLocalGroups>(GetProcAddress(netapi, "NetUserGetLocalGroups"));
  auto free_buffer = reinterpret_cast<BufferFree>(GetProcAddress(netapi, "NetApiBufferFree"));
  if (!get_groups || !free_buffer) return false;
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  std::wstring wuser = Wide(user);
  NET_API_STATUS status =
      get_groups(nullptr, wuser.c_str(), 0, LG_INCLUDE_INDIRECT, &buffer, MAX_PREFERRED_LENGTH, &read, &total);
  bool member = false;
  if (status == NERR_Success && buffer) {
    auto* groups = reinterpret_cast<LOCALGROUP_USERS_INFO_0*>(buffer);
    std::wstring wgroup = Wide(group);
    for (DWORD i = 0; i < read; ++i) {
      if (groups[i].lgrui0_name && lstrcmpiW(groups[i].lgrui0_name, wgroup.c_str()) == 0) member = true;
    }
  }
  // The API allocates the buffer, so it has to be released with its own function, whatever the
  // status was.
  if (buffer) free_buffer(buffer);
  return member;
}

}  // namespace vxh::remote
