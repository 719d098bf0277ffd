/*
 * Maps a language name to its LANGID and picks the module that supplies resources, using a count
 * of the languages a menu exists in to decide whether the program can serve itself.
 */
#include "language.h"

#include "vx_program_folder.h"

namespace vxh {

LANGID language_id_from_name(const std::string& name) {
  struct Entry {
    const char* name;
    LANGID id;
  };
  static const Entry kTable[] = {{"ENGLISH", 1033}, {"FRENCH", 1036}, {"GERMAN", 1031}, {"JAPANESE", 1041}};
  for (const Entry& e : kTable)
    if (lstrcmpiA(name.c_str(), e.name) == 0) return e.id;
  return 1033;
}

namespace {
BOOL CALLBACK count_language(HMODULE, LPCSTR, LPCSTR, WORD, LONG_PTR count) {
  // The enumeration hands back the address of the caller's counter; TRUE keeps it going to the
  // last language.
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}
}  // namespace

int CountResourceLanguages(HMODULE module, LPCSTR type, LPCSTR id) {
  // Stays 0 when the resource is missing, which choose_language_module takes as "not carried".
  int count = 0;
  EnumResourceLanguagesA(module, type, id, count_language, reinterpret_cast<LONG_PTR>(&count));
  return count;
}

HMODULE choose_language_module(HMODULE program, const std::string& language) {
  if (lstrcmpiA(language.c_str(), "ENGLISH") != 0 &&
      CountResourceLanguages(program, reinterpret_cast<LPCSTR>(RT_MENU), MAKEINTRESOURCEA(100)) > 0)
    return program;
  return load_program_library("BASE.RSL");
}

}  // namespace vxh
