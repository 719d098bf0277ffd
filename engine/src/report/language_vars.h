// The variables of one report-language file, kept sorted by name for
// look-ups: REPORT.INI references, "LANG_STR<name>" in templates and the
// section titles of the module's dialogs. One list per engine.
#pragma once

#include <string>
#include <vector>

#include "language_text.h"

// Loads the file named in path (a 260-byte buffer) unless it is the one
// already loaded. When it cannot be opened, tries the module INI's
// [Language] Report language, then "english.rpl", in the same folder, and
// leaves the path actually read in the buffer. Shows a message (unless
// quiet) and returns false with an empty list when no file could be read.
bool LanguageVars_Load(char* path, bool quiet = false);

// The value of a variable; false (and an empty value) when the list lacks it.
bool LanguageVars_Get(const std::string& name, std::string& value);

// Empties the list and forgets the loaded file.
void LanguageVars_Reset();
