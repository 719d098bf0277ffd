#include "report_request.h"

#include <cstring>

#include "settings.h"

namespace vxlog {
namespace {

// A relative output name lands in the reports folder.
std::string Absolute(const std::string& name) {
  if (name.size() >= 2 && (name[1] == ':' || (name[0] == '\\' && name[1] == '\\'))) return name;
  char reports[MAX_PATH];
  RIR_GetReportsPath(reports);
  std::string rest = name;
  if (rest.rfind(".\\", 0) == 0) rest.erase(0, 2);
  while (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  return reports + rest;
}

}  // namespace

void SplitDestination(const char* text, WORD* kind, std::string* output) {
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
  if (profile->tDatabaseStart && profile->tDatabaseStart < first) first = profile->tDatabaseStart;
  if (profile->tDatabaseEnd > last) last = profile->tDatabaseEnd;
  request->range = 0;
  request->start = first;
  request->stop = last;

  if (context.event && context.event->SaveAsFilename[0]) {
    SplitDestination(context.event->SaveAsFilename, &request->destination, &request->output);
    if (context.event->SaveAsUsername[0]) request->ftp_user = context.event->SaveAsUsername;
    if (context.event->SaveAsPassword[0]) request->ftp_password = context.event->SaveAsPassword;
  } else if (profile->ReportSaveToPath[0]) {
    SplitDestination(profile->ReportSaveToPath, &request->destination, &request->output);
  } else {
    request->destination = kDestFile;
    request->output = std::string(profile->szFileName) + ".htm";
  }
  if (request->destination == kDestFile) request->output = Absolute(request->output);

  request->style = "(Default)";
  char language[30];
  GetReportLanguage(language);
  request->language = language;
  request->title = profile->Description;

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
  for (uint16_t k = 0; entries && k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  request->sections = sections;
  request->section_count = count;
  return true;
}

void ReleaseReportRequest(ReportRequest* request) {
  if (request->sections) GlobalFree(request->sections);
  request->sections = nullptr;
  request->section_count = 0;
}

bool FindMemorizedReport(WORD, const char*, const char*, const char*, const char*, MemorizedReport*) {
  return false;
}

}  // namespace vxlog
