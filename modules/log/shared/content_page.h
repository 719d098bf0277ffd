// The Content page of Create Report: the sections of the current report
// template, which of them go into the report and, per section, its graph
// type, 2D or 3D, and its number of elements and sub-elements. The page
// edits one module-wide section list in place; memorized reports are
// applied to it and collected from it, and the report driver takes it.
#pragma once

#include <windows.h>

#include <vector>

#include "quillan_report_files.h"

namespace vxlog {

// Section kinds as the page treats them.
enum ContentItemType : uint16_t { kContentGraph = 1, kContentList = 2, kContentHiddenA = 3, kContentHiddenB = 4 };

constexpr int kMaxGraphElements = 24;
constexpr int kMaxListElements = 5000;

// The section list: entries, count, and the template's defaults.
struct ContentSectionList {
  HGLOBAL sections = nullptr;
  WORD count = 0;
  std::vector<TemplateSectionEntry> defaults;
};
ContentSectionList& content_sections();

// Reads the current template's section list, every section selected: 1
// done, 0 when the template cannot be read.
int LoadContentSections();
// Frees the list (count 0).
void FreeContentSections();
// Whether a section is listed (and memorized).
inline bool IsListedSection(const TemplateSectionEntry& s) {
  return s.kind != kContentHiddenA && s.kind != kContentHiddenB;
}

// Refills the page's list from the section list: 1 done, 0 when the block
// cannot be locked.
int ContentList_Fill(HWND page);
void ContentList_SelectAll(HWND page);
void ContentList_UnselectAll(HWND page);
void ContentList_ReverseAll(HWND page);
// Index of the first value equal to `value` (as 16-bit numbers), -1 when none.
int FindValueIndex(const int32_t* values, int32_t value, int count);

}  // namespace vxlog

INT_PTR CALLBACK ContentPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
