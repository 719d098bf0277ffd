// What a proxy report of a bench starts from, set up as the proxy module
// sets it up: every section of the product template chosen, a profile of the
// log saved, and the log fetched. The benches take Brokkan's exports either
// linked or bound by name (ProxyBenchDll), so the calls come as a table.
#ifndef VX_BENCH_PROXY_BENCH_RUN_H
#define VX_BENCH_PROXY_BENCH_RUN_H

#include <windows.h>

#include <cstdio>
#include <string>

#include "brokkan_profile.h"
#include "brokkan_register.h"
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

// Brokkan's exports that every proxy bench calls, bound by name from the
// Brokkan.dll of a product folder as the proxy module binds them.
#define PROXY_BENCH_EXPORTS(X)   \
  X(RIR_Register)                \
  X(RIR_DeRegister)              \
  X(RIR_ReadTemplateSectionList) \
  X(ProxyProfile_New)            \
  X(ProxyProfile_Free)           \
  X(CreateProxyProfile)          \
  X(RIR_OpenURL)                 \
  X(RIR_CloseURL)                \
  X(RIR_FreeURL)                 \
  X(RIR_Cre8Report)              \
  X(RIR_PeekReport)              \
  X(RIR_DoSummary)               \
  X(RIR_CloseReport)             \
  X(ADT_GetReportRecCount)

struct ProxyBenchDll {
  HMODULE module = nullptr;
#define PROXY_BENCH_SLOT(fn) decltype(&::fn) fn = nullptr;
  PROXY_BENCH_EXPORTS(PROXY_BENCH_SLOT)
#undef PROXY_BENCH_SLOT

  // Binds one more export into *slot; false, with its name on stderr, when
  // the library lacks it.
  template <typename F>
  bool Bind(F* slot, const char* name) const {
    *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!*slot) fprintf(stderr, "the export %s is missing\n", name);
    return *slot != nullptr;
  }
  ProxyBenchCalls calls() const {
    return {RIR_ReadTemplateSectionList, ProxyProfile_New, CreateProxyProfile, RIR_OpenURL, RIR_CloseURL};
  }
};

// Loads tree's Brokkan.dll and binds the exports above; false, with the
// reason on stderr, when it or one of them is missing.
inline bool LoadProxyBenchDll(const std::string& tree, ProxyBenchDll* dll) {
  dll->module = LoadLibraryExA((tree + "Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll->module) {
    fprintf(stderr, "no Brokkan.dll in %s\n", tree.c_str());
    return false;
  }
  bool ok = true;
#define PROXY_BENCH_BIND_ONE(fn) ok = dll->Bind(&dll->fn, #fn) && ok;
  PROXY_BENCH_EXPORTS(PROXY_BENCH_BIND_ONE)
#undef PROXY_BENCH_BIND_ONE
  return ok;
}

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
