// The program language: its id, and the library that dialog templates and
// strings come from.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// [Language] Program to its LANGID: ENGLISH (or empty) 1033, FRENCH 1036,
// GERMAN 1031, JAPANESE 1041, without regard to case; anything else 1033.
LANGID language_id_from_name(const std::string& name);

// How many languages the module carries a resource of this type and id in.
int CountResourceLanguages(HMODULE module, LPCSTR type, LPCSTR id);

// The program itself when it carries MENU 100 in some language and the
// language is not English; otherwise BASE.RSL from the program folder.
// Null when BASE.RSL is needed and cannot be loaded.
HMODULE choose_language_module(HMODULE program, const std::string& language);

}  // namespace vxh
