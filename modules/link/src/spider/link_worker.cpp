// A worker thread of the spider: takes the next record, verifies it (HEAD),
// fetches it when it is a page to parse (GET), adds the links of the page
// to the database and writes the record back.
#include <cstring>

#include "link_db.h"
#include "link_engine.h"
#include "link_profile.h"
#include "link_url.h"
#include "spider_http.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

bool StopRequested(const LinkAnalysisDataStruct* data) {
  return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(const_cast<uint32_t*>(&data->flags)), 0, 0) &
         LINK_STOP_REQUESTED;
}

bool IsWeb(int kind) { return kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS; }

bool ShouldFetch(const LinkAnalysisDataStruct* data, const LinkPageRecord& r) {
  switch (r.schemeKind) {
    case LINK_SCHEME_HTTP:
    case LINK_SCHEME_HTTPS:
      return LinkSettings_IsFileTypeWanted(data, r.contentClass) != 0;
    case LINK_SCHEME_FTP:
    case LINK_SCHEME_MAILTO:
    case LINK_SCHEME_GOPHER:
    case LINK_SCHEME_NEWS:
      return true;
    default:
      return false;
  }
}

// Fetches with method, again while the answer redirected the record to
// another http or https URL.
int Fetch(LinkAnalysisDataStruct* data, LinkPageRecord* r, LinkWorkerBlock* block, int method) {
  int ok;
  do {
    ok = LinkHttp_FetchPage(data, r, block, method);
  } while (ok && (r->pageFlags & LINK_PAGE_REDIRECT) && IsWeb(r->schemeKind) && !StopRequested(data));
  return ok;
}

void ShowUrl(LinkAnalysisDataStruct* data, const LinkPageRecord& r) {
  LinkScanState* scan = ScanOf(data);
  char url[kUrlLen];
  if ((r.pageFlags & LINK_PAGE_OUTSIDE) && IsWeb(r.schemeKind))
    LinkUrl_Join(data, &r, r.host, r.path, url, 0, true);
  else
    vxw::CopyBounded(url, r.path);
  EnterCriticalSection(&scan->urlLock);
  vxw::CopyBounded(scan->currentUrl, url);
  LeaveCriticalSection(&scan->urlLock);
}

// The record's texts the fetch may use (user and password of the URL) go
// to the block; what the answer brought comes back into the record.
void LoadTexts(LinkAnalysisDataStruct* data, const LinkPageRecord& r, LinkWorkerBlock* block) {
  memset(&block->text, 0, sizeof block->text);
  LinkDb_GetString(data, r.userName, block->text.user, sizeof block->text.user);
  LinkDb_GetString(data, r.password, block->text.password, sizeof block->text.password);
}

bool StoreTexts(LinkAnalysisDataStruct* data, LinkPageRecord* r, LinkWorkerBlock* block) {
  const LinkFetchText& t = block->text;
  struct {
    uint32_t bit;
    uint32_t LinkPageRecord::* field;
    const char* text;
  } fields[] = {{kTextPreRedirect, &LinkPageRecord::preRedirectUrl, t.preRedirectUrl},
                {kTextTitle, &LinkPageRecord::title, t.title},
                {kTextMeta, &LinkPageRecord::metaText, t.metaText},
                {kTextBaseFolder, &LinkPageRecord::baseFolder, t.baseFolder},
                {kTextUser, &LinkPageRecord::userName, t.user},
                {kTextPassword, &LinkPageRecord::password, t.password}};
  bool ok = true;
  for (const auto& f : fields)
    if (t.changed & f.bit) ok = LinkDb_SetString(data, r, f.field, f.text) && ok;
  block->text.changed = 0;
  return ok;
}

struct ParseContext {
  LinkAnalysisDataStruct* data;
  const LinkPageRecord* page;
  const char* pageUrl;  // null when the page's URL does not resolve
  bool addFailed;
};

int AddFound(void* context, const char* position, int remaining, uint32_t tag_flags, int tag_kind) {
  auto* c = static_cast<ParseContext*>(context);
  if (LinkDb_AddLink(c->data, c->page, position, remaining, tag_flags, tag_kind, nullptr, c->pageUrl)) return 1;
  c->addFailed = !StopRequested(c->data);
  return 0;
}

// Works on one record; false when the worker must end (a link or the
// record could not be stored).
bool Work(LinkAnalysisDataStruct* data, LinkWorkerBlock* block, LinkPageRecord* r) {
  const bool fetch = ShouldFetch(data, *r);
  int ok = 0;
  if (fetch) {
    ShowUrl(data, *r);
    ok = Fetch(data, r, block, kMethodHead);
    CountUp(data, kCountExplored);
    if (r->status == 404) CountUp(data, kCountBroken);
    bool get = false;
    if (ok && !(r->pageFlags & LINK_PAGE_CONTENT)) {
      bool web = IsWeb(r->schemeKind);
      if (web && (r->status == 200 || r->status == 405 || r->status == 500)) get = true;
      if (web && r->status == 204 && !(r->pageFlags & LINK_PAGE_OUTSIDE)) get = true;
      if (r->contentClass >= 2 && r->contentClass <= 14 && !(data->flags & LINK_DOWNLOAD_EVERYTHING)) get = false;
    }
    if (get) {
      ShowUrl(data, *r);
      ok = Fetch(data, r, block, kMethodGet);
    }
  }
  if (ok && (r->pageFlags & LINK_PAGE_CONTENT) && r->contentClass == 1 && IsWeb(r->schemeKind) &&
      !(r->pageFlags & LINK_PAGE_OUTSIDE)) {
    char page_url[kUrlLen];
    ParseContext context = {data, r, LinkDb_PageUrl(r, page_url) ? page_url : nullptr, false};
    LinkScan_FindLinks(data, block, block->receive, static_cast<int>(block->bytesReceived), AddFound, &context);
    if (context.addFailed) return false;
    if (!StopRequested(data)) {
      r->pageFlags |= LINK_PAGE_ANALYZED;
      CountUp(data, kCountPagesParsed);
    }
  }
  return true;
}

}  // namespace

DWORD WINAPI LinkScan_WorkerThread(void* parameter) {
  auto* block = static_cast<LinkWorkerBlock*>(parameter);
  LinkAnalysisDataStruct* data = block->data;
  InterlockedOr(&block->state, 2);
  LinkPageRecord record = {};
  int held = -1;
  for (;;) {
    if (StopRequested(data)) break;
    block->record = &record;
    block->host[0] = block->path[0] = 0;
    memset(&record, 0, sizeof record);
    LinkWorker_SetLed(block, kLedWaiting);
    held = LinkDb_NextLinkToCheck(data, &record, &block->state);
    if (held < 0) break;
    vxw::CopyBounded(block->host, record.host);
    vxw::CopyBounded(block->path, record.path);
    block->pageFlags = record.pageFlags;
    block->schemeKind = record.schemeKind;
    LoadTexts(data, record, block);
    bool go_on = Work(data, block, &record);
    StoreTexts(data, &record, block);
    if (!go_on || !VXLA_WriteDatabaseItem(data, held, &record)) break;
    held = -1;
    InterlockedAnd(&block->state, ~1L);
    if (data->notifyWindow) PostMessageA(data->notifyWindow, data->notifyMessage, record.index, 0);
  }
  // A stop in the middle of a fetch: the record goes back as it stands.
  if (held >= 0) {
    LinkDb_StoreRecord(data, static_cast<uint32_t>(held), &record);
  }
  InterlockedAnd(&block->state, ~1L);
  LinkWorker_SetLed(block, kLedWaiting);
  block->record = nullptr;  // it lived on this thread's stack
  InterlockedAnd(&block->state, ~2L);
  return 0;
}

}  // namespace vxlink
