// What a proxy report of a bench starts from, set up as the proxy module
// sets it up: every section of the product template chosen, a profile of the
// log saved, and the log fetched. The benches take Brokkan's exports either
// linked or bound by name, so the calls come as a table.
#ifndef VX_BENCH_PROXY_BENCH_RUN_H
#define VX_BENCH_PROXY_BENCH_RUN_H

#include <windows.h>

#include <cstdio>
#include <string>

#include "brokkan_profile.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "quillan_report_files.h"

struct ProxyBenchCalls {
  decltype(&::RIR_ReadTemplateSectionList) readSections;
  decltype(&::ProxyProfile_New) newProfile;
  decltype(&::CreateProxyProfile) createProfile;
  decltype(&::RIR_OpenURL) openUrl;
  decltype(&::RIR_CloseURL) closeUrl;
};

struct ProxyBenchRun {
  ProxyProfile* profile = nullptr;
  std::string file;  // the profile's file name, as RIR_Cre8Report takes it
  HGLOBAL content = nullptr;
  uint16_t contentCount = 0;
};

// False, with the reason on stderr, when a step fails.
inline bool PrepareProxyBenchRun(const ProxyBenchCalls& call, const std::string& tree, const char* log,
                                 const char* description, ProxyBenchRun* run) {
  char header[1024] = "";
  const std::string templatePath = tree + "vxm_prox\\template\\template.var";
  if (call.readSections(templatePath.c_str(), &run->contentCount, &run->content, header) != 1 || !run->content) {
    fprintf(stderr, "cannot read the template %s\n", templatePath.c_str());
    return false;
  }
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(run->content));
  for (uint16_t i = 0; i < run->contentCount; ++i) entries[i].selected = 1;
  GlobalUnlock(run->content);

  run->profile = call.newProfile();
  snprintf(run->profile->Description, sizeof run->profile->Description, "%s", description);
  snprintf(run->profile->LogFilePath, sizeof run->profile->LogFilePath, "%s", log);
  run->profile->DNSLookup = 0;
  if (call.createProfile(run->profile) != 0) {
    fprintf(stderr, "cannot save the profile\n");
    return false;
  }
  run->file = std::string(run->profile->name) + "." + run->profile->extension;
  HGLOBAL transfer = nullptr;
  if (call.openUrl(nullptr, run->file.c_str(), &transfer) != 0 || call.closeUrl(nullptr, transfer, run->profile) != 0) {
    fprintf(stderr, "the log cannot be read\n");
    return false;
  }
  return true;
}

#endif
