// Adding the links a worker finds in a page: a new record, or a reference
// to the record the URL already has.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "link_db.h"
#include "link_url.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

constexpr int kLinkTextLen = 1024;

// What LinkDb_AddLink hands to the record it creates.
struct NewLink {
  const char* host;
  const char* path;
  uint32_t flags;
  uint32_t tagFlags;
  uint32_t hash;
  int variant;
  int tagKind;
  int kind;
  int port;
  const char* user;
  const char* password;
  int status;             // 0, or the syntax code found in the link
  const char* linkText;   // the link as found, for a record with a status
  int linkTextLength;
};

bool EqualUpToQuery(const char* a, const char* b, bool case_sensitive) {
  size_t na = strcspn(a, "?"), nb = strcspn(b, "?");
  if (na != nb) return false;
  return case_sensitive ? strncmp(a, b, na) == 0 : _strnicmp(a, b, na) == 0;
}

bool HasQuery(const char* path) { return strchr(path, '?') != nullptr; }

uint32_t NewText(LinkDbTables& db, const char* text) {
  if (!text || !*text) return 0;
  db.texts.emplace_back(text);
  return static_cast<uint32_t>(db.texts.size());
}

// Grows both tables by a block when the next record does not fit. Called
// with the database lock held; takes the reference lock for its table.
bool MakeRoom(LinkAnalysisDataStruct* data, LinkDbTables& db) {
  if (db.pages.size() + 1 <= static_cast<size_t>(data->capacityBlocks) * kBlockRecords) return true;
  size_t blocks = static_cast<size_t>(data->capacityBlocks) + 1;
  db.pages.reserve(blocks * kBlockRecords);
  db.nextSameHash.reserve(blocks * kBlockRecords);
  LockHold refs(data, kReferenceLock);
  if (!refs.ok()) return false;
  db.refs.reserve(blocks * kBlockRecords);
  data->capacityBlocks = static_cast<int32_t>(blocks);
  return true;
}

int AddPage(LinkAnalysisDataStruct* data, uint32_t parent, const NewLink& link) {
  LinkScanState* scan = ScanOf(data);
  LinkDbTables& db = scan->db;
  if (!MakeRoom(data, db)) return 0;
  const uint32_t index = static_cast<uint32_t>(db.pages.size());
  LinkPageRecord r = {};
  vxw::CopyBounded(r.host, link.host);
  vxw::CopyBounded(r.path, link.path);
  r.index = index;
  r.pageFlags = link.flags | LINK_PAGE_CREATED;
  r.tagFlags = link.tagFlags;
  r.hash = link.hash;
  r.redirectCount = link.variant;
  r.contentClass = GetHTTPContentType(data, r.path);
  // Backgrounds and image buttons are pictures whatever their extension.
  if (r.contentClass == 1 && (link.tagKind == 1 || link.tagKind == 5 || link.tagKind == 8 || link.tagKind == 10))
    r.contentClass = 2;
  r.port = link.port;
  r.socket = -1;
  r.userName = NewText(db, link.user);
  r.password = NewText(db, link.password);
  int status = link.status;
  if (strchr(r.path, '#')) status = 200;  // a place in a page: never fetched
  if (status) {
    r.pageFlags |= LINK_PAGE_TAKEN;
    r.status = status;
    if (status != 200) {
      char text[kLinkTextLen];
      int remaining = link.linkTextLength;
      int st = 0;
      LinkUrl_CopyAttributeValue(data, link.linkText, &remaining, text, sizeof text, &st, '>', static_cast<char>(255));
      r.linkText = NewText(db, text);
    }
  }
  r.schemeKind = link.kind;
  {
    LockHold refs(data, kReferenceLock);
    if (!refs.ok()) return 0;
    db.refs.emplace_back();
  }
  db.pages.push_back(r);
  db.nextSameHash.push_back(kNoNext);
  auto chain = db.byHash.find(r.hash);
  if (chain == db.byHash.end()) {
    db.byHash.emplace(r.hash, std::make_pair(index, index));
  } else {
    db.nextSameHash[chain->second.second] = index;
    chain->second.second = index;
  }
  data->pageCount = static_cast<int32_t>(db.pages.size());
  if (!LinkDb_AddReference(data, index, parent, 0) || !LinkDb_AddReference(data, parent, index, 1)) return 0;
  if (!(r.pageFlags & LINK_PAGE_TAKEN)) WakeConditionVariable(&scan->recordAdded);
  return 1;
}

bool Excluded(LinkAnalysisDataStruct* data, const char* host, const char* path) {
  if (!data->filters) return false;
  for (int i = 0; i < data->numFilters; ++i) {
    char url[kUrlLen], fhost[kUrlLen], fpath[kUrlLen];
    vxw::CopyBounded(url, data->filters[i].url);
    fhost[0] = fpath[0] = 0;
    LinkUrl_SplitHostPath(url, fhost, fpath, false);
    int had_query = 0;
    bool hit = (data->filters[i].flags & 1) ? LinkUrl_IsBelow(data, fhost, fpath, host, path)
                                             : LinkUrl_IsSame(data, fhost, fpath, host, path, &had_query);
    if (hit) return true;
  }
  return false;
}

// A link made ready for the table: everything that needs no shared state,
// worked out before the database lock is taken.
struct Prepared {
  bool ignore = false;
  char work[kUrlLen];
  int workLength = 0;
  int status = 0;
  char host[kUrlLen] = "";
  char path[kUrlLen];
  char user[LINK_USER_LEN];
  char password[LINK_USER_LEN];
  uint32_t flags = 0;
  int kind = 0;
  int port = 0;
  uint32_t hash = 0;
};

void Prepare(LinkAnalysisDataStruct* data, const LinkPageRecord* parent, const char* base_url, const char* text,
             int length, int tag_kind, Prepared* p) {
  CountUp(data, kCountLinksFound);
  char* work = p->work;

  int n = length < kUrlLen - 1 ? (length < 0 ? 0 : length) : kUrlLen - 1;
  memcpy(work, text, n);
  work[n] = 0;
  p->workLength = n;
  if (data->searchMode == 1)
    for (char* p = work; *p; ++p)
      if (*p == '\\') *p = '/';

  int remaining = n;
  int status = 0;
  const char* value = LinkUrl_FindAttributeValue(data, work, &remaining, true, &status);
  char link[kUrlLen];
  vxw::CopyBounded(link, value ? value : "");
  if (char* quote = strchr(link, '"')) *quote = 0;
  std::string given = link;

  char page_url[kUrlLen], base[kUrlLen], resolved[kUrlLen];
  if (!base_url) {
    vxw::CopyBounded(page_url, parent->path);
    base_url = LinkUrl_Resolve(page_url, parent->host, parent->schemeKind, base);
  }
  if (!base_url || !LinkUrl_Resolve(link, base_url, parent->schemeKind, resolved)) vxw::CopyBounded(resolved, link);

  if (tag_kind == 9 && status == 50011) status = 0;  // META refresh URLs come unquoted
  char url[kUrlLen];
  if (status) {
    char serial[32];
    snprintf(serial, sizeof serial, "/VX_ERROR%08u", NextErrorSerial());
    vxw::CopyBounded(url, (std::string(serial) + resolved).c_str());
  } else {
    vxw::CopyBounded(url, resolved);
  }
  if (tag_kind == 9 && _stricmp(given.c_str(), "none") == 0) {
    p->ignore = true;
    return;
  }
  p->status = status;
  LinkUrl_Split(data, parent->host, p->host, url, &p->flags, &p->kind, &p->port, p->user, p->password);
  if (!LinkUrl_Encode(url, static_cast<int>(strlen(url)), p->path, sizeof p->path)) vxw::CopyBounded(p->path, url);
  p->hash = LinkUrl_Hash(p->host, p->path);
}

int AddLinkLocked(LinkAnalysisDataStruct* data, const LinkPageRecord* parent, uint32_t tag_flags, int tag_kind,
                  const Prepared& p) {
  LinkDbTables& db = ScanOf(data)->db;
  const char* host = p.host;
  const char* path = p.path;
  const uint32_t hash = p.hash;
  const uint32_t flags = p.flags;
  const int kind = p.kind;

  const bool case_sensitive = data->flags & LINK_CASE_SENSITIVE;
  const bool web = kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS;
  int variant = 0;
  auto chain = db.byHash.find(hash);
  for (uint32_t i = chain == db.byHash.end() ? kNoNext : chain->second.first; i != kNoNext; i = db.nextSameHash[i]) {
    LinkPageRecord& r = db.pages[i];
    // A record that a redirect moved to its target is still the record of
    // the URL it was found under: one record per URL.
    const char* before = r.preRedirectUrl && r.preRedirectUrl <= db.texts.size()
                             ? db.texts[r.preRedirectUrl - 1].c_str()
                             : nullptr;
    if (!EqualUpToQuery(r.host, host, case_sensitive) ||
        (!EqualUpToQuery(r.path, path, case_sensitive) && !(before && EqualUpToQuery(before, path, case_sensitive))))
      continue;
    if ((HasQuery(r.path) || HasQuery(path)) && web) {
      // Another variant of a dynamic page: a record of its own until the
      // page has more variants than RedirectCutoff.
      if (r.redirectCount != 0 && r.redirectCount > data->redirectCutoff) {
        r.status = 50009;
      } else {
        variant = ++r.redirectCount;
        continue;
      }
    }
    return LinkDb_AddReference(data, i, parent->index, 0) && LinkDb_AddReference(data, parent->index, i, 1);
  }

  const int content_class = GetHTTPContentType(data, path);
  const bool outside = flags & LINK_PAGE_OUTSIDE;
  if (content_class == 1 && !outside && (data->flags & LINK_STAY_BELOW) &&
      !LinkUrl_IsBelow(data, data->webServerName, data->startingPage, host, path))
    return 1;
  if (Excluded(data, host, path)) return 1;
  if (!(data->flags & LINK_SEARCH_ALL_INSIDE) && data->insideSearchDepth && !outside) {
    int slashes = 0;
    for (const char* p = path; *p; ++p) slashes += *p == '/';
    if (slashes > data->insideSearchDepth + 1) return 1;
  }
  NewLink add = {host, path, flags, tag_flags, hash, variant, tag_kind, kind, p.port, p.user, p.password,
                 p.status, p.work, p.workLength};
  return AddPage(data, parent->index, add);
}

}  // namespace

bool LinkDb_PageUrl(const LinkPageRecord* page, char* out) {
  char path[kUrlLen];
  vxw::CopyBounded(path, page->path);
  return LinkUrl_Resolve(path, page->host, page->schemeKind, out) != nullptr;
}

int LinkDb_AddLink(LinkAnalysisDataStruct* data, const LinkPageRecord* parent, const char* text, int length,
                   uint32_t tag_flags, int tag_kind, int* out_port, const char* base_url) try {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !parent || !text) return 0;
  // Resolving and splitting the URL touch nothing shared: the workers do
  // it side by side, and only the table's part waits for the lock.
  Prepared p;
  Prepare(data, parent, base_url, text, length, tag_kind, &p);
  if (p.ignore) return 1;
  if (out_port && p.port) *out_port = p.port;
  LockHold hold(data, kDatabaseLock);
  if (!hold.ok()) return 0;
  return AddLinkLocked(data, parent, tag_flags, tag_kind, p);
} catch (const std::bad_alloc&) {
  ScanOf(data)->outOfMemory = true;
  return 0;
}

}  // namespace vxlink
