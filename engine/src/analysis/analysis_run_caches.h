// What an analysis remembers from hit to hit: the classified agents, the
// company file's answers and the search terms of the hit at hand. The
// caches belong to the analysis tables and go with them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "company_names.h"
#include "hit_classify.h"
#include "page_cache.h"
#include "row_hint.h"
#include "search_engines.h"
#include "text_keyed_map.h"

struct AnalysisTables;
struct NameTable;

// Answers of the company file by domain. Every new visit asks, and a file
// search is a dozen seeks and reads, so the answers of the open file are
// kept (numeric clients all ask for the same key).
struct CompanyAnswers {
  HANDLE file = INVALID_HANDLE_VALUE;
  int64_t size = -1;
  struct Answer {
    bool found;
    CompanyRecord record;
  };
  using Entry = TextKeyedMap<Answer>::value_type;
  TextKeyedMap<Answer> answers;
  // The entry answered last: numeric clients all ask for one key, and a
  // new visit finds it again without hashing the domain. Null when none.
  const Entry* last = nullptr;
  void Forget();
  // Drops every answer.
  void Clear();
};

// The rows a client was counted in at its last visit, kept for its next
// one: most clients come back after their visit ended. Item number + 1, 0
// none. A row is taken as it stands only while its table keeps the stamp
// noted with it, else once it shows the label a look-up would ask for,
// since rows age out and go to other labels.
struct ClientRows {
  uint32_t topUser = 0;  // top users
  uint32_t topUserStamp = 0;
  uint32_t company = 0;  // companies (InsertTopItemKept)
  // When the client last counted in that row at the start of a visit: a
  // row this old has aged out unless another client kept it, so a look-up
  // asks for it rather than a visit to the cold row.
  uint32_t companyTime = 0;
};
// A client's slot in its index is then 24 bytes.
static_assert(sizeof(ClientRows) == 16);

// The referrers and referring-sites rows a referrer was counted in (its
// labels are worked out from its text alone), and whether it brings no
// search: the searchListStamp of the engine list it was read against, 0
// when not known.
struct ReferrerRows {
  RowHint referrer, site;
  uint32_t searchless;
};

struct RowKey {
  uint32_t key;  // an address, or a text's hash
  bool address;
  size_t length;  // of a text that is no address
};

// Texts of one kind met in the run (clients, referrers) by their exact
// text, each with its rows: a hit makes one look-up here in place of one
// per section. A client written as a plain IPv4 address is keyed by the
// address, held in its slot.
template <class Rows>
class RowIndex {
 public:
  using Key = RowKey;
  static Key ClientKey(const char* client);
  static Key TextKey(const char* text);
  // Asks for the text's slot ahead of Find, so that its fetch from memory
  // overlaps the hit's other look-ups.
  void Prefetch(const Key& key) const;
  // Once the slot is near, asks for the kept text it points at, the one
  // read Find would still wait for.
  void PrefetchText(const Key& key) const;
  // The rows of `text` (of key `key`), added when new; null when memory ran
  // out.
  Rows* Find(const char* text, const Key& key);
  // Back to an index of no texts, keeping the memory of its arrays, so that
  // the next run of this size fills pages already touched.
  void Empty();
  bool empty() const { return used_ == 0; }

 private:
  struct Slot {
    uint32_t key;
    uint32_t text;  // 0 empty, 1 an address, else offset in texts_ + 2
    Rows rows;
  };
  bool Grow();
  size_t used_ = 0;
  std::vector<Slot> slots_;
  // The kept texts one after another, each as its length (4 bytes) and its
  // bytes: a look-up reads the slot and then one place, where a string
  // object per text put its heap text a third read away.
  std::vector<char> texts_;
};
using ClientIndex = RowIndex<ClientRows>;
using ReferrerIndex = RowIndex<ReferrerRows>;

struct AnalysisRunCaches {
  AgentNameCache agents;
  ClientIndex clients;
  ReferrerIndex referrers;
  CompanyAnswers companies;
  SearchTerms terms;        // what the word step found, for the phrase step
  bool termsFound = false;
  // The engine list the referrers' search answers were read against, and
  // its stamp (new with every other list).
  const void* searchList = nullptr;
  uint32_t searchListStamp = 0;
  CompanyRecord company{};  // the company of the hit at hand
  PageNameScratch pages;    // the page name of the hit at hand and its Domino parts
  PageCache pageFacts;      // page names, kinds and rows by URL
  // The row of each hour (CountLabelHinted).
  RowHint hourItems[24] = {};
  // The countries row of each two-letter code, by its letters: a new visit
  // counts there without a look-up (CountLabelHinted).
  RowHint countryItems[26 * 26] = {};
  // A new visit's origin rows (CountLabelChecked): the visitors row of each
  // kind of origin (AnalyzeVisitorOrigin) and the states row of each
  // two-letter state.
  uint32_t visitorKindItems[4] = {};
  uint32_t stateItems[26 * 26] = {};
  // The cities label of the last visit that had one, by the parts it was
  // written from (the names come from the language), and its row.
  struct CityLabel {
    std::string city, state, country;
    const void* language = nullptr;
    std::string label;
    uint32_t item = 0;
  } cityLabel;
  // The row of each label of the language or the server list in its
  // section (CountLabelHinted): each slot always names the same label.
  RowHint weekdayItems[7] = {};
  RowHint serverItems[64] = {};    // bandwidth, by server number
  RowHint formResultItems[2] = {};  // failed, successful
  RowHint errorItems[1000] = {};    // client or server errors, by status code
  RowHint noReferrerItems[2] = {};  // referrers, referring sites
  // The top-users row of each visitor, by visitor item number: its number
  // + 1 and stamp, and the visitor's label when the row was found by the
  // host name that found the visitor (null otherwise). Cleared when the
  // number goes to a new visitor. `item` is where the row lay when last
  // counted: only fetched ahead from memory, never read through, so a row
  // gone since costs nothing but the fetch.
  struct TopUserRow {
    RowHint row;
    const char* visitorLabel;
    const NameTable* item;
  };
  std::vector<TopUserRow> topUserRows;
  // The companies row of each visitor's last hit, by visitor item number
  // (InsertTopItemKept): a visit's hits all count in one row.
  std::vector<RowHint> companyRows;
  // The origin, state and city rows a visit's first page hit was counted
  // in, by visitor item number: the visit's later hits count there too.
  // Cleared when the number goes to a new visitor.
  struct OriginRows {
    RowHint visitors, states, cities;
  };
  std::vector<OriginRows> originRows;
  // The exit and single-page rows of a page, by its item number in the
  // documents [0] or forms [1] section; they hold while that section's rows
  // keep the stamp in pageStamps.
  std::vector<RowHint> exitItems[2];
  std::vector<RowHint> singlePageItems[2];
  uint32_t pageStamps[2] = {};
  // The paths row of a visit of one step, by the step's page number and
  // kind (document [0] or form [1]): most visits see one page.
  std::vector<RowHint> oneStepPaths[2];
  // Pages counted on their section's "Others" row because their row number
  // would not fit a visitor's detail entries: by section, that row (item
  // number + 1) and the labels folded there.
  struct FoldedRows {
    RowHint othersItem{0, 0};
    std::unordered_set<std::string> labels;
  };
  std::unordered_map<int, FoldedRows> folded;
};

// The memory of a run's text indexes, emptied, and its page facts, parted
// from its tables. The real-time update hands a saved day's to the next
// day's tables: grown afresh, a day's indexes went through newly faulted
// pages, the dearest part of their cost, and a day meets most URLs of the
// day before. The page facts serve the next day only while its page-name
// settings are the same (PageCache::Unbind).
struct RunIndexRoom {
  ClientIndex clients;
  ReferrerIndex referrers;
  PageCache pages;
};
// Moves the tables' indexes, emptied, and page facts, unbound, into *room,
// and the room's into the tables (nothing without caches).
void AnalysisRunCaches_KeepRoom(AnalysisTables* tables, RunIndexRoom* room);
// Gives the tables' caches (made now) the room's indexes and page facts
// where theirs hold none yet.
void AnalysisRunCaches_LendRoom(AnalysisTables* tables, RunIndexRoom* room);

// The hint kept in rows for item `number` (grown as needed), or null when
// memory ran out.
RowHint* AnalysisRunCaches_Hint(std::vector<RowHint>& rows, uint32_t number);

// How many labels of a section were folded into its "Others" row.
uint32_t AnalysisRunCaches_FoldedCount(AnalysisTables* tables, int section);

// The tables' caches, made at the first call; null when out of memory.
AnalysisRunCaches* AnalysisRunCaches_Of(AnalysisTables* tables);
void AnalysisRunCaches_Free(AnalysisTables* tables);
