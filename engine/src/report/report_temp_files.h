// The temporary files of a report run: the first page in the program's
// Base\Images\ folder (the pictures of a report are found beside it) and the
// working template in the module's Template\ folder, which holds the report
// template trimmed to the chosen sections for the page writer.
#pragma once

#include <stddef.h>

#include <string>

#include "analysis_tables.h"
#include "report_templates.h"

struct ReportSession;

// path holds a folder ending in '\'; appends the first "TEMP%d.HTM" (n from
// 0) that names no existing file. 1, or 0 when no free name fits in size
// bytes (path is then left as the folder).
int MakeTempReportName(char* path, size_t size = TABLES_PATH_LEN);

// Sets the tables' temporary page and working template paths from the
// session's folders and writes the working template: "referlog.var" for a
// referrer log (format 7), "agentlog.var" for an agent log (8), otherwise
// the user's template. The result of TrimSections: 1 written (its text
// handed to onText when given), 0 failed.
int PrepareTempReportFiles(const ReportSession* session, const ReportTemplateSession& templates,
                           AnalysisTables* tables, const TemplateTextSink& onText = {});
