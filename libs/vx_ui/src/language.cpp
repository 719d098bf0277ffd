// Registration and the run-time language.
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "vx_ui.h"

namespace {
std::mutex g_lock;
std::vector<LANGID> g_registered;  // open registrations, latest last
std::string g_language;            // the text handed out last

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

BOOL WINAPI VXUI_Register(LANGID language) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_registered.push_back(language);
  return TRUE;
}

BOOL WINAPI VXUI_Unregister(void) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_registered.empty()) return FALSE;
  g_registered.pop_back();
  return TRUE;
}

const char* WINAPI VXUI_ReadRuntimeLanguage(void) {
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
  // Callers keep the pointer; it changes only when the language does.
  if (name != g_language) g_language = name;
  return g_language.c_str();
}

}  // extern "C"
