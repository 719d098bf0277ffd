// Writing a proxy day's interval file: the image is built whole in memory in
// the block order of proxy_interval_file.h, then replaces the day's file.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "brisklane_master.h"
#include "error_display.h"
#include "proxy_block_pool.h"
#include "proxy_interval_file.h"
#include "table_memory.h"
#include "vx_win_file.h"

namespace {

// The file's bytes in order, each put answering its offset: into an image
// in memory, or through a small buffer into a file, so that a day of many
// megabytes needs no block of its size (a fresh large block costs Wine a
// page fault per page). A file past 4 GiB cannot be stored; the first
// failed write sticks and later puts do nothing.
class Out {
 public:
  explicit Out(std::string* image) : image_(image) {}
  explicit Out(HANDLE file) : file_(file) { buffer_.reserve(kBuffer); }
  uint32_t Put(const void* data, size_t size) {
    const uint32_t at = At();
    at_ += size;
    if (!Fits() || !ok_) return at;
    if (image_) {
      image_->append(static_cast<const char*>(data), size);
    } else if (size >= kBuffer) {
      ok_ = Flush() && vxw::WriteAll(file_, data, size);
    } else {
      if (buffer_.size() + size > kBuffer) ok_ = Flush();
      buffer_.insert(buffer_.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    }
    return at;
  }
  uint32_t At() const { return static_cast<uint32_t>(at_); }
  bool Fits() const { return at_ < 0xFFFFFFF0u; }
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = vxw::WriteAll(file_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  static constexpr size_t kBuffer = 1 << 18;
  std::string* image_ = nullptr;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<char> buffer_;
  uint64_t at_ = 0;
  bool ok_ = true;
};

// The slot arrays of the saves gone by: every save of a day asks for
// arrays of the sizes the last one had. A few blocks are kept, the largest.
ProxBlockPool& Slots() {
  static ProxBlockPool* pool = new ProxBlockPool(8);  // lives as long as the process
  return *pool;
}

// Offsets by address, in one open-addressed array: a day of many thousand
// links asks the heap for no block per link. An empty slot is all zero
// bits; the arrays come from the pool above.
template <typename K>
class OffsetMap {
 public:
  OffsetMap() = default;
  OffsetMap(const OffsetMap&) = delete;
  OffsetMap& operator=(const OffsetMap&) = delete;
  ~OffsetMap() { Slots().Give(slots_, size_ * sizeof(Slot)); }
  // Room for n keys without growing. Throws std::bad_alloc.
  void Reserve(size_t n) {
    size_t room = 64;
    while (room < n * 2 + 2) room *= 2;
    if (room > size_) Rehash(room);
  }
  size_t size() const { return used_; }
  void Set(const K* key, uint32_t value) {
    if ((used_ + 1) * 2 > size_) Grow();
    Slot& slot = slots_[Find(key)];
    if (!slot.key) {
      slot.key = key;
      ++used_;
    }
    slot.value = value;
  }
  const uint32_t* Get(const K* key) const {
    if (!size_) return nullptr;
    const Slot& slot = slots_[Find(key)];
    return slot.key ? &slot.value : nullptr;
  }
  // The value of a key, which is marked as met; null for an unknown key.
  const uint32_t* GetAndMark(const K* key) {
    if (!size_) return nullptr;
    Slot& slot = slots_[Find(key)];
    if (!slot.key) return nullptr;
    slot.marked = true;
    return &slot.value;
  }
  bool Marked(const K* key) const {
    if (!size_) return false;
    const Slot& slot = slots_[Find(key)];
    return slot.key && slot.marked;
  }

 private:
  struct Slot {
    const K* key;
    uint32_t value;
    bool marked;
  };
  size_t Find(const K* key) const {
    const size_t mask = size_ - 1;
    uint64_t h = reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull;
    size_t i = static_cast<size_t>(h ^ (h >> 29)) & mask;
    while (slots_[i].key && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void Grow() { Rehash(size_ ? size_ * 2 : 64); }
  void Rehash(size_t size) {
    Slot* slots = static_cast<Slot*>(Slots().Take(size * sizeof(Slot)));
    if (!slots) throw std::bad_alloc();
    Slot* old = slots_;
    const size_t oldSize = size_;
    slots_ = slots;
    size_ = size;
    used_ = 0;
    for (size_t i = 0; i < oldSize; ++i)
      if (old[i].key) {
        Set(old[i].key, old[i].value);
        slots_[Find(old[i].key)].marked = old[i].marked;
      }
    Slots().Give(old, oldSize * sizeof(Slot));
  }
  Slot* slots_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
};

// Where each item's stored link arrays went, and each link's record.
struct LinkOffsets {
  OffsetMap<UserOnSite> records;
  OffsetMap<NameTable> siteArrays, userArrays, authArrays;
};

uint32_t Used(const SummaryTable& table) {
  if (!table.ItemArray) return 0;
  uint64_t used = uint64_t{table.vxCount} + table.DeleteCount;
  return static_cast<uint32_t>(used < table.ChunkSize ? used : table.ChunkSize);
}

// The links of the users of table `userTable` and the sites' arrays of them.
// Every user's link must be held by its site's array: the sites' arrays mark
// the links they hold, and an unmarked one fails the day.
bool WriteLinks(Out& out, const SummaryTable& users, const SummaryTable& sites, bool auth, LinkOffsets* at,
                std::string* error) {
  static const char* const kNotHeld = "Site table did not contain pointer to UserOnSite record";
  size_t links = 0;
  for (uint32_t i = 0, n = Used(users); i < n; ++i)
    if (const ProxNameTable* user = ProxItem(&users, i)) links += user->sites.count;
  at->records.Reserve(at->records.size() + links);
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0, n = Used(users); i < n; ++i) {
    const ProxNameTable* user = ProxItem(&users, i);
    if (!user || user->sites.count == 0) continue;
    offsets.clear();
    for (uint32_t j = 0; j < user->sites.count; ++j) {
      const UserOnSite* link = user->sites.links[j];
      const ProxNameTable* site = link ? link->site : nullptr;
      if (!site) {
        *error = kNotHeld;
        return false;
      }
      ProxUserOnSiteRecord record{};
      record.size = kProxLinkRecordSize;
      record.version = kProxVersionInFile;
      // The record is zeroed: the name's own bytes are all it needs.
      if (site->vxString)
        memcpy(record.SiteName, site->vxString, strnlen(site->vxString, sizeof record.SiteName - 1));
      record.vxHits = link->vxHits;
      record.vxSessions = link->vxSessions;
      record.vxBytes = link->vxBytes;
      record.vxTime = link->vxTime;
      record.vxLastTime = link->vxLastTime;
      record.vxFirstTime = link->vxFirstTime;
      record.vxOpen = link->vxOpen;
      uint32_t offset = out.Put(&record, sizeof record);
      at->records.Set(link, offset);
      offsets.push_back(offset);
    }
    at->siteArrays.Set(user, out.Put(offsets.data(), offsets.size() * sizeof(uint32_t)));
  }
  for (uint32_t i = 0, n = Used(sites); i < n; ++i) {
    const ProxNameTable* site = ProxItem(&sites, i);
    if (!site) continue;
    const ProxLinkArray& array = auth ? site->authUsers : site->users;
    if (array.count == 0) continue;
    offsets.resize(array.count);
    for (uint32_t j = 0; j < array.count; ++j) {
      const uint32_t* found = at->records.GetAndMark(array.links[j]);
      if (!found || array.links[j]->site != site) {
        *error = auth ? "Bad when writing authuser array" : "Bad when writing user array";
        return false;
      }
      offsets[j] = *found;
    }
    (auth ? at->authArrays : at->userArrays).Set(site, out.Put(offsets.data(), offsets.size() * sizeof(uint32_t)));
  }
  for (uint32_t i = 0, n = Used(users); i < n; ++i) {
    const ProxNameTable* user = ProxItem(&users, i);
    if (!user) continue;
    for (uint32_t j = 0; j < user->sites.count; ++j)
      if (!at->records.Marked(user->sites.links[j])) {
        *error = kNotHeld;
        return false;
      }
  }
  return true;
}

uint32_t Lookup(const OffsetMap<NameTable>& map, const NameTable* item) {
  const uint32_t* found = map.Get(item);
  return found ? *found : 0;
}

// The item block of a table; the offset of its first item (0 for none).
uint32_t WriteItemBlock(Out& out, const SummaryTable& table, const LinkOffsets& links) {
  const uint32_t used = Used(table);
  if (used == 0) return 0;
  std::vector<uint32_t> labels(used, 0), entries(used, 0);
  for (uint32_t i = 0; i < used; ++i) {
    const NameTable* item = table.ItemArray[i];
    if (item && item->vxString) labels[i] = out.Put(item->vxString, strlen(item->vxString) + 1);
  }
  std::vector<ProxTopNameTableRecord> stored;
  for (uint32_t i = 0; i < used; ++i) {
    const NameTable* item = table.ItemArray[i];
    if (!item || !item->vxTopNames || item->vxTopNamesCount == 0) continue;
    const auto* source = static_cast<const TopNameTable*>(item->vxTopNames);
    stored.assign(item->vxTopNamesCount, ProxTopNameTableRecord{});
    for (uint32_t e = 0; e < item->vxTopNamesCount; ++e) {
      ProxTopNameTableRecord& r = stored[e];
      r.size = kProxTopNameSize;
      r.version = kProxVersionInFile;
      uint32_t count = source[e].count;
      if (e == 11) count *= 2;  // pairs
      if (count == 0 || !source[e].values || count > UINT16_MAX) continue;
      r.count = static_cast<uint16_t>(count);
      r.values = out.Put(source[e].values, count * sizeof(uint32_t));
    }
    entries[i] = out.Put(stored.data(), stored.size() * sizeof(ProxTopNameTableRecord));
  }
  uint32_t first = out.At();
  for (uint32_t i = 0; i < used; ++i) {
    ProxNameTableRecord r{};
    const auto* item = static_cast<const ProxNameTable*>(table.ItemArray[i]);
    if (item) {
      NameTableCommonRecord common;
      ItemToCommonRecord(*item, &common, TableItemsHaveDetails(&table));
      memcpy(r.common, &common, sizeof common);
      r.vxString = labels[i];
      r.vxTopNamesCount = entries[i] ? item->vxTopNamesCount : 0;
      r.vxTopNames = entries[i];
      const ProxItemLinks carried = ProxLinksOf(table, *item);
      r.vxSiteCount = r.vxSiteAllocCount = carried.sites.count;
      r.SiteLinks = Lookup(links.siteArrays, item);
      r.vxUserCount = r.vxUserAllocCount = carried.users.count;
      r.UserLinks = Lookup(links.userArrays, item);
      r.vxAuthUserCount = r.vxAuthUserAllocCount = carried.authUsers.count;
      r.AuthUserLinks = Lookup(links.authArrays, item);
      if (carried.currentLink) {
        if (const uint32_t* found = links.records.Get(carried.currentLink)) r.CurrentLink = *found;
      }
      r.vxBanned = item->vxBanned;
    }
    const uint32_t stamp[2] = {kProxItemSize, kProxVersionInFile};
    memcpy(r.common, stamp, sizeof stamp);
    out.Put(&r, sizeof r);
  }
  return first;
}

ProxSummaryTableRecord WriteTable(Out& out, const SummaryTable& table, const LinkOffsets& links) {
  ProxSummaryTableRecord r{};
  memcpy(&r, &table, 44);
  r.size = kProxTableSize;
  r.version = kProxVersionInFile;
  r.ChunkSize = kProxTableChunk;
  r.reserved = table.reserved[0];
  // The counts say how many items the block holds.
  const uint32_t used = Used(table);
  if (r.vxCount > used) r.vxCount = used;
  r.DeleteCount = used - r.vxCount;
  r.ItemArray = WriteItemBlock(out, table, links);
  // The index is kept up to date only when asked.
  if (table.SortIndex && r.vxCount != 0) {
    UpdateSortIndex(&table);
    r.SortIndex = out.Put(table.SortIndex, r.vxCount * sizeof(uint32_t));
  }
  return r;
}

// Everything after the header's first word; *templateAt is the template's
// offset for it. False with *error when the links do not hold together or
// the file would pass 4 GiB (out.ok() tells a failed write apart).
bool WriteDay(Out& out, const ProxAnalysisTables* tables, uint32_t* templateAt, std::string* error) {
  IntervalFileHeader header{};
  out.Put(&header, sizeof header);

  LinkOffsets links;
  const SummaryTable& sites = tables->Sections[PROX_TopVisitedSites];
  if (!WriteLinks(out, tables->Sections[PROX_TopUsers], sites, false, &links, error) ||
      !WriteLinks(out, tables->Sections[PROX_TopAuthUsers], sites, true, &links, error))
    return false;

  ProxSummaryTableRecord records[PROX_SectionCount];
  for (uint32_t i = 0; i < PROX_SectionCount; ++i) records[i] = WriteTable(out, tables->Sections[i], links);
  const uint32_t tablesAt = out.Put(records, sizeof records);
  ProxSummaryTableRecord sessions = WriteTable(out, tables->SurfSessions, links);
  const uint32_t sessionsAt = out.Put(&sessions, sizeof sessions);

  const ProxTemplateTable& t = tables->Template;
  ProxTemplateTableRecord r{};
  memcpy(r.daySummary, static_cast<const DaySummary*>(&t), DAY_SUMMARY_BYTES);
  memcpy(r.NewSessions, t.NewSessions, sizeof r.NewSessions);
  memcpy(r.HomeSessions, t.HomeSessions, sizeof r.HomeSessions);
  memcpy(r.ForeignSessions, t.ForeignSessions, sizeof r.ForeignSessions);
  memcpy(r.UnknownSessions, t.UnknownSessions, sizeof r.UnknownSessions);
  r.DocumentHits = t.DocumentHits;
  memcpy(r.Hits, t.Hits, sizeof r.Hits);
  memcpy(r.CachedHits, t.CachedHits, sizeof r.CachedHits);
  memcpy(r.InternetBytes, t.InternetBytes, sizeof r.InternetBytes);
  memcpy(r.OtherSourceHits, t.OtherSourceHits, sizeof r.OtherSourceHits);
  memcpy(r.OtherMethodHits, t.OtherMethodHits, sizeof r.OtherMethodHits);
  r.Failed1000 = t.Failed1000;
  r.Failed10061 = t.Failed10061;
  r.Failed10065 = t.Failed10065;
  r.Failed11001 = t.Failed11001;
  memcpy(r.FailedServer, t.FailedServer, sizeof r.FailedServer);
  memcpy(r.FailedClient, t.FailedClient, sizeof r.FailedClient);
  r.TopTablesCount = PROX_SectionCount;
  r.TopTablesPtr = tablesAt;
  r.TopUsersPtr = sessionsAt;
  uint32_t size = kProxTemplateSize, version = kProxVersionInFile;
  memcpy(r.daySummary, &size, 4);
  memcpy(r.daySummary + 4, &version, 4);
  *templateAt = out.Put(&r, sizeof r);
  if (!out.Fits()) {
    *error = "Bad when writing TemplateTables";
    return false;
  }
  return true;
}

}  // namespace

void ProxReleaseWriterBlocks() { Slots().Release(); }

bool ProxBuildIntervalImage(const ProxAnalysisTables* tables, std::string* image, std::string* error) {
  image->clear();
  if (!tables) return false;
  Out out(image);
  uint32_t templateAt = 0;
  if (!WriteDay(out, tables, &templateAt, error)) return false;
  memcpy(&(*image)[0], &templateAt, sizeof templateAt);
  return true;
}

int ProxSaveIntervalFile(const std::string& path, const ProxAnalysisTables* tables) {
  if (!tables) return kIntervalFileError;
  vxw::TempFile temp;
  if (!temp.Create(path)) {
    ReportDiskWriteError();
    return kIntervalFileError;
  }
  Out out(temp.handle());
  uint32_t templateAt = 0;
  std::string error;
  const bool written = WriteDay(out, tables, &templateAt, &error);
  if (!written && out.ok()) {
    Engine_ShowError("Error", error.c_str());
    return kIntervalFileError;
  }
  // The header learns the template's place last.
  DWORD done = 0;
  if (!written || !out.Flush() || SetFilePointer(temp.handle(), 0, nullptr, FILE_BEGIN) != 0 ||
      !WriteFile(temp.handle(), &templateAt, sizeof templateAt, &done, nullptr) || done != sizeof templateAt ||
      !temp.Commit()) {
    ReportDiskWriteError();
    return kIntervalFileError;
  }
  return kIntervalSaved;
}
