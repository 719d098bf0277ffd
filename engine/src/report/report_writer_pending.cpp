// The least the report writer needs of neighbouring parts not built yet
// (see report_writer_pending.h). Each definition is replaced by the real
// one when that part lands.
#include "report_writer_pending.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "realtime_slots.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "report_session.h"
#include "report_templates.h"
#include "run_context.h"
#include "section_access.h"

void SetSectionTopCountsFromTemplate(RunContext& run, HGLOBAL sections, uint16_t count) {
  if (!sections) return;
  const auto* entries = static_cast<const TemplateSectionEntry*>(GlobalLock(sections));
  if (!entries) return;
  for (ReportSection& section : run.sections) {
    std::string marker = std::string(section.Name) + "BeginSection";
    uint32_t top = 0;
    for (uint16_t k = 0; k < count; ++k)
      if (strcmp(entries[k].markerName, marker.c_str()) == 0) top = std::max<uint32_t>(top, entries[k].topCount);
    section.TopCount = top;
  }
  GlobalUnlock(sections);
}

void CopyMonthName(int i, const AnalysisTables* tables, std::string& out) {
  out.clear();
  int m = i >= 12 ? i - 12 : i;
  if (m >= 0 && m < 12 && tables && tables->Language && tables->Language->longMonths[m])
    out = tables->Language->longMonths[m];
}

// The month flags of the real-time range the report is drawn for.
int RealtimeRangeIs12Months() { return Realtime_MonthTables().byMonths ? 1 : 0; }
int RealtimeRangeIs24Months() { return Realtime_MonthTables().twoYears ? 1 : 0; }
