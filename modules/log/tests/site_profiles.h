// What the module's dialog tests share: a small site's log, and profiles
// over a log written through the engine the module loaded, as the profile
// sheet would write them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "quillan.h"

namespace logtest {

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
  HMODULE engine = GetModuleHandleA("Quillan.dll");
  auto bind = [engine](const char* name) { return reinterpret_cast<void*>(GetProcAddress(engine, name)); };
  auto make = reinterpret_cast<decltype(&::AnalysisProfile_New)>(bind("AnalysisProfile_New"));
  auto add = reinterpret_cast<decltype(&::ServerList_AddServer)>(bind("ServerList_AddServer"));
  auto create = reinterpret_cast<decltype(&::RIR_CreateCyberEntry)>(bind("RIR_CreateCyberEntry"));
  auto release = reinterpret_cast<decltype(&::AnalysisProfile_Free)>(bind("AnalysisProfile_Free"));
  if (!make || !add || !create || !release) return "";
  AnalysisProfile* p = make();
  lstrcpynA(p->Description, site.c_str(), sizeof p->Description);
  lstrcpynA(p->HomePageBaseDir, ("http://" + site + "/").c_str(), sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
  p->DNSLookup = 0;  // the addresses are documentation ones
  add(&p->Servers, "", log.c_str(), "", "");
  std::string name;
  if (create(p) == 0) name = std::string(p->szFileName) + "." + p->szFileExt;
  release(p);
  return name;
}

}  // namespace logtest
