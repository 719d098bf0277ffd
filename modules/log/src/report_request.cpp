/*
 * Turns a run's profile and optional event into the filled request that RunWebLogReport reads.
 * PrepareReportRequest settles the time range first, then looks up a memorized report, whose
 * values take part in every later choice of destination, login, style, language, title and
 * sections. The template's section list comes last; it is global memory that the request owns from
 * then on, so ReleaseReportRequest must follow once the run is over.
 */
#include "report_request.h"

#include <cstring>
#include <memory>

#include "memorized_reports.h"
#include "output_names.h"
#include "settings.h"

namespace vxlog {
namespace {

// The template's sections as a memorized report chose them: a section it
// names (same kind and name) takes its settings and selection, any other
// keeps the template's defaults and is left out. A report that names no
// section (none, or more than its file can list) keeps them all.
void ApplyMemorizedSections(const MemorizedReportSettings& memorized, TemplateSectionEntry* sections, WORD count) {
  for (WORD k = 0; k < count; ++k) {
    TemplateSectionEntry& section = sections[k];
    const TemplateSectionEntry* chosen = nullptr;
    // The search stops at the first match, so a duplicate entry later in the list has no effect.
    // Both bounds are needed: ContentCount comes from the stored report, while kMemorizedSections
    // keeps the index inside the array.
    for (WORD m = 0; m < memorized.ContentCount && m < kMemorizedSections && !chosen; ++m) {
      const TemplateSectionEntry& c = memorized.Sections[m];
      if (c.kind == section.kind && lstrcmpiA(c.markerName, section.markerName) == 0) chosen = &c;
    }
    if (!chosen) {
      section.selected = 0;
      continue;
    }
    section.graphKind = chosen->graphKind;
    section.topCount = chosen->topCount;
    section.threeD = chosen->threeD;
    section.selected = chosen->selected;
    // 0xFFFF marks a repeat count that was not set, so the template's own value stays.
    if (chosen->repeatInner != 0xFFFF) section.repeatInner = chosen->repeatInner;
  }
}

}  // namespace

void SplitDestination(const char* text, WORD* kind, std::string* output) {
  // A null text counts as empty and ends as a file destination with an empty output.
  std::string t = text ? text : "";
  if (_strnicmp(t.c_str(), "ftp://", 6) == 0) {
    *kind = kDestFtp;
    *output = t.substr(6);
  } else if (_strnicmp(t.c_str(), "mailto:", 7) == 0) {
    *kind = kDestMail;
    *output = t.substr(7);
  } else {
    *kind = kDestFile;
    if (_strnicmp(t.c_str(), "file:///", 8) == 0) {
      t = t.substr(8);
      if (t.size() >= 2 && t[1] == '|') t[1] = ':';
      for (char& c : t)
        if (c == '/') c = '\\';
    }
    *output = t;
  }
}

bool PrepareReportRequest(const ReportRunContext& context, ReportRequest* request, std::string* why) {
  AnalysisProfile* profile = context.profile;
  LogFastRefresh(profile, 0, 0, nullptr);

  // All of the logs: the recorded log times, widened by the database's.
  time_t first = profile->tLogStart, last = profile->tLogEnd;
  if (!first && !last) {
    first = profile->tDatabaseStart;
    last = profile->tDatabaseEnd;
  }
  // A zero start means no database time; without the first test it would win as the earliest.
  if (profile->tDatabaseStart && profile->tDatabaseStart < first) first = profile->tDatabaseStart;
  if (profile->tDatabaseEnd > last) last = profile->tDatabaseEnd;
  request->range = 0;
  request->start = first;
  request->stop = last;

  // The memorized report a scheduled or batch event names.
  auto memorized = std::make_unique<MemorizedReportSettings>();
  bool found = false;
  if (context.event && context.event->ActivityType == kActivitySummary && context.event->Memorized[0]) {
    char name[sizeof context.event->Memorized];
    lstrcpynA(name, context.event->Memorized, sizeof name);
    found = FindMemorizedReport(kMemorizedSummary, context.event->Server, name, memorized.get(), nullptr, false);
  }

  // The first source that has a destination wins: the event, the memorized report, the profile's
  // save path, then the profile's file name with ".htm".
  const char* destination = nullptr;
  if (context.event && context.event->SaveAsFilename[0]) destination = context.event->SaveAsFilename;
  else if (found) destination = memorized->SaveReportAs;
  if (destination) {
    SplitDestination(destination, &request->destination, &request->output);
  } else if (profile->ReportSaveToPath[0]) {
    SplitDestination(profile->ReportSaveToPath, &request->destination, &request->output);
  } else {
    request->destination = kDestFile;
    request->output = std::string(profile->szFileName) + ".htm";
  }
  if (found) {
    request->ftp_user = memorized->SaveToUserName;
    request->ftp_password = memorized->SaveToPassword;
  }
  // The event's own login wins where it has one.
  if (context.event && context.event->SaveAsUsername[0]) request->ftp_user = context.event->SaveAsUsername;
  if (context.event && context.event->SaveAsPassword[0]) request->ftp_password = context.event->SaveAsPassword;
  if (request->destination == kDestFile) request->output = LocalReportFile(request->output);

  request->style = found && memorized->ReportStyle[0] ? memorized->ReportStyle : "(Default)";
  char language[30];
  GetReportLanguage(language);
  request->language = found && memorized->ReportLanguage[0] ? memorized->ReportLanguage : language;
  request->title = found && memorized->ReportTitle[0] ? memorized->ReportTitle : profile->Description;

  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  const std::string path = std::string(folder) + RIR_GetTemplateFilename();
  char header[kTemplateHeaderSize];
  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  if (RIR_ReadTemplateSectionList(path.c_str(), &count, &sections, header) != 1 || !sections) {
    *why = "Can't load template file " + path;
    return false;
  }
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  // Selecting everything has to come before the memorized choice, which clears what it leaves out;
  // the other way round would bring those sections back. If the lock fails, both steps are
  // skipped.
  for (uint16_t k = 0; entries && k < count; ++k) entries[k].selected = 1;
  if (found && entries && memorized->ContentCount) ApplyMemorizedSections(*memorized, entries, count);
  SecureZeroMemory(memorized->SaveToPassword, sizeof memorized->SaveToPassword);
  GlobalUnlock(sections);
  request->sections = sections;
  request->section_count = count;
  return true;
}

void ReleaseReportRequest(ReportRequest* request) {
  if (request->sections) GlobalFree(request->sections);
  // Clearing the handle makes a second release harmless.
  request->sections = nullptr;
  request->section_count = 0;
}

}  // namespace vxlog
