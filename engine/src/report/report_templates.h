// Report templates: the readers of their sections, the writer of an edited
// template, and the two passes that make the working template of a report
// (trimming to the chosen sections, replacing language references).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "quillan_report_files.h"

// What the template passes take from a report session.
struct ReportTemplateSession {
  HGLOBAL sections = nullptr;     // TemplateSectionEntry block with the user's choices
  uint16_t sectionCount = 0;
  std::string styleName;          // a style named with "DebugStats" shows the debug sections
  std::string languageName = "ENGLISH";
  void* session = nullptr;        // handed to the name mapper
};

// Maps a language variable name to the one looked up (column-header variants).
using LanguageNameMapper = void (*)(void* session, const char* name, std::string& out);

uint16_t ParseSectionKind(const char* flagWord);

// The item reader behind RIR_ReadTemplateItemList. 1 done, 0 failed.
int LoadTemplateFile(const char* path, uint16_t* count, HGLOBAL* items, char* header);

// Receives the text of a working template piece by piece, in order, as
// each piece is written.
using TemplateTextSink = std::function<void(std::string_view)>;

// Writes the working template: the template of the template folder named
// templateName, keeping only the chosen sections and expanding their repeat
// blocks. 1 written (its text handed to onText when given), 0 after a
// message (onText may then have had part of it).
int TrimSections(const char* outputPath, const ReportTemplateSession& session, const char* templateName,
                 const TemplateTextSink& onText = {});

// Replaces every "LANG_STR<name>" of a file by the value of that variable of
// the session's report language. 1 done (the new text in *replaced when
// given), 0 after a message, with the report's error text set.
int ReplaceLanguageVar(const char* path, const ReportTemplateSession& session, LanguageNameMapper mapper,
                       std::string* replaced = nullptr);
