// The web engine's pages whose titles a report may fetch: none while the
// switch is off, else those of the profile's own site, with the site's
// login.
#include "engine_hooks.h"
#include "page_titles.h"
#include "report_frame.h"

TitleFetchRule EngineHook_TitleFetchRule(const std::string& url) {
  return {!PageTitlesOff() && IsInTitleFetchScope(url), true};
}
