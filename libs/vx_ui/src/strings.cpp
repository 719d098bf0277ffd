// String resources, kept once per module and id.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
std::mutex g_lock;
// Node-based, so the texts handed out never move.
std::map<std::pair<HINSTANCE, UINT>, std::string> g_strings;

// Only the wide call hands out the resource's own text, whatever its length.
std::string Load(UINT id, HINSTANCE module) {
  const wchar_t* text = nullptr;
  int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, n, &out[0], bytes, nullptr, nullptr);
  return out;
}
}  // namespace

extern "C" const char* WINAPI VXUI_GetString(UINT id, HINSTANCE module, char* buffer) try {
  if (!module) module = GetModuleHandleA(nullptr);
  if (buffer) {
    VXUI_BufCopy(buffer, Load(id, module).c_str(), VXUI_STRING_LEN);
    return buffer;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  auto key = std::make_pair(module, id);
  auto it = g_strings.find(key);
  if (it == g_strings.end()) it = g_strings.emplace(key, Load(id, module)).first;
  return it->second.c_str();
} VXW_BARRIER(nullptr)
