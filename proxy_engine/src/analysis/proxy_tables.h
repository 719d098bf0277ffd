/*
 * The tables one proxy analysis run counts into: the run's settings, its
 * report period, the template of whole-run counters, the 34 section tables
 * and the table of open surf sessions, the report totals, and the
 * user-site links between the users of sections 29 and 27 and the sites of
 * section 10. The block belongs to the run (its session); nothing here is
 * engine-wide.
 *
 * Items are the shared NameTable (table_items.h) with the proxy's link
 * arrays behind it; they come from their table's memory (table_memory.h)
 * and are found, added and aged by the shared top lists (top_lists.h).
 *
 * The stored forms below are what an interval file holds: byte-packed,
 * little-endian, pointer slots 32-bit file offsets (0 for none), size and
 * version (1024 in a file, 768 in memory) in the first two words.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "proxy_analysis_settings.h"
#include "proxy_sections.h"
#include "report_period.h"
#include "table_items.h"
#include "top_lists.h"

constexpr uint32_t kProxVersionInMemory = 768;
constexpr uint32_t kProxVersionInFile = 1024;
constexpr uint32_t kProxBlockSize = 6267;      // stamped on a fresh block and its template
constexpr uint32_t kProxTemplateSize = 3404;
constexpr uint32_t kProxTableSize = 56;
constexpr uint32_t kProxItemSize = 400;
constexpr uint32_t kProxTopNameSize = 14;
constexpr uint32_t kProxLinkRecordSize = 560;
constexpr uint32_t kProxTableChunk = 100;      // first room of a table's arrays; stored as ChunkSize
constexpr uint32_t kProxTopNameEntries = 12;
constexpr uint32_t kProxLinkVisitTimeout = 1800;  // seconds without a hit that end a user's visits
constexpr uint32_t kProxFirstLinkRoom = 8;
constexpr size_t kProxLinkSiteNameLen = 260;

// Entries of a surf-session item's TopNameTable array that hold the item
// numbers already counted for the session.
enum ProxSeenEntry : uint32_t {
  PROX_SEEN_DOCUMENTS = 0,
  PROX_SEEN_DOWNLOADS = 1,
  PROX_SEEN_UPLOADS = 2,
  PROX_SEEN_SITES = 5,
};

struct ProxNameTable;

// One user's figures on one site. Owned by the site: it goes with the
// site's user or auth-user array; the user's site array and current link
// only refer to it.
struct UserOnSite {
  ProxNameTable* site;
  ProxNameTable* user;
  uint32_t vxHits;
  uint32_t vxSessions;   // visits: a new one after a closed visit
  double vxBytes;
  uint32_t vxTime;       // seconds spent on the site
  uint32_t vxLastTime;   // last hit
  uint32_t vxFirstTime;  // first hit of the current visit
  uint32_t vxOpen;       // 1 while the visit is open
};

// A link array of an item. Observed in the other side's label order
// (ProxOrderedLinks); between observations links are appended, so no insert
// shifts a long array. Every site item carries three and every user item
// one, so it is kept to 16 bytes: the report's sorted copy lies with the
// tables block (ProxReportLinks).
struct ProxLinkArray {
  UserOnSite** links;
  uint32_t count;
  uint32_t allocated : 31;
  uint32_t inOrder : 1;  // 1 while links[0..count) stand in label order
};
static_assert(sizeof(ProxLinkArray) == 16, "link arrays ride on every site and user item");

// An item of a proxy table: the shared item, then its link arrays. Site
// items (section 10) use users and authUsers, user items (29, 27) sites
// and currentLink. Only site items carry all of it: user items end after
// the user's part, items of the other tables after the shared item
// (SetTableItemBytes), and ProxLinksOf reads what a table's items carry.
struct ProxUserItem : NameTable {
  ProxLinkArray sites;
  UserOnSite* currentLink;  // the link of the site the user was last on
  // One bit of 32 per site for the sites of the first siteBitsCount links
  // (proxy_user_links.cpp): the bits hold while it equals sites.count.
  uint32_t siteBits;
  uint32_t siteBitsCount;
};
struct ProxNameTable : ProxUserItem {
  ProxLinkArray users;
  ProxLinkArray authUsers;
};

// The whole-run counters. Bytes 0-371 are the day summary.
struct ProxTemplateTable : DaySummary {
  uint32_t NewSessions[INTERVAL_SLOTS];
  uint32_t HomeSessions[INTERVAL_SLOTS];
  uint32_t ForeignSessions[INTERVAL_SLOTS];
  uint32_t UnknownSessions[INTERVAL_SLOTS];
  uint32_t DocumentHits;
  uint32_t Hits[INTERVAL_SLOTS];
  uint32_t CachedHits[INTERVAL_SLOTS];
  double InternetBytes[INTERVAL_SLOTS];
  uint32_t OtherSourceHits[INTERVAL_SLOTS];
  uint32_t OtherMethodHits[INTERVAL_SLOTS];
  uint32_t Failed1000, Failed10061, Failed10065, Failed11001;
  uint32_t FailedServer[6];  // statuses 500 to 505
  uint32_t FailedClient[8];  // statuses 400 to 407
  uint32_t TopTablesCount;     // PROX_SectionCount once the tables hang here
  SummaryTable* TopTablesPtr;  // the section tables, in section order
  SummaryTable* TopUsersPtr;   // the open surf sessions
};

// The header figures of a report (filled when the report is written).
struct ProxReportTotals {
  uint32_t TotalSurfSessions;
  uint32_t TotalUniqueUsers;
  uint32_t TotalSitesVisited;
  uint32_t TotalHits;
  double TotalBytes;
  uint32_t AvgSurfSessions, AvgUniqueUsers, AvgSitesVisited, AvgHits;
  double AvgBytes;
};

class ProxLinkIndex;
void ProxFreeLinkIndex(ProxLinkIndex* index);
// Frees the arrays that freed link indexes left for the next ones.
void ProxReleaseLinkBlocks();
class ProxReportCopies;
void ProxFreeReportCopies(ProxReportCopies* copies);

// The tables block of a run. The report period is the part the shared
// interval, header-text and day-summary code takes; the session fills it
// from the settings (ProxApplySettings).
struct ProxAnalysisTables : ReportPeriod {
  uint32_t size;     // kProxBlockSize
  uint32_t version;  // kProxVersionInMemory
  ProxAnalysisSettings Settings;
  ProxTemplateTable Template;
  SummaryTable Sections[PROX_SectionCount];
  SummaryTable SurfSessions;
  ProxReportTotals Totals;
  uint16_t LogFormat;  // of the last record counted
  // Where the items of aged tables report what leaves them: the overflow
  // label and the surf sessions that end.
  TableOwner Owner;
  // Finds the link of a user and a site without searching either array.
  ProxLinkIndex* Links;
  // The report's sorted copies of link arrays (ProxReportLinks).
  ProxReportCopies* ReportCopies;
  // First rooms of site-side link arrays that outgrew them, in the site
  // table's memory, chained through their first bytes: new links take them,
  // where the table would keep them only for the first arrays of new sites.
  void* SpareLinkRooms;
};

/* Block life. ProxAllocAnalysisTables answers a block with every table
   empty and hung on the template, or null when memory ran out.
   ProxFreeAnalysisTables frees the tables with their items, labels and
   links, and the settings; with deleteTemplate the working template file
   goes too. Null is allowed. */
ProxAnalysisTables* ProxAllocAnalysisTables();
void ProxFreeAnalysisTables(ProxAnalysisTables* tables, int deleteTemplate);
// Copies the loaded settings' report range and language into the report
// period, and the language's "Others" text to the aged tables' overflow item.
void ProxApplySettings(ProxAnalysisTables* tables);
// Adds the time on pages of surf session `item` (a number of the surf-session
// table) to the template's session time, when it has any.
void ProxFinishVisit(ProxAnalysisTables* tables, uint32_t item);

// Frees one table's items with their TopName entries, link arrays, the
// links the table's site items own, and the report copies.
void ProxFreeSummaryTable(ProxAnalysisTables* tables, SummaryTable* table);

inline ProxNameTable* ProxItem(const SummaryTable* table, uint32_t number) {
  return static_cast<ProxNameTable*>(table->ItemArray[number]);
}

// The links of an item of `table`: those its table's items carry, and
// empty ones for the fields they leave out.
struct ProxItemLinks {
  const ProxLinkArray& sites;
  const ProxLinkArray& users;
  const ProxLinkArray& authUsers;
  const UserOnSite* currentLink;
};
ProxItemLinks ProxLinksOf(const SummaryTable& table, const ProxNameTable& item);

/* TopName entries of an item, each a set of 32-bit values.
   ProxAllocTopNames: 1 when the item has its 12 entries, 0 out of memory.
   ProxAddTopNameValue: 1 when the value was added to the entry's set, 0
   when it was there already or memory ran out. */
int ProxAllocTopNames(SummaryTable* table, NameTable* item);
int ProxAddTopNameValue(SummaryTable* table, NameTable* item, uint32_t entry, uint32_t value);

/* Finding and adding items (item number + 1, 0 when memory ran out or the
   table is inconsistent). The full form: with an age limit, items not seen
   for longer leave the date list first into a same-named top item, the
   "Others" item or the top list of topLimit - 1 items; finish 1 ends the
   surf session of each aged item. altLabel (the cookie) relabels an item
   found by its label. */
uint32_t ProxAddTableItem(ProxAnalysisTables* tables, int finish, uint32_t* newItem, SummaryTable* table,
                          const char* label, const char* altLabel, uint32_t time, uint32_t ageLimit,
                          uint32_t topLimit);
// No ageing: from a start position of the sort index, or by label only.
uint32_t ProxAddTableItemFrom(SummaryTable* table, const char* label, uint32_t firstPosition);
uint32_t ProxAddTableItem(SummaryTable* table, const char* label);

/* The end of an analysis: the open day closed, every surf session's time
   counted, then the report order (ProxSortAllTables with companies merged).
   The tables take no more hits afterwards. */
void ProxFinishAnalysis(ProxAnalysisTables* tables);
/* Sorts every report table best first by hits, rows of equal hits in label
   order; documents keep their position before the sort in vxOriginalIndex;
   the companies' row 0 stays first, duplicates of top items folded in when
   asked. Switches off SummaryProxyStatus with a single row, and the user
   sections whose tables never got an item. Weekdays, hours, bandwidth and
   the surf sessions keep their order. */
void ProxSortAllTables(ProxAnalysisTables* tables, int mergeCompanies);
// One table by hits (0), users (1) or average time on pages (2); other keys
// leave it as it is. The second form keeps row 0 in place.
void ProxSortTable(SummaryTable* table, uint32_t key);
void ProxSortTableAfterFirst(SummaryTable* table, uint32_t key, int merge);

/* The report writer's view of a table, and tables drawn from the database. */
// The item array when the table has items and index is below their count;
// null otherwise.
NameTable** ProxGetCheckedItems(const SummaryTable* table, uint32_t index);
// Labels stored in English put into the tables' report language: the
// visitor origins, weekdays, server and client errors and suffixes, then the
// creation text made anew and the month of the busiest and quietest days.
// 1 done; 0 when a label could not be copied (those reached stay replaced).
int ProxTranslateTableLabels(ProxAnalysisTables* tables, const ReportLanguage* english);
// Each item whose label equals english[k] (case ignored, the first k) takes
// a copy of language[k]. 1, or 0 when a copy failed.
int ProxTranslateItemLabels(SummaryTable* table, char* const* english, char* const* language, int count);

/* User-site links. */
enum ProxUserTable : uint32_t { PROX_USERS = PROX_TopUsers, PROX_AUTH_USERS = PROX_TopAuthUsers };
// Counts a hit of `user` (an item of section `userTable`) on `site` (an
// item of section 10): the first hit makes the link, a hit on a closed link
// begins a new visit, and the user's time moves to the site it lands on.
// An empty site label makes no link. 1 done, 0 when memory ran out (no
// link is then left half made).
int ProxCountUserOnSite(ProxAnalysisTables* tables, ProxNameTable* user, ProxNameTable* site, uint32_t time,
                        double bytes, ProxUserTable userTable);
// Ends the user's visit on every site (a site visited counts a second).
void ProxCloseUserLinks(ProxNameTable* user);
// Room in the links' hash of tables for the hashed links of the users of
// `users` (another block's table), so that copying them in grows the hash
// once. False when memory ran out (nothing changed).
bool ProxReserveHashedLinks(ProxAnalysisTables* tables, const SummaryTable& users);
// The link of the user and site, or null.
UserOnSite* ProxFindUserOnSite(const ProxAnalysisTables* tables, const ProxNameTable* user,
                               const ProxNameTable* site);
// The array in the other side's label order (a user's sites by site label,
// a site's users by user label), sorted now if links came since.
UserOnSite* const* ProxOrderedLinks(ProxLinkArray* array, int bySite);
// The report's copy of an item's link array, largest vxTime first (links
// of equal time in array order), made at the first ask (again when links
// came since) and kept until the tables are freed; null for an empty array
// or when memory ran out.
UserOnSite* const* ProxReportLinks(ProxAnalysisTables* tables, const ProxLinkArray* array);
// Adds one link's figures into another (intervals merged).
void ProxAddUserOnSite(UserOnSite* into, const UserOnSite* from);
// qsort order of link pointers by vxTime, largest first.
int ProxCompareLinksByTime(const void* a, const void* b);

#pragma pack(push, 1)

/*
 * ProxTemplateTableRecord, 3404 bytes: the whole-run counters.
 *
 *  off  size  field
 *    0  372   the day summary (table_items.h, DaySummary)
 *  372  128   NewSessions[32]      surf sessions begun, per slot
 *  500  128   HomeSessions[32]     of them from the home country
 *  628  128   ForeignSessions[32]  from another country
 *  756  128   UnknownSessions[32]  country unknown
 *  884    4   DocumentHits
 *  888  128   Hits[32]
 * 1016  128   reserved, 0
 * 1144  128   CachedHits[32]       served from the proxy's cache
 * 1272  256   InternetBytes[32]    f64, fetched from the internet
 * 1528  128   OtherSourceHits[32]  neither internet nor cache
 * 1656  128   OtherMethodHits[32]  none of GET, PUT, POST, HEAD
 * 1784 1536   reserved, 0
 * 3320   16   Failed1000, Failed10061, Failed10065, Failed11001
 * 3336   24   Failed500 .. Failed505
 * 3360   32   Failed400 .. Failed407
 * 3392    4   TopTablesCount       34
 * 3396    4   TopTablesPtr         offset of the 34 table records
 * 3400    4   TopUsersPtr          offset of the surf-session table record
 */
struct ProxTemplateTableRecord {
  uint8_t daySummary[DAY_SUMMARY_BYTES];
  uint32_t NewSessions[INTERVAL_SLOTS];
  uint32_t HomeSessions[INTERVAL_SLOTS];
  uint32_t ForeignSessions[INTERVAL_SLOTS];
  uint32_t UnknownSessions[INTERVAL_SLOTS];
  uint32_t DocumentHits;
  uint32_t Hits[INTERVAL_SLOTS];
  uint32_t reserved1[INTERVAL_SLOTS];
  uint32_t CachedHits[INTERVAL_SLOTS];
  double InternetBytes[INTERVAL_SLOTS];
  uint32_t OtherSourceHits[INTERVAL_SLOTS];
  uint32_t OtherMethodHits[INTERVAL_SLOTS];
  uint8_t reserved2[1536];
  uint32_t Failed1000, Failed10061, Failed10065, Failed11001;
  uint32_t FailedServer[6];
  uint32_t FailedClient[8];
  uint32_t TopTablesCount;
  uint32_t TopTablesPtr;
  uint32_t TopUsersPtr;
};
static_assert(sizeof(ProxTemplateTableRecord) == kProxTemplateSize, "template record is 3404 bytes");
static_assert(offsetof(ProxTemplateTableRecord, NewSessions) == 372 &&
                  offsetof(ProxTemplateTableRecord, DocumentHits) == 884 &&
                  offsetof(ProxTemplateTableRecord, CachedHits) == 1144 &&
                  offsetof(ProxTemplateTableRecord, InternetBytes) == 1272 &&
                  offsetof(ProxTemplateTableRecord, OtherMethodHits) == 1656 &&
                  offsetof(ProxTemplateTableRecord, Failed1000) == 3320 &&
                  offsetof(ProxTemplateTableRecord, FailedServer) == 3336 &&
                  offsetof(ProxTemplateTableRecord, FailedClient) == 3360 &&
                  offsetof(ProxTemplateTableRecord, TopTablesCount) == 3392,
              "template record keeps its stored offsets");

/*
 * ProxSummaryTableRecord, 56 bytes: one table.
 *
 *  off  size  field
 *    0    8   size (56), version
 *    8    4   TopCount, 12 vxCount, 16 DeleteCount
 *   20    4   DeleteListHead, 24 DateListHead, 28 DateListTail,
 *             32 TopTableListHead, 36 TopTableListTail (i32, -1 none)
 *   40    4   ChunkSize            100
 *   44    4   reserved, 0
 *   48    4   items                offset of vxCount + DeleteCount items
 *   52    4   sort index           offset of vxCount u32 item numbers
 */
struct ProxSummaryTableRecord {
  uint32_t size;
  uint32_t version;
  uint32_t TopCount;
  uint32_t vxCount;
  uint32_t DeleteCount;
  int32_t DeleteListHead;
  int32_t DateListHead;
  int32_t DateListTail;
  int32_t TopTableListHead;
  int32_t TopTableListTail;
  uint32_t ChunkSize;
  uint32_t reserved;
  uint32_t ItemArray;
  uint32_t SortIndex;
};
static_assert(sizeof(ProxSummaryTableRecord) == kProxTableSize, "table record is 56 bytes");
static_assert(offsetof(ProxSummaryTableRecord, ChunkSize) == 40 && offsetof(ProxSummaryTableRecord, ItemArray) == 48,
              "table record keeps its stored offsets");

/*
 * ProxNameTableRecord, 400 bytes: one item.
 *
 *  off  size  field
 *    0  332   as the shared item (table_items.h, NameTable)
 *  332    4   label                offset of the text
 *  336    4   vxTopNamesCount      12 once allocated
 *  340    4   top names            offset of the TopName entries
 *  344    4   vxSiteCount          user items: site links
 *  348    4   vxSiteAllocCount
 *  352    4   site links           offset of vxSiteCount link offsets
 *  356    4   sorted site links    the report's copy, 0
 *  360    4   vxUserCount          site items: links of section-29 users
 *  364    4   vxUserAllocCount
 *  368    4   user links
 *  372    4   sorted user links
 *  376    4   vxAuthUserCount      site items: links of section-27 users
 *  380    4   vxAuthUserAllocCount
 *  384    4   auth-user links
 *  388    4   sorted auth-user links
 *  392    4   current link         offset of the link record the user was last on
 *  396    4   vxBanned             0
 */
struct ProxNameTableRecord {
  uint8_t common[NAME_TABLE_COMMON_BYTES];
  uint32_t vxString;
  uint32_t vxTopNamesCount;
  uint32_t vxTopNames;
  uint32_t vxSiteCount;
  uint32_t vxSiteAllocCount;
  uint32_t SiteLinks;
  uint32_t SortedSiteLinks;
  uint32_t vxUserCount;
  uint32_t vxUserAllocCount;
  uint32_t UserLinks;
  uint32_t SortedUserLinks;
  uint32_t vxAuthUserCount;
  uint32_t vxAuthUserAllocCount;
  uint32_t AuthUserLinks;
  uint32_t SortedAuthUserLinks;
  uint32_t CurrentLink;
  uint32_t vxBanned;
};
static_assert(sizeof(ProxNameTableRecord) == kProxItemSize, "item record is 400 bytes");
static_assert(offsetof(ProxNameTableRecord, vxString) == 332 && offsetof(ProxNameTableRecord, vxSiteCount) == 344 &&
                  offsetof(ProxNameTableRecord, vxUserCount) == 360 &&
                  offsetof(ProxNameTableRecord, vxAuthUserCount) == 376 &&
                  offsetof(ProxNameTableRecord, CurrentLink) == 392,
              "item record keeps its stored offsets");

/*
 * ProxTopNameTableRecord, 14 bytes: one TopName entry of an item (12 per
 * item).
 *
 *  off  size  field
 *    0    8   size (14), version
 *    8    2   count                values (entry 11: twice its pairs)
 *   10    4   values               offset of count u32 values
 */
struct ProxTopNameTableRecord {
  uint32_t size;
  uint32_t version;
  uint16_t count;
  uint32_t values;
};
static_assert(sizeof(ProxTopNameTableRecord) == kProxTopNameSize, "TopName entry record is 14 bytes");

/*
 * ProxUserOnSiteRecord, 560 bytes: one user-site link.
 *
 *  off  size  field
 *    0    8   size (560), version
 *    8  260   site name            the site's label, at most 259 characters
 *  268  260   reserved             readers ignore it
 *  528    4   vxHits, 532 vxSessions
 *  536    8   vxBytes (f64)
 *  544    4   vxTime, 548 vxLastTime, 552 vxFirstTime, 556 vxOpen
 */
struct ProxUserOnSiteRecord {
  uint32_t size;
  uint32_t version;
  char SiteName[kProxLinkSiteNameLen];
  uint8_t reserved[260];
  uint32_t vxHits;
  uint32_t vxSessions;
  double vxBytes;
  uint32_t vxTime;
  uint32_t vxLastTime;
  uint32_t vxFirstTime;
  uint32_t vxOpen;
};
static_assert(sizeof(ProxUserOnSiteRecord) == kProxLinkRecordSize, "link record is 560 bytes");
static_assert(offsetof(ProxUserOnSiteRecord, vxHits) == 528 && offsetof(ProxUserOnSiteRecord, vxBytes) == 536 &&
                  offsetof(ProxUserOnSiteRecord, vxOpen) == 556,
              "link record keeps its stored offsets");

#pragma pack(pop)
