// Reading a proxy day back from its interval file: the whole file is read
// once and a fresh tables block is rebuilt by following the stored offsets.
//
// Nothing read from the file is trusted: every offset must lie after the
// 512-byte header with its whole block inside the image, every text must
// end inside it, counts must fit what the image can hold, item numbers and
// list links must name items of their table, and every link must be held by
// exactly one user and its own site. Anything else is a read error (24).
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "brisklane_master.h"
#include "day_file_image.h"
#include "error_display.h"
#include "proxy_interval_file.h"
#include "table_memory.h"

namespace {

// A bounds-checked view of the caller's bytes, which it neither copies nor owns. Has and Length
// decide whether a stretch may be touched. At does no check of its own, so one of those two must
// have passed for the same bytes first.
class Image {
 public:
  Image(const uint8_t* base, size_t size) : base_(base), size_(size) {}

  bool Has(uint32_t offset, uint64_t bytes) const {
    // The offset is compared with the size before the subtraction, which could otherwise wrap. In
    // an image of 4096 bytes, offset 4000 allows 96 bytes and refuses 97. Offset 0, which stands
    // for "none" in the file, fails here because it lies in the header.
    return offset >= sizeof(IntervalFileHeader) && offset <= size_ && bytes <= size_ - offset;
  }
  template <class T>
  bool Read(uint32_t offset, T* out) const {
    if (!Has(offset, sizeof(T))) return false;
    // Labels of any length come before the records, so an offset may fall on any byte. The record
    // is copied out rather than read in place.
    memcpy(out, base_ + offset, sizeof(T));
    return true;
  }
  const uint8_t* At(uint32_t offset) const { return base_ + offset; }
  // The length of the NUL-terminated text at offset; false when it does not
  // end inside the image.
  bool Length(uint32_t offset, size_t* length) const {
    if (!Has(offset, 1)) return false;
    const void* end = memchr(base_ + offset, 0, size_ - offset);
    if (!end) return false;
    *length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (base_ + offset));
    return true;
  }

 private:
  const uint8_t* base_;
  size_t size_;
};

// A stored list link: -1 for none, else an item of the table. A table that
// never received an item keeps its heads at 0.
bool IsLink(int32_t link, uint64_t used) {
  // Deleted items count in used, so a link may name one. With 5 items, -1 to 4 pass; 0 for an
  // empty table needs the last case, as 0 is not below 0.
  return link == -1 || (link >= 0 && static_cast<uint64_t>(link) < used) || (used == 0 && link == 0);
}

// Room for a table's arrays: the chunked size of a stored ChunkSize of 100,
// else the counts alone.
uint32_t Capacity(uint32_t chunkSize, uint64_t used) {
  // At least two slots stay free: 98 items get 100 slots, 99 get 200, 250 get 300.
  uint64_t capacity = chunkSize == kProxTableChunk ? ((used + 1) / kProxTableChunk + 1) * kProxTableChunk : used;
  if (capacity == 0) capacity = 1;
  return static_cast<uint32_t>(capacity);
}

// The stored link-array offsets of an item, kept until the links are rebuilt.
struct StoredLinks {
  uint32_t siteCount = 0, sites = 0;
  uint32_t userCount = 0, users = 0;
  uint32_t authCount = 0, auths = 0;
  uint32_t current = 0;
};

// What ReadTable leaves for RebuildLinks. The index is the item number, and the list is empty for
// a table without items, so its size also serves as the item count.
struct TableRead {
  std::vector<StoredLinks> links;  // per item
};

// Gives the item its own entries and value arrays. They are attached before they are filled, so
// after a failure they still hang on the item and go with the tables.
bool CopyTopNames(const Image& image, uint32_t offset, uint32_t count, NameTable* item) {
  item->vxTopNames = nullptr;
  item->vxTopNamesCount = 0;
  if (offset == 0 || count == 0) return true;
  if (!image.Has(offset, uint64_t{count} * sizeof(ProxTopNameTableRecord))) return false;
  // A shorter stored list is filled up with empty entries, so an item that has entries has at
  // least kProxTopNameEntries of them.
  uint32_t slots = count > kProxTopNameEntries ? count : kProxTopNameEntries;
  auto* entries = static_cast<TopNameTable*>(calloc(slots, sizeof(TopNameTable)));
  if (!entries) return false;
  item->vxTopNames = entries;
  item->vxTopNamesCount = slots;
  for (uint32_t i = 0; i < slots; ++i) {
    entries[i].size = kProxTopNameSize;
    entries[i].version = kProxVersionInMemory;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ProxTopNameTableRecord record{};
    // The answer can be ignored: the whole entry block was checked above.
    image.Read(offset + i * sizeof record, &record);
    if (record.count == 0 || record.values == 0) continue;
    uint32_t values = record.count;
    if (i == 11) values &= ~1u;  // pairs: an odd stored count has a torn pair
    if (values == 0) continue;
    if (!image.Has(record.values, uint64_t{values} * sizeof(uint32_t))) return false;
    // The values need memory of their own, since the image may be gone once the tables are in use.
    void* copy = malloc(values * sizeof(uint32_t));
    if (!copy) return false;
    memcpy(copy, image.At(record.values), values * sizeof(uint32_t));
    entries[i].values = copy;
    // In memory entry 11 counts pairs, in the file single values: a stored 7 is cut to 6 and
    // becomes 3.
    entries[i].count = static_cast<uint16_t>(i == 11 ? values / 2 : values);
  }
  return true;
}

bool ReadItemRecord(const Image& image, uint32_t at, bool old, ProxNameTableRecord* out) {
  if (!old) return image.Read(at, out);
  ProxOldNameTableRecord stored;
  if (!image.Read(at, &stored)) return false;
  *out = ProxConvertOldItem(stored);
  return true;
}

// One table from its record into *out (prepared empty by the caller, who
// frees what hangs on it whatever the answer).
bool ReadTable(const Image& image, const ProxSummaryTableRecord& record, bool old, SummaryTable* out, TableRead* read) {
  // Both layouts begin with the same 44 bytes. The copy brings the file's size and version along,
  // so the in-memory ones must be set after it.
  memcpy(out, &record, 44);
  out->size = kProxTableSize;
  out->version = kProxVersionInMemory;
  out->reserved[0] = record.reserved;
  out->ChunkSize = 0;
  // Deleted items keep their place in the block: 40 live and 3 deleted make 43 records. The sum is
  // taken in 64 bits so that two large counts cannot wrap to a small one.
  const uint64_t used = uint64_t{record.vxCount} + record.DeleteCount;
  const size_t itemBytes = old ? sizeof(ProxOldNameTableRecord) : sizeof(ProxNameTableRecord);
  for (int32_t link : {record.DeleteListHead, record.DateListHead, record.DateListTail, record.TopTableListHead,
                       record.TopTableListTail})
    if (!IsLink(link, used)) return false;
  if (used == 0) return true;
  // This also bounds the count before anything is allocated for it: with an image under 2 GiB and
  // at least 388 bytes per item, used stays below 5.6 million.
  if (record.ItemArray == 0 || !image.Has(record.ItemArray, used * itemBytes)) return false;

  const uint32_t capacity = Capacity(record.ChunkSize, used);
  out->ItemArray = static_cast<NameTable**>(calloc(capacity, sizeof(NameTable*)));
  out->SortIndex = static_cast<uint32_t*>(calloc(capacity, sizeof(uint32_t)));
  if (!out->ItemArray || !out->SortIndex) return false;
  // In memory ChunkSize is the number of slots allocated, in the file the step of 100. It is set
  // only once both arrays exist.
  out->ChunkSize = capacity;
  if (record.SortIndex != 0 && record.vxCount != 0) {
    if (!image.Has(record.SortIndex, uint64_t{record.vxCount} * sizeof(uint32_t))) return false;
    for (uint32_t i = 0; i < record.vxCount; ++i) {
      uint32_t number = 0;
      memcpy(&number, image.At(record.SortIndex + i * 4), 4);
      // The index covers the vxCount live items, but the numbers in it run over all slots: with 40
      // live and 3 deleted items, 42 is still valid.
      if (number >= used) return false;
      out->SortIndex[i] = number;
    }
  }

  read->links.assign(static_cast<size_t>(used), StoredLinks{});
  for (uint32_t i = 0; i < used; ++i) {
    ProxNameTableRecord stored{};
    ReadItemRecord(image, static_cast<uint32_t>(record.ItemArray + i * itemBytes), old, &stored);
    auto* item = static_cast<ProxNameTable*>(NewTableItem(out));
    if (!item) return false;
    NameTableCommonRecord common;
    memcpy(&common, stored.common, sizeof common);
    ItemFromCommonRecord(common, item, TableItemsHaveDetails(out));
    item->vxBanned = stored.vxBanned;
    // The item enters the table before the checks that follow, so that a failure below leaves it
    // where the caller's cleanup finds it.
    out->ItemArray[i] = item;
    if (!IsLink(item->vxPrevLink, used) || !IsLink(item->vxNextLink, used)) return false;
    if (stored.vxString) {
      size_t length = 0;
      if (!image.Length(stored.vxString, &length)) return false;
      item->vxString = CopyTableLabel(out, reinterpret_cast<const char*>(image.At(stored.vxString)), length);
      if (!item->vxString) return false;
    }
    if (!CopyTopNames(image, stored.vxTopNames, stored.vxTopNamesCount, item)) return false;
    StoredLinks& l = read->links[i];
    // A count without an array offset becomes 0, so RebuildLinks never looks for an array at
    // offset 0. Only offsets are noted here, because links need the user and the site tables both
    // in memory.
    l.siteCount = stored.SiteLinks ? stored.vxSiteCount : 0;
    l.sites = stored.SiteLinks;
    l.userCount = stored.UserLinks ? stored.vxUserCount : 0;
    l.users = stored.UserLinks;
    l.authCount = stored.AuthUserLinks ? stored.vxAuthUserCount : 0;
    l.auths = stored.AuthUserLinks;
    l.current = stored.CurrentLink;
  }
  return true;
}

// The label a link record gives its site: at most 259 characters.
std::string CutLabel(const char* label) { return std::string(label, strnlen(label, kProxLinkSiteNameLen - 1)); }

// Takes the array from the table's detail room with no slot to spare: count and allocated are
// equal from the start, so the caller has to fill every entry. Null when there is no room.
ProxLinkArray* NewLinkArray(SummaryTable* table, ProxLinkArray* array, uint32_t count) {
  array->links = static_cast<UserOnSite**>(NewDetailRoom(table, count * sizeof(UserOnSite*)));
  if (!array->links) return nullptr;
  array->count = array->allocated = count;
  return array;
}

// The links of the users of table `userSection` (29 or 27) with the sites of
// section 10, from the stored records.
bool RebuildLinks(const Image& image, SummaryTable* users, const TableRead& userRead, SummaryTable* sites,
                  const TableRead& siteRead, bool auth) {
  const uint32_t userCount = static_cast<uint32_t>(userRead.links.size());
  const uint32_t siteCount = static_cast<uint32_t>(siteRead.links.size());
  // Sites are keyed by the cut label, since a link record holds no more of it: a 300-character
  // label would never match by its full text.
  std::unordered_map<std::string, ProxNameTable*> byLabel;
  for (uint32_t i = 0; i < siteCount; ++i) {
    ProxNameTable* site = ProxItem(sites, i);
    if (site->vxString) byLabel.emplace(CutLabel(site->vxString), site);
  }
  // A record's offset is the link's identity in the file. The users' pass fills this map and the
  // sites' pass looks its links up in it, so the users must come first.
  std::unordered_map<uint32_t, UserOnSite*> byOffset;
  for (uint32_t i = 0; i < userCount; ++i) {
    const StoredLinks& l = userRead.links[i];
    ProxNameTable* user = ProxItem(users, i);
    if (l.siteCount == 0) continue;
    // The array needs 4 bytes per link, but each link also needs a record of 560 bytes, so more
    // than 3,834,792 links cannot fit an image under 2 GiB. This is settled before room is taken
    // for the array.
    if (!image.Has(l.sites, uint64_t{l.siteCount} * 4) ||
        uint64_t{l.siteCount} * kProxLinkRecordSize > uint64_t{0x7FFFFFFF})
      return false;
    if (!NewLinkArray(users, &user->sites, l.siteCount)) return false;
    for (uint32_t j = 0; j < l.siteCount; ++j) {
      uint32_t offset = 0;
      memcpy(&offset, image.At(l.sites + j * 4), 4);
      ProxUserOnSiteRecord stored;
      // An offset met before means that two users, or one user twice, claim the same link.
      if (!image.Read(offset, &stored) || byOffset.count(offset)) return false;
      stored.SiteName[kProxLinkSiteNameLen - 1] = '\0';
      auto found = byLabel.find(CutLabel(stored.SiteName));
      if (found == byLabel.end()) {
        Engine_ShowError("Error", "Could not find site when reading UserOnSite records");
        return false;
      }
      // The link record takes its room from the site table, while the array pointing to it came
      // from the user table.
      auto* link = static_cast<UserOnSite*>(NewDetailRoom(sites, sizeof(UserOnSite)));
      if (!link) return false;
      *link = UserOnSite{found->second, user,          stored.vxHits,       stored.vxSessions, stored.vxBytes,
                         stored.vxTime, stored.vxLastTime, stored.vxFirstTime, stored.vxOpen};
      user->sites.links[j] = link;
      byOffset.emplace(offset, link);
    }
    auto current = byOffset.find(l.current);
    // The map also holds the links of earlier users, hence the comparison of the user. A current
    // link that is unknown or another user's is dropped to null and does not fail the file.
    user->currentLink = l.current && current != byOffset.end() && current->second->user == user ? current->second
                                                                                                 : nullptr;
  }
  // Each link goes once into its own site's array.
  size_t placed = 0;
  std::unordered_map<const UserOnSite*, bool> seen;
  for (uint32_t i = 0; i < siteCount; ++i) {
    const StoredLinks& l = siteRead.links[i];
    const uint32_t count = auth ? l.authCount : l.userCount;
    const uint32_t at = auth ? l.auths : l.users;
    if (count == 0) continue;
    if (!image.Has(at, uint64_t{count} * 4)) return false;
    ProxNameTable* site = ProxItem(sites, i);
    ProxLinkArray* array = NewLinkArray(sites, auth ? &site->authUsers : &site->users, count);
    if (!array) return false;
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t offset = 0;
      memcpy(&offset, image.At(at + j * 4), 4);
      auto found = byOffset.find(offset);
      // The link must be known from the users' pass, must name this very site and must not have
      // been placed before; the last test also catches an offset repeated within one array.
      if (found == byOffset.end() || found->second->site != site || !seen.emplace(found->second, true).second)
        return false;
      array->links[j] = found->second;
      ++placed;
    }
  }
  // No link is counted twice, so equal numbers mean that every link is held by its site. If users
  // hold 10 links and the sites' arrays only 9, the file is refused.
  return placed == byOffset.size();
}

}  // namespace

// The offsets of the sorted link arrays are not taken over; the new record has no use for them
// here.
ProxNameTableRecord ProxConvertOldItem(const ProxOldNameTableRecord& old) {
  ProxNameTableRecord item{};
  memcpy(&item, old.head, sizeof old.head);
  // The first 344 bytes bring the old size and version, so the stamp has to follow that copy.
  const uint32_t stamp[2] = {kProxItemSize, kProxVersionInFile};
  memcpy(item.common, stamp, sizeof stamp);
  item.vxSiteCount = old.vxSiteCount;
  item.SiteLinks = old.SiteLinks;
  item.vxUserCount = old.vxUserCount;
  item.UserLinks = old.UserLinks;
  item.vxAuthUserCount = old.vxAuthUserCount;
  item.AuthUserLinks = old.AuthUserLinks;
  item.CurrentLink = old.CurrentLink;
  item.vxBanned = old.vxBanned;
  return item;
}

// Goes from the header's first word to the template, from there to the section tables and the surf
// sessions, and ties users to sites last. On success the caller owns the tables.
int ProxReadIntervalImage(const uint8_t* data, size_t size, ProxAnalysisTables** out) {
  *out = nullptr;
  // The upper limit keeps 32-bit sums of an offset and a position within a checked block from
  // wrapping.
  if (!data || size < sizeof(IntervalFileHeader) || size > 0x7FFFFFFF) return kIntervalReadError;
  Image image(data, size);
  uint32_t templateAt = 0;
  // Read directly, because Image refuses offsets inside the header.
  memcpy(&templateAt, data, 4);
  ProxTemplateTableRecord r;
  if (!image.Read(templateAt, &r)) return kIntervalReadError;
  uint32_t version = 0;
  memcpy(&version, r.daySummary + 4, 4);
  // Files of version 768 carry the same number as the tables in memory; it selects the 388-byte
  // items for every table of the file.
  const bool old = version == kProxVersionInMemory;

  ProxAnalysisTables* tables = ProxAllocAnalysisTables();
  if (!tables) return kIntervalReadError;
  ProxTemplateTable& t = tables->Template;
  // Brings the file's size and version too, so the two assignments below must come after it.
  memcpy(static_cast<DaySummary*>(&t), r.daySummary, DAY_SUMMARY_BYTES);
  t.size = kProxBlockSize;
  t.version = kProxVersionInMemory;
  memcpy(t.NewSessions, r.NewSessions, sizeof t.NewSessions);
  memcpy(t.HomeSessions, r.HomeSessions, sizeof t.HomeSessions);
  memcpy(t.ForeignSessions, r.ForeignSessions, sizeof t.ForeignSessions);
  memcpy(t.UnknownSessions, r.UnknownSessions, sizeof t.UnknownSessions);
  t.DocumentHits = r.DocumentHits;
  memcpy(t.Hits, r.Hits, sizeof t.Hits);
  memcpy(t.CachedHits, r.CachedHits, sizeof t.CachedHits);
  memcpy(t.InternetBytes, r.InternetBytes, sizeof t.InternetBytes);
  memcpy(t.OtherSourceHits, r.OtherSourceHits, sizeof t.OtherSourceHits);
  memcpy(t.OtherMethodHits, r.OtherMethodHits, sizeof t.OtherMethodHits);
  t.Failed1000 = r.Failed1000;
  t.Failed10061 = r.Failed10061;
  t.Failed10065 = r.Failed10065;
  t.Failed11001 = r.Failed11001;
  memcpy(t.FailedServer, r.FailedServer, sizeof t.FailedServer);
  memcpy(t.FailedClient, r.FailedClient, sizeof t.FailedClient);

  // Files with fewer tables, or none, get empty ones for the rest.
  const uint32_t stored = r.TopTablesPtr ? r.TopTablesCount : 0;
  // More tables than there are sections would run past Sections and reads, so such a file is
  // refused.
  bool ok = stored <= PROX_SectionCount &&
            (stored == 0 || image.Has(r.TopTablesPtr, uint64_t{stored} * sizeof(ProxSummaryTableRecord)));
  // Sized for all sections, not just the stored ones, so that the link pass finds an empty entry
  // for a user or site table the file lacks.
  std::vector<TableRead> reads(PROX_SectionCount);
  for (uint32_t i = 0; ok && i < stored; ++i) {
    ProxSummaryTableRecord record;
    image.Read(r.TopTablesPtr + i * sizeof record, &record);
    ok = ReadTable(image, record, old, &tables->Sections[i], &reads[i]);
  }
  TableRead sessionsRead;
  if (ok && r.TopUsersPtr) {
    ProxSummaryTableRecord record;
    // The noted link offsets of the surf sessions are not used any further; only the two user
    // tables get links.
    ok = image.Read(r.TopUsersPtr, &record) && ReadTable(image, record, old, &tables->SurfSessions, &sessionsRead);
  }
  if (ok) {
    SummaryTable* sites = &tables->Sections[PROX_TopVisitedSites];
    const TableRead& siteRead = reads[PROX_TopVisitedSites];
    // Users fill the sites' users arrays, auth users their authUsers arrays. Each call has its own
    // offset map and its own count of placed links.
    ok = RebuildLinks(image, &tables->Sections[PROX_TopUsers], reads[PROX_TopUsers], sites, siteRead, false) &&
         RebuildLinks(image, &tables->Sections[PROX_TopAuthUsers], reads[PROX_TopAuthUsers], sites, siteRead, true);
  }
  if (!ok) {
    // Frees the half-built block with all that was attached so far; *out is still null.
    ProxFreeAnalysisTables(tables, 0);
    return kIntervalReadError;
  }
  *out = tables;
  return kIntervalLoaded;
}

int ProxLoadIntervalFile(const std::string& path, ProxAnalysisTables** out) {
  *out = nullptr;
  // The image lives only until this function returns, which is why the tables keep copies and no
  // pointers into it.
  DayFileImage image;
  const int read = image.Read(path);
  if (read != kIntervalLoaded) return read;
  return ProxReadIntervalImage(image.data(), image.size(), out);
}
