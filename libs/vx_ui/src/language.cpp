// Registration and the run-time language.
#include <cctype>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
std::mutex g_lock;
std::vector<LANGID> g_registered;  // open registrations, latest last
std::set<std::string> g_names;     // every text handed out, kept for good

struct LanguageName {
  WORD primary;
  const char* name;
};
// The names our language files and web pages use.
const LanguageName kLanguages[] = {
    {LANG_ENGLISH, "english"}, {LANG_FRENCH, "french"},   {LANG_GERMAN, "german"},
    {LANG_SPANISH, "spanish"}, {LANG_ITALIAN, "italian"}, {LANG_DUTCH, "dutch"},
    {LANG_PORTUGUESE, "portuguese"}, {LANG_SWEDISH, "swedish"}, {LANG_JAPANESE, "japanese"},
};

const char* NameOf(LANGID id) {
  for (const auto& l : kLanguages)
    if (l.primary == PRIMARYLANGID(id)) return l.name;
  return "english";
}
}  // namespace

extern "C" {

BOOL WINAPI VXUI_Register(LANGID language) try {
  std::lock_guard<std::mutex> hold(g_lock);
  g_registered.push_back(language);
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_Unregister(void) try {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_registered.empty()) return FALSE;
  g_registered.pop_back();
  return TRUE;
} VXW_BARRIER(0)

const char* WINAPI VXUI_ReadRuntimeLanguage(void) try {
  std::lock_guard<std::mutex> hold(g_lock);
  std::string name;
  if (!g_registered.empty()) {
    name = NameOf(g_registered.back());
  } else {
    char ini[VXUI_PATH_LEN], value[64] = "";
    VXUI_ConstructFullFilename(VXUI_GetLocalDirectory(nullptr, ini), "VEXLANE.INI", ini);
    GetPrivateProfileStringA("Language", "Program", "", value, sizeof value, ini);
    for (char* c = value; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    name = value[0] ? value : "english";
  }
  // Callers keep the pointer, even past a change of language.
  return g_names.insert(name).first->c_str();
} VXW_BARRIER(nullptr)

}  // extern "C"
