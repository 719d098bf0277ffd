// Local groups and users through NetApi32, read in small portions until the
// enumeration has handed out every entry.
#include "vx_net_accounts.h"

#include <windows.h>
#include <lm.h>

namespace vxh {

namespace {

std::string narrow(const wchar_t* text) {
  char out[256] = "";
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
  out[sizeof out - 1] = '\0';
  return out;
}

constexpr DWORD kPortion = 256;  // bytes asked for per call

template <typename Info, typename Name, typename Enumerate>
void add_names(std::vector<std::string>* out, const char* before, const char* after, Name name,
               Enumerate enumerate) {
  DWORD_PTR resume = 0;
  NET_API_STATUS status;
  do {
    BYTE* buffer = nullptr;
    DWORD read = 0, total = 0;
    status = enumerate(&buffer, &read, &total, &resume);
    if ((status == NERR_Success || status == ERROR_MORE_DATA) && buffer) {
      const Info* items = reinterpret_cast<const Info*>(buffer);
      for (DWORD i = 0; i < read; ++i) out->push_back(before + narrow(name(items[i])) + after);
    }
    if (buffer) NetApiBufferFree(buffer);
    // A call that hands out nothing while claiming more would loop forever.
    if (status == ERROR_MORE_DATA && read == 0) break;
  } while (status == ERROR_MORE_DATA);
}

}  // namespace

std::vector<std::string> ListLocalGroupsAndUsers() {
  std::vector<std::string> names;
  add_names<LOCALGROUP_INFO_0>(
      &names, "[", "]", [](const LOCALGROUP_INFO_0& i) { return i.lgrpi0_name; },
      [](BYTE** buffer, DWORD* read, DWORD* total, DWORD_PTR* resume) {
        return NetLocalGroupEnum(nullptr, 0, buffer, kPortion, read, total, resume);
      });
  add_names<USER_INFO_0>(
      &names, "", "", [](const USER_INFO_0& i) { return i.usri0_name; },
      [](BYTE** buffer, DWORD* read, DWORD* total, DWORD_PTR* resume) {
        DWORD handle = static_cast<DWORD>(*resume);
        NET_API_STATUS status = NetUserEnum(nullptr, 0, FILTER_NORMAL_ACCOUNT, buffer, kPortion, read, total, &handle);
        *resume = handle;
        return status;
      });
  return names;
}

}  // namespace vxh
