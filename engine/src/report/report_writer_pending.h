// What the report writer calls of neighbouring parts of the engine that are
// not built yet: the least each caller needs, so that a report can be
// written end to end. Each entry says what the full version adds; the
// definitions in report_writer_pending.cpp give way to the real ones.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "analysis_tables.h"
#include "company_names.h"
#include "quillan_profile.h"
#include "quillan_report.h"
#include "quillan_url.h"

struct ReportLanguage;

// Top count of each section from the template's section list.
struct RunContext;
void SetSectionTopCountsFromTemplate(RunContext& run, HGLOBAL sections, uint16_t count);
// The URL with a Domino view identifier replaced by "<B>", the view's name
// and "</B>"; else the URL unchanged.
void ResolveDominoView(const char* text, std::string& out, RIR_STATUS_CALLBACK status);
// Forgets the WinINet binding; the next view look-up binds `path` (null:
// the system's library) and, when that fails, says so once.
void DominoViews_UseWinInetLibrary(const char* path);
// Long month name i of the report language (i - 12 from 12 on).
void CopyMonthName(int i, const AnalysisTables* tables, std::string& out);
// Whether the current real-time report covers the last 12 or 24 months.
int RealtimeRangeIs12Months();
int RealtimeRangeIs24Months();
