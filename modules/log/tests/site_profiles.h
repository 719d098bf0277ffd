// What the module's tests share: the engine the module loaded, bound by
// name; a small site's log; and profiles over a log written through that
// engine, as the profile sheet would write them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "quillan.h"

// The engine's own path normaliser, which its header leaves out.
extern "C" char* WINAPI NormalizeLogPath(char* path, const char* base_folder);

namespace logtest {

#define VX_EXPORT(name) \
  decltype(&::name) name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(GetProcAddress(dll, #name)))

// The engine the module loaded, bound by name, as the tests use it.
struct Engine {
  explicit Engine(HMODULE library = GetModuleHandleA("Quillan.dll")) : dll(library) {}
  HMODULE dll;
  VX_EXPORT(AnalysisProfile_New);
  VX_EXPORT(AnalysisProfile_Free);
  VX_EXPORT(ServerList_AddServer);
  VX_EXPORT(ServerList_SetProtocol);
  VX_EXPORT(ServerList_SetIsCluster);
  VX_EXPORT(ServerList_Count);
  VX_EXPORT(ServerList_Get);
  VX_EXPORT(RIR_CreateCyberEntry);
  VX_EXPORT(RIR_GetSet);
  VX_EXPORT(FilterStructToString);
  VX_EXPORT(FileInfo_AddServerList);
  VX_EXPORT(RIR_GetTemplatePath);
  VX_EXPORT(RIR_GetTemplateFilename);
  VX_EXPORT(RIR_ReadTemplateSectionList);
  VX_EXPORT(LogFastRefresh);
  VX_EXPORT(RIR_Cre8Report);
  VX_EXPORT(RIR_PeekReport);
  VX_EXPORT(RIR_DoSummary);
  VX_EXPORT(RIR_CloseReport);
  VX_EXPORT(RemoteADT_CloseReport);
  VX_EXPORT(NormalizeLogPath);
  VX_EXPORT(RIR_NotifyIniFileChanged);
};
#undef VX_EXPORT

constexpr time_t kMonday = 1709510400;  // 2024-03-04 00:00:00 UTC

// `count` hits from Monday 01:00, `spacing` seconds apart, from a few
// visitors over four folders of pages.
inline std::string SiteLog(int count, int spacing) {
  std::string log;
  for (int k = 0; k < count; ++k) {
    const time_t t = kMonday + 3600 + static_cast<time_t>(k) * spacing;
    char when[40];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    char line[300];
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /dir%d/page%02d.html HTTP/1.1\" 200 %d \"-\" \"Mozilla/5.0\"\n",
             10 + k % 23, when, k % 4, k % 17, 1000 + k % 700);
    log += line;
  }
  return log;
}

// Writes a profile named `site` (home page http://<site>/) over `log`, with
// look-ups off; its "name.ext", empty when it could not be written.
inline std::string AddSiteProfile(const std::string& site, const std::string& log) {
  const Engine engine;
  if (!engine.AnalysisProfile_New || !engine.ServerList_AddServer || !engine.RIR_CreateCyberEntry ||
      !engine.AnalysisProfile_Free)
    return "";
  AnalysisProfile* p = engine.AnalysisProfile_New();
  lstrcpynA(p->Description, site.c_str(), sizeof p->Description);
  lstrcpynA(p->HomePageBaseDir, ("http://" + site + "/").c_str(), sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
  p->DNSLookup = 0;  // the addresses are documentation ones
  engine.ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
  std::string name;
  if (engine.RIR_CreateCyberEntry(p) == 0) name = std::string(p->szFileName) + "." + p->szFileExt;
  engine.AnalysisProfile_Free(p);
  return name;
}

// The [Content] keys of a memorized report of the standard template's
// general statistics and activity chapters, as Create Report writes them;
// *chosen gets how many chapters they name.
inline std::string TwoChapterSections(int* chosen) {
  const Engine engine;
  char templates[MAX_PATH], header[kTemplateHeaderSize];
  engine.RIR_GetTemplatePath(templates);
  HGLOBAL list = nullptr;
  uint16_t count = 0;
  *chosen = 0;
  const std::string path = std::string(templates) + engine.RIR_GetTemplateFilename();
  if (engine.RIR_ReadTemplateSectionList(path.c_str(), &count, &list, header) != 1 || !list) return "";
  std::string sections;
  const auto* entries = static_cast<const TemplateSectionEntry*>(GlobalLock(list));
  for (uint16_t k = 0; k < count; ++k) {
    const std::string marker = entries[k].markerName;
    if (marker.rfind("GeneralStats", 0) != 0 && marker.rfind("ActivityStats", 0) != 0) continue;
    const std::string n = std::to_string((*chosen)++);
    sections += "Section" + n + "_Name=" + marker + "\r\nSection" + n + "_ItemType=" + std::to_string(entries[k].kind) +
                "\r\nSection" + n + "_GraphType=" + std::to_string(entries[k].graphKind) + "\r\nSection" + n +
                "_3D=0\r\nSection" + n + "_Elements=" + std::to_string(entries[k].topCount) + "\r\n\r\n\r\n";
  }
  GlobalUnlock(list);
  GlobalFree(list);
  return sections;
}

// A report of every section over `log` for Monday, written into the folder
// `out` (made when absent) through the engine: the text of its pages, ""
// when it could not be made. The pictures of its charts stay in `out`.
// `home` is the site's address, where the engine fetches page titles.
inline std::string ReportPages(const Engine& e, const std::string& log, const std::string& out,
                               const std::string& home = "http://www.example.com/") {
  AnalysisProfile* p = e.AnalysisProfile_New();
  lstrcpynA(p->Description, "www.example.com", sizeof p->Description);
  lstrcpynA(p->HomePageBaseDir, home.c_str(), sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
  p->DNSLookup = 0;
  e.ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
  if (e.RIR_CreateCyberEntry(p) != 0) {
    e.AnalysisProfile_Free(p);
    return "";
  }
  const std::string name = std::string(p->szFileName) + "." + p->szFileExt;
  char templates[MAX_PATH], header[kTemplateHeaderSize];
  e.RIR_GetTemplatePath(templates);
  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  const std::string tpl = std::string(templates) + e.RIR_GetTemplateFilename();
  std::string pages;
  if (e.RIR_ReadTemplateSectionList(tpl.c_str(), &count, &sections, header) == 1) {
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
    for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
    GlobalUnlock(sections);
    CreateDirectoryA(out.c_str(), nullptr);
    e.FileInfo_AddServerList(nullptr, p->szFileName, "", &p->Servers, &p->LogSources, TRUE, nullptr);
    WORD status = 0;
    ReportSession* session = e.RIR_Cre8Report(nullptr, p, name.c_str(), p->Description, (out + "\\site.htm").c_str(),
                                              76, 0, static_cast<DWORD>(kMonday), static_cast<DWORD>(kMonday + 86400),
                                              REPORT_KIND_ANALYSIS, 0, "(Default)", "ENGLISH", p->Description,
                                              sections, count, 0, &status);
    if (session) {
      while (e.RIR_PeekReport(session, nullptr, nullptr) == REPORT_PEEK_AGAIN) {
      }
      // The status callback pumps, as the module's does: page titles arrive
      // as window messages.
      e.RIR_DoSummary(session, [](int) { return 1; }, [](int, const char*, int) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return 1;
      });
      e.RIR_CloseReport(session, &status);
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA((out + "\\*.htm").c_str(), &found);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          if (FILE* f = fopen((out + "\\" + found.cFileName).c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) pages.append(buffer, n);
            fclose(f);
          }
        } while (FindNextFileA(h, &found));
        FindClose(h);
      }
    }
  }
  e.RemoteADT_CloseReport(p);
  e.AnalysisProfile_Free(p);
  if (sections) GlobalFree(sections);
  return pages;
}

}  // namespace logtest
