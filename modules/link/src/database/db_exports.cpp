// The database exports of the site manager and the report: records, texts
// and reference lists, from the running scan's tables or from the files.
#include <cstring>
#include <string>

#include "link_db.h"
#include "link_db_file.h"
#include "link_report.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

using namespace vxlink;

namespace {

// Serves page records, their texts and their parent and child lists from one of two stores: the
// running scan's tables, under locks, or the database files, opened anew for each call. InMemory
// makes that choice on every call. A record's text and list words are handles in the first store
// and file offsets in the second, so a record must be used with the store it came from. The title,
// parent and child functions are built on the basic readers. Where both locks are needed, the
// database lock is taken before the reference lock.
constexpr int kTextLen = 1024;

// The index is widened before the multiplication: at 1448 bytes a record, index 3,000,000 already
// lies beyond what 32 bits can hold.
uint64_t RecordOffset(uint32_t index) { return kHeaderSize + static_cast<uint64_t>(index) * kRecordSize; }
// The division drops a partial record at the end, and a file shorter than the header counts as
// empty rather than giving a negative size.
uint32_t FileRecordCount(const DbFile& dat) {
  return dat.size() < kHeaderSize ? 0 : static_cast<uint32_t>((dat.size() - kHeaderSize) / kRecordSize);
}

// A table record as the exports hand it out: the six reference words from
// the reference table, the lists as handles (the record's index + 1).
void CopyOut(LinkScanState* scan, uint32_t index, LinkPageRecord* out) {
  *out = scan->db.pages[index];
  // The caller already holds the database lock. Any code that takes both must keep this order, or
  // two threads could block each other.
  scan->reference.Enter();
  const auto& lists = scan->db.refs[index].list;
  out->parentsCount = static_cast<int32_t>(lists[0].size());
  out->parentsList = lists[0].empty() ? 0 : index + 1;
  out->parentsOffset = 0;
  out->childrenCount = static_cast<int32_t>(lists[1].size());
  out->childrenList = lists[1].empty() ? 0 : index + 1;
  out->childrenOffset = 0;
  scan->reference.Leave();
}

// The display text of a page: mode 1 its full URL, mode 0 the text without
// the site's scheme and host for an inside page.
void DisplayText(LinkAnalysisDataStruct* data, const LinkPageRecord* record, int mode, char* out) {
  VXLA_ConstructFullURL(data, record, out, TRUE);
  if (mode != 0 || (record->pageFlags & LINK_PAGE_OUTSIDE)) return;
  const char* p = out;
  if (record->schemeKind == LINK_SCHEME_HTTP) {
    if (_strnicmp(p, "http://", 7) == 0)
      p += 7;
    else if (strncmp(p, "//", 2) == 0)
      p += 2;
  } else if (record->schemeKind == LINK_SCHEME_HTTPS && _strnicmp(p, "https://", 8) == 0) {
    p += 8;
  }
  if (record->schemeKind == LINK_SCHEME_HTTP || record->schemeKind == LINK_SCHEME_HTTPS) {
    if (p == out) return;  // already site-relative
    const char* slash = strchr(p, '/');
    p = slash ? slash : "/";
  }
  // p usually points into out itself, so the ranges overlap and memcpy would not do; the extra
  // byte moves the terminating zero.
  memmove(out, p, strlen(p) + 1);
}

}  // namespace

extern "C" {

BOOL WINAPI VXLA_CheckDatabaseVersion(LinkAnalysisDataStruct* data, int version, int zero, int* terminated) try {
  if (!data || version != kDatabaseVersion || zero != 0) return FALSE;
  DbFile dat;
  LinkDatabaseHeader h;
  if (!dat.Open(data->datPath) || !dat.ReadAt(0, &h, sizeof h)) return FALSE;
  // The sizes must match because record offsets and list lengths are computed from this build's
  // structures; other sizes would make every later read land in the wrong place. On a refusal
  // *terminated is left untouched.
  if (h.version != kDatabaseVersion || h.reserved != 0 || h.recordSize != static_cast<int32_t>(kRecordSize) ||
      h.referenceSize != static_cast<int32_t>(sizeof(LinkReference)))
    return FALSE;
  if (terminated) *terminated = h.terminated;
  return TRUE;
} VXW_BARRIER(FALSE)

LinkPageRecord* WINAPI VXLA_ReadDatabaseItem(LinkAnalysisDataStruct* data, int index, LinkPageRecord* buffer) try {
  if (!data || !buffer || index < 0) return nullptr;
  if (InMemory(data)) {
    LockHold hold(data, kDatabaseLock);
    LinkScanState* scan = ScanOf(data);
    if (!hold.ok() || static_cast<size_t>(index) >= scan->db.pages.size()) return nullptr;
    CopyOut(scan, static_cast<uint32_t>(index), buffer);
    return buffer;
  }
  DbFile dat;
  if (!dat.Open(data->datPath) || static_cast<uint32_t>(index) >= FileRecordCount(dat)) return nullptr;
  return dat.ReadAt(RecordOffset(index), buffer, kRecordSize) ? buffer : nullptr;
} VXW_BARRIER(nullptr)

BOOL WINAPI VXLA_WriteDatabaseItem(LinkAnalysisDataStruct* data, int index, const LinkPageRecord* record) try {
  if (!data || !record || index < 0) return FALSE;
  if (InMemory(data)) {
    LockHold hold(data, kDatabaseLock);
    return hold.ok() && LinkDb_StoreRecord(data, static_cast<uint32_t>(index), record);
  }
  DbFile dat;
  // Only an existing record can be replaced: an index equal to the record count is refused, so the
  // file never grows here. The record goes out as given, its index and list offsets included, so
  // those must already be right.
  if (!dat.Open(data->datPath, true) || static_cast<uint32_t>(index) >= FileRecordCount(dat)) return FALSE;
  return dat.WriteAt(RecordOffset(index), record, kRecordSize);
} VXW_BARRIER(FALSE)

BOOL WINAPI VXLA_GetDynamicData(LinkAnalysisDataStruct* data, uint32_t offset, char* buffer) try {
  if (!data || !buffer) return FALSE;
  buffer[0] = 0;
  if (offset == 0) return FALSE;
  if (InMemory(data)) {
    LockHold hold(data, kDatabaseLock);
    const auto& texts = ScanOf(data)->db.texts;
    if (!hold.ok() || offset > texts.size()) return FALSE;
    // Handles count from 1, so handle 1 is texts[0]; the test for 0 above keeps the subtraction
    // from wrapping.
    return vxw::CopyBounded(buffer, kDynamicTextMax, texts[offset - 1].c_str());
  }
  DbFile dyd;
  if (!dyd.Open(data->dydPath)) {
    LinkModule_ReportError(data, "Couldn't locate the dynamic data file.");
    return FALSE;
  }
  uint32_t length = 0;
  // In the file the word points at a 4-byte length with the text right behind it. An offset inside
  // the header cannot be a text.
  if (offset < kHeaderSize || !dyd.ReadAt(offset, &length, sizeof length)) return FALSE;
  // The length counts the text's zero byte; the caller's buffer holds 1024.
  if (length == 0 || length > kDynamicTextMax || !dyd.ReadAt(offset + uint64_t{4}, buffer, length)) {
    buffer[0] = 0;
    return FALSE;
  }
  // Ends the text even if the stored bytes lack their zero: "abc" has length 4, so buffer[3] is
  // set.
  buffer[length - 1] = 0;
  return TRUE;
} VXW_BARRIER(FALSE)

char* WINAPI VXLA_GetPageTitle(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* buffer) try {
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (!record) return buffer;
  if (!(record->pageFlags & LINK_PAGE_ANALYZED)) {
    strcpy(buffer, "This page not yet analyzed...");
    return buffer;
  }
  // The text reader may fill kDynamicTextMax bytes, far more than the caller's 128, so the title
  // passes through a buffer of full size.
  char title[kDynamicTextMax];
  if (!VXLA_GetDynamicData(data, record->title, title) || !title[0])
    strcpy(buffer, "Missing title...");
  else
    vxw::CopyBounded(buffer, 128, title);
  return buffer;
} VXW_BARRIER(buffer)

LinkReference* WINAPI VXLA_ReadReferenceList(LinkAnalysisDataStruct* data, const LinkPageRecord* record, int which,
                                            int* count) try {
  if (count) *count = 0;
  if (!data || !record || !count || which < 0 || which > 1) return nullptr;
  if (InMemory(data)) {
    LockHold hold(data, kReferenceLock);
    LinkScanState* scan = ScanOf(data);
    if (!hold.ok() || record->index >= scan->db.refs.size()) return nullptr;
    const auto& list = scan->db.refs[record->index].list[which];
    if (list.empty()) return nullptr;
    auto* out = static_cast<LinkReference*>(VXUI_MyAlloc(list.size() * sizeof(LinkReference)));
    if (!out) return nullptr;
    // The caller gets a copy because the scan may change the list as soon as the lock is released.
    memcpy(out, list.data(), list.size() * sizeof(LinkReference));
    *count = static_cast<int>(list.size());
    return out;
  }
  // The file branch takes count and offset from the record passed in, while the branch above uses
  // just its index.
  const int32_t n = which ? record->childrenCount : record->parentsCount;
  const uint32_t at = which ? record->childrenOffset : record->parentsOffset;
  if (n <= 0) return nullptr;
  DbFile ref;
  if (!ref.Open(data->refPath)) {
    LinkModule_ReportError(data, "Couldn't locate the reference list file.");
    return nullptr;
  }
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(LinkReference);
  // Testing at against the size first keeps the subtraction from wrapping. A list of 3 entries
  // then needs 24 bytes left from there.
  if (at < kHeaderSize || at > ref.size() || bytes > ref.size() - at) return nullptr;
  auto* out = static_cast<LinkReference*>(VXUI_MyAlloc(static_cast<size_t>(bytes)));
  if (!out) return nullptr;
  if (!ref.ReadAt(at, out, static_cast<uint32_t>(bytes))) {
    void* block = out;
    VXUI_MyFree2(&block);
    return nullptr;
  }
  *count = n;
  return out;
} VXW_BARRIER(nullptr)

LinkPageRecord* WINAPI VXLA_GetPageParent(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* text,
                                          int n, int mode, LinkPageRecord* buffer) try {
  if (text) text[0] = 0;
  if (!buffer || !text) return nullptr;
  int count = 0;
  void* list = VXLA_ReadReferenceList(data, record, 0, &count);
  LinkPageRecord* result = nullptr;
  // The list reader has released the reference lock by now, so reading the record can take the
  // database lock first, in the usual order.
  if (list && n >= 0 && n < count &&
      VXLA_ReadDatabaseItem(data, static_cast<int>(static_cast<LinkReference*>(list)[n].index), buffer)) {
    DisplayText(data, buffer, mode, text);
    result = buffer;
  }
  VXUI_MyFree2(&list);
  return result;
} VXW_BARRIER(nullptr)

LinkPageRecord* WINAPI VXLA_GetPageChild(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* text,
                                         int n, int status_filter, int mode, LinkPageRecord* buffer) try {
  if (text) text[0] = 0;
  if (!buffer || !text) return nullptr;
  int count = 0;
  void* list = VXLA_ReadReferenceList(data, record, 1, &count);
  if (!list) return nullptr;
  const auto* children = static_cast<const LinkReference*>(list);
  int matched = 0;
  for (int i = 0; i < count; ++i) {
    // A child whose record cannot be read is passed over and does not count towards n.
    if (!VXLA_ReadDatabaseItem(data, static_cast<int>(children[i].index), buffer)) continue;
    if (status_filter != -1 && buffer->status != status_filter) continue;
    // n counts matches from 0. With filter 404, n 1 and statuses 404, 200, 404, the first child
    // raises matched to 1, the second is skipped and the third is shown.
    if (matched++ == n) {
      DisplayText(data, buffer, mode, text);
      break;
    }
  }
  VXUI_MyFree2(&list);
  return buffer;
} VXW_BARRIER(nullptr)

}  // extern "C"

namespace vxlink {

// Replaces a record of the live scan's table; it adds none, so an index past the end gives false.
// The index word is set from the argument, whatever the record says.
bool LinkDb_StoreRecord(LinkAnalysisDataStruct* data, uint32_t index, const LinkPageRecord* record) {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !scan->live || !record) return false;
  scan->database.Enter();
  LinkDbTables& db = scan->db;
  bool ok = index < db.pages.size();
  if (ok) {
    LinkPageRecord& r = db.pages[index];
    r = *record;
    r.index = index;
    // The lists live in the reference table; the words are only handles.
    r.parentsCount = r.childrenCount = 0;
    r.parentsList = r.childrenList = r.parentsOffset = r.childrenOffset = 0;
    // A record stored without the taken flag is open for work again. If firstUntaken is 40 and
    // record 12 is stored so, the mark drops to 12 and all threads waiting on recordAdded wake;
    // without that a search starting at the mark would pass it by.
    if (!(r.pageFlags & LINK_PAGE_TAKEN) && index < db.firstUntaken) {
      db.firstUntaken = index;
      WakeAllConditionVariable(&scan->recordAdded);
    }
  }
  scan->database.Leave();
  return ok;
}

bool LinkDb_GetString(LinkAnalysisDataStruct* data, uint32_t word, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  // The reader needs room for kDynamicTextMax bytes whatever the size of out, so the text is
  // fetched here first and then copied within the caller's limit.
  char text[kDynamicTextMax];
  if (!VXLA_GetDynamicData(data, word, text)) return false;
  return vxw::CopyBounded(out, size, text);
}

}  // namespace vxlink
