// User-site links: one UserOnSite per user and site. A user of a few sites
// finds the link in his own array; the links of a user of more are found
// through one hash of the (user, site) pair for the whole run, so a site of
// 100,000 users costs a hit no more than a site of 100, and a log of
// 200,000 users of a few sites each keeps no hash for them. The arrays on
// both sides are appended to and put in label order only when somebody
// looks at them.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

#include "proxy_block_pool.h"
#include "proxy_tables.h"
#include "table_memory.h"

namespace {

// The arrays of the indexes of runs gone by; the two largest are kept
// (a day's run and its stored day each have one).
ProxBlockPool& LinkSlots() {
  static ProxBlockPool* pool = new ProxBlockPool(2);  // lives as long as the process
  return *pool;
}

}  // namespace

class ProxLinkIndex {
 public:
  ~ProxLinkIndex() { LinkSlots().Give(slots_, capacity_ * sizeof(UserOnSite*)); }

  UserOnSite* Find(const ProxNameTable* user, const ProxNameTable* site) const {
    if (!capacity_) return nullptr;
    for (size_t i = Hash(user, site) & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      UserOnSite* link = slots_[i];
      if (!link || (link->user == user && link->site == site)) return link;
    }
  }

  // Room for `more` links; false when memory ran out (nothing changed).
  bool Reserve(size_t more) {
    if ((used_ + more) * 2 <= capacity_) return true;
    size_t capacity = capacity_ ? capacity_ * 2 : 64;
    while ((used_ + more) * 2 > capacity) capacity *= 2;
    UserOnSite** slots = nullptr;
    size_t kept = 0;
    // A new index starts in the array an index gone by left (a day's run
    // hashes about as many links as the day before) instead of doubling
    // up through fresh blocks. Taking it grows nothing, so the growth gate
    // is not asked.
    if (!capacity_ && (slots = static_cast<UserOnSite**>(LinkSlots().TakeAtLeast(capacity * sizeof(UserOnSite*), &kept))))
      capacity = kept / sizeof(UserOnSite*);
    if (!slots) {
      slots = static_cast<UserOnSite**>(NewDetailRoom(nullptr, capacity * sizeof(UserOnSite*)));
      if (!slots) return false;
      memset(slots, 0, capacity * sizeof(UserOnSite*));
    }
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i]) Place(slots, capacity, slots_[i]);
    ReleaseDetailRoom(nullptr, slots_, capacity_ * sizeof(UserOnSite*));
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  void Add(UserOnSite* link) {
    Place(slots_, capacity_, link);
    ++used_;
  }

 private:
  static size_t Hash(const ProxNameTable* user, const ProxNameTable* site) {
    uint64_t h = reinterpret_cast<uintptr_t>(user) * 0x9E3779B97F4A7C15ull;
    h ^= (reinterpret_cast<uintptr_t>(site) >> 3) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  static void Place(UserOnSite** slots, size_t capacity, UserOnSite* link) {
    size_t i = Hash(link->user, link->site) & (capacity - 1);
    while (slots[i]) i = (i + 1) & (capacity - 1);
    slots[i] = link;
  }

  UserOnSite** slots_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

void ProxFreeLinkIndex(ProxLinkIndex* index) { delete index; }

void ProxReleaseLinkBlocks() { LinkSlots().Release(); }

// The report shows the links of its top rows only, so their sorted copies
// stay out of the items.
class ProxReportCopies {
 public:
  struct Copy {
    std::unique_ptr<UserOnSite*[]> links;
    uint32_t count = 0;  // of the array when copied
  };
  std::unordered_map<const ProxLinkArray*, Copy> copies;
};

void ProxFreeReportCopies(ProxReportCopies* copies) { delete copies; }

UserOnSite* const* ProxReportLinks(ProxAnalysisTables* tables, const ProxLinkArray* array) {
  if (!tables || !array || !array->count) return nullptr;
  if (!tables->ReportCopies && !(tables->ReportCopies = new (std::nothrow) ProxReportCopies)) return nullptr;
  try {
    // A copy is made again when links came since.
    ProxReportCopies::Copy& copy = tables->ReportCopies->copies[array];
    if (!copy.links || copy.count != array->count) {
      copy.links.reset(ProxSortedLinks(array->links, array->count));
      copy.count = copy.links ? array->count : 0;
    }
    return copy.links.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// Links a user may have before they go into the hash.
constexpr uint32_t kScannedLinks = 8;

// A user's bit for `site`. A user's first hit on a site (nearly every hit
// on a log of many clients of a few sites each) is told by his bits without
// reading his links, each of which is cold by the time of his next hit.
uint32_t SiteBit(const ProxNameTable* site) {
  return 1u << ((reinterpret_cast<uintptr_t>(site) >> 3) * 0x9E3779B97F4A7C15ull >> 59);
}

// Bits made anew for links that came another way (a stored file's).
void MakeSiteBits(ProxNameTable* user) {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < user->sites.count; ++i)
    if (const UserOnSite* link = user->sites.links[i]) bits |= SiteBit(link->site);
  user->siteBits = bits;
  user->siteBitsCount = user->sites.count;
}

UserOnSite* FindLink(const ProxLinkIndex* index, const ProxNameTable* user, const ProxNameTable* site) {
  UserOnSite* current = user->currentLink;
  if (current && current->site == site && current->user == user) return current;
  if (user->siteBitsCount == user->sites.count && !(user->siteBits & SiteBit(site))) return nullptr;
  if (user->sites.count > kScannedLinks) return index ? index->Find(user, site) : nullptr;
  for (uint32_t i = 0; i < user->sites.count; ++i) {
    UserOnSite* link = user->sites.links[i];
    if (link && link->site == site && link->user == user) return link;
  }
  return nullptr;
}

const char* LabelOf(const ProxNameTable* item) { return item && item->vxString ? item->vxString : ""; }

const char* SideLabel(const UserOnSite* link, int bySite) { return LabelOf(bySite ? link->site : link->user); }

static_assert(sizeof(UserOnSite) <= kProxFirstLinkRoom * sizeof(UserOnSite*), "a spare first room holds a link");

// Room for one more link, doubling from kProxFirstLinkRoom. With `spare`, a
// first room that is outgrown goes there for a link. An array that cannot
// grow keeps its links.
bool MakeRoom(SummaryTable* table, ProxLinkArray& array, void** spare = nullptr) {
  if (array.count < array.allocated) return true;
  uint32_t allocated = array.allocated ? array.allocated * 2 : kProxFirstLinkRoom;
  UserOnSite** links;
  if (spare && array.allocated == kProxFirstLinkRoom) {
    links = static_cast<UserOnSite**>(NewDetailRoom(table, allocated * sizeof(UserOnSite*)));
    if (!links) return false;
    memcpy(links, array.links, array.allocated * sizeof(UserOnSite*));
    memcpy(array.links, spare, sizeof(void*));
    *spare = array.links;
  } else {
    links = static_cast<UserOnSite**>(GrowDetailRoom(table, array.links, array.allocated * sizeof(UserOnSite*),
                                                     allocated * sizeof(UserOnSite*)));
    if (!links) return false;
  }
  array.links = links;
  array.allocated = allocated;
  return true;
}

// Labels are not compared here: that would fetch the last link, its item
// and its label for every new link, where the order is only wanted when
// the array is looked at.
void Append(ProxLinkArray& array, UserOnSite* link) {
  array.inOrder = array.count == 0;
  array.links[array.count++] = link;
}

// A user's hit lands on `link`: the time since the user's last hit goes to
// the site the user was on, unless the user was away long enough to have
// ended every visit.
void SwitchUserLink(ProxNameTable* user, uint32_t time, UserOnSite* link) {
  UserOnSite* current = user->currentLink;
  if (current) {
    if (time > current->vxLastTime && time - current->vxLastTime > kProxLinkVisitTimeout)
      ProxCloseUserLinks(user);
    else if (time > current->vxLastTime)
      current->vxTime += time - current->vxLastTime;
    if (link != current && current->vxTime == 0) current->vxTime = 1;
  }
  user->currentLink = link;
}

}  // namespace

int ProxCountUserOnSite(ProxAnalysisTables* tables, ProxNameTable* user, ProxNameTable* site, uint32_t time,
                        double bytes, ProxUserTable userTable) {
  if (!tables || !user || !site || (userTable != PROX_USERS && userTable != PROX_AUTH_USERS)) return 0;
  if (!site->vxString || !site->vxString[0]) return 1;
  if (user->siteBitsCount != user->sites.count) MakeSiteBits(user);
  UserOnSite* link = FindLink(tables->Links, user, site);
  if (link) {
    SwitchUserLink(user, time, link);
    if (!link->vxOpen) {
      ++link->vxSessions;
      link->vxFirstTime = time;
    }
    ++link->vxHits;
    link->vxBytes += bytes;
    link->vxLastTime = time;
  } else {
    // Everything that can fail comes first, so a failure leaves no half link.
    // The user's current link stays: the time up to the next hit on a known
    // link is the current one's.
    // A user passing kScannedLinks brings all his links into the hash.
    SummaryTable* sites = &tables->Sections[PROX_TopVisitedSites];
    ProxLinkArray& siteSide = userTable == PROX_AUTH_USERS ? site->authUsers : site->users;
    const uint32_t after = user->sites.count + 1;
    const uint32_t hashed = after > kScannedLinks + 1 ? 1 : after == kScannedLinks + 1 ? after : 0;
    if (hashed && !tables->Links && !(tables->Links = new (std::nothrow) ProxLinkIndex)) return 0;
    if (!MakeRoom(&tables->Sections[userTable], user->sites) || !MakeRoom(sites, siteSide, &tables->SpareLinkRooms) ||
        (hashed && !tables->Links->Reserve(hashed)))
      return 0;
    if (void* spare = tables->SpareLinkRooms) {
      memcpy(&tables->SpareLinkRooms, spare, sizeof spare);
      link = static_cast<UserOnSite*>(spare);
    } else {
      link = static_cast<UserOnSite*>(NewDetailRoom(sites, sizeof(UserOnSite)));
    }
    if (!link) return 0;
    *link = UserOnSite{site, user, 1, 1, bytes, 0, time, time, 0};
    Append(user->sites, link);
    user->siteBits |= SiteBit(site);
    user->siteBitsCount = user->sites.count;
    Append(siteSide, link);
    for (uint32_t i = after - hashed; i < after; ++i) tables->Links->Add(user->sites.links[i]);
  }
  link->vxOpen = 1;
  return 1;
}

bool ProxReserveHashedLinks(ProxAnalysisTables* tables, const SummaryTable& users) {
  size_t more = 0;
  const uint32_t n = users.vxCount + users.DeleteCount;
  for (uint32_t i = 0; i < n && users.ItemArray; ++i) {
    const auto* user = static_cast<const ProxNameTable*>(users.ItemArray[i]);
    if (user && user->sites.count > kScannedLinks) more += user->sites.count;
  }
  if (!tables || !more) return true;
  if (!tables->Links && !(tables->Links = new (std::nothrow) ProxLinkIndex)) return false;
  return tables->Links->Reserve(more);
}

void ProxCloseUserLinks(ProxNameTable* user) {
  for (uint32_t i = 0; i < user->sites.count; ++i) {
    UserOnSite* link = user->sites.links[i];
    link->vxOpen = 0;
    if (link->vxTime == 0) link->vxTime = 1;
  }
}

UserOnSite* ProxFindUserOnSite(const ProxAnalysisTables* tables, const ProxNameTable* user,
                               const ProxNameTable* site) {
  return tables && user && site ? FindLink(tables->Links, user, site) : nullptr;
}

UserOnSite* const* ProxOrderedLinks(ProxLinkArray* array, int bySite) {
  if (!array->inOrder && array->count > 1) {
    std::stable_sort(array->links, array->links + array->count, [bySite](const UserOnSite* a, const UserOnSite* b) {
      return CompareItemLabels(SideLabel(a, bySite), SideLabel(b, bySite)) < 0;
    });
  }
  array->inOrder = 1;
  return array->links;
}

void ProxAddUserOnSite(UserOnSite* into, const UserOnSite* from) {
  into->vxHits += from->vxHits;
  into->vxSessions += from->vxSessions;
  into->vxTime += from->vxTime;
  into->vxBytes += from->vxBytes;
  // A link that has no first time yet takes the source's.
  if (from->vxFirstTime && (!into->vxFirstTime || from->vxFirstTime < into->vxFirstTime))
    into->vxFirstTime = from->vxFirstTime;
  if (from->vxLastTime > into->vxLastTime) into->vxLastTime = from->vxLastTime;
}

int ProxCompareLinksByTime(const void* a, const void* b) {
  const UserOnSite* x = *static_cast<UserOnSite* const*>(a);
  const UserOnSite* y = *static_cast<UserOnSite* const*>(b);
  return x->vxTime < y->vxTime ? 1 : x->vxTime == y->vxTime ? 0 : -1;
}
