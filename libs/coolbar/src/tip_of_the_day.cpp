// The tip shown at panel start: one line of "Tips.txt" in the program
// folder per start, in turn, while [Coolbar] ShowTips=1 in the program's
// settings file (off unless the user turns it on).
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "coolbar.h"
#include "vx_win_barrier.h"

namespace {

std::string program_folder() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  std::string p(path, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string settings_file(const std::string& folder) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string exe = path;
  size_t slash = exe.find_last_of("\\/"), dot = exe.find_last_of('.');
  std::string stem = exe.substr(slash + 1, dot == std::string::npos || dot < slash ? std::string::npos : dot - slash - 1);
  return folder + stem + ".INI";
}

}  // namespace

extern "C" BOOL WINAPI Coolbar_TipOfTheDay(HWND panel) try {
  std::string folder = program_folder();
  if (folder.empty()) return FALSE;
  std::string ini = settings_file(folder);
  if (GetPrivateProfileIntA("Coolbar", "ShowTips", 0, ini.c_str()) != 1) return FALSE;
  std::ifstream in(folder + "Tips.txt", std::ios::binary);
  std::vector<std::string> tips;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) tips.push_back(line);
  }
  if (tips.empty()) return FALSE;
  UINT next = GetPrivateProfileIntA("Coolbar", "NextTip", 0, ini.c_str());
  if (next >= tips.size()) next = 0;
  MessageBoxA(panel, tips[next].c_str(), "Tip of the Day", MB_OK | MB_ICONINFORMATION);
  WritePrivateProfileStringA("Coolbar", "NextTip", std::to_string((next + 1) % tips.size()).c_str(), ini.c_str());
  return TRUE;
} VXW_BARRIER(0)
