// The link report's run: the database held whole in memory, the site
// statistics gathered from it, and the template processor that writes the
// report pages from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vxla.h"

namespace vxlink {

// Report classes of a record (LinkPageRecord.reportClasses).
enum : uint32_t {
  kRcHtmlPage = 0x1,
  kRcOk = 0x2,
  kRcCleanPage = 0x4,
  kRcBroken = 0x8,
  kRcPageBroken = 0x10,
  kRcOther = 0x20,
  kRcPageOther = 0x40,
  kRcSyntax = 0x80,
  kRcPageSyntax = 0x100,
  kRcImageTag = 0x200,
  kRcPageImageTag = 0x400,
  kRcUnverified = 0x800,
  kRcPageUnverified = 0x1000,
  kRcRedirected = 0x2000,
  kRcPageRedirected = 0x4000,
  kRcInvalidEmail = 0x8000,
  kRcPageInvalidEmail = 0x10000,
  kRcGoodImage = 0x20000,
  kRcFailedImage = 0x40000,
  kRcImage = 0x80000,
};
constexpr uint32_t kTagNoTitle = 8;
constexpr uint32_t kTagImageProblems = 1 | 2 | 4;

// The database of a profile, read whole: the records, each record's parents
// and children, and each record's title ("" when none is stored).
struct ReportDb {
  std::vector<LinkPageRecord> recs;
  std::vector<std::vector<LinkReference>> parents, children;
  std::vector<std::string> titles;
  uint32_t size() const { return static_cast<uint32_t>(recs.size()); }
  const LinkPageRecord* at(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(recs.size()) ? &recs[i] : nullptr; }
};

// Reads DOZAZADO.DAT, .REF and .DYD of the structure's paths. False when the
// record file cannot be read; lists and texts that do not lie inside their
// files are left empty.
bool ReportDb_Load(const LinkAnalysisDataStruct* data, ReportDb* db, std::string* header);

struct Count {
  int64_t links = 0, refs = 0;
  void add(int64_t r) { ++links, refs += r; }
};
// The statistics of one report run. [0] inside, [1] outside.
struct LinkReportStats {
  Count all, ok[2], unverified[2], redirected[2], broken[2], other[2];
  Count connFail, invalidEmail, syntax, okMail, images;
  int64_t htmlPages = 0, insideHtml = 0, datedHtml = 0, existingHtml = 0;
  int64_t siteFiles = 0, siteBytes = 0;
  struct Row {
    int64_t records = 0, refs = 0, bytes = 0;
  } classes[15], schemes[9];
  int64_t okPages[2] = {}, unverifiedPages[2] = {}, redirectedPages[2] = {}, brokenPages[2] = {},
          otherPages[2] = {}, invalidEmailPages[2] = {}, okMailPages[2] = {};
  int64_t suggestionPages = 0, cleanPages = 0;
};

// Classifies every record of db (report classes, references, page sizes,
// broken-children totals, missing-title flags, first-redirect statuses) and
// gathers the statistics.
void LinkReport_Classify(ReportDb* db, LinkReportStats* stats);

// The lists the template's repeat blocks walk, and where they stand.
struct ReportListState {
  int linkKind = 0;  // 0 none, 1 broken, 2 other error, 3 syntax
  int linkSide = 0;
  int linkIndex = 0;
  int64_t link = -1;  // record index of the current link
  std::vector<int64_t> linkList;
  int pageKind = 0;  // 0 none (ranked items), 1 broken pages, 2 suggestion pages
  int pageIndex = 0;
  int64_t page = -1;
  std::vector<int64_t> pageList;
  std::vector<int64_t> items;  // ranked records, -1 for an empty entry
  int thumbCount = 0;
  int parentIndex = 0, childIndex = 0, problemIndex = 0;
  int64_t biggestChild = -1;
  int displayMode = 1;
  int tagCount = 0;
  int32_t oldest1 = 0, newest1 = 0;
  bool haveOldest1 = false, haveNewest1 = false, haveNewestText = false;
  std::string newestText;
};

// Everything a page of the report is written from.
struct ReportContext {
  LinkAnalysisDataStruct* data = nullptr;
  ReportDb* db = nullptr;
  LinkReportStats stats;
  ReportListState list;
  HWND status = nullptr;
  volatile LONG* cancel = nullptr;
  std::string title, bodyFileName, prefix;
  int tocWidth = 20;
};

// The template processor. ProcessText writes the page made from template
// text into out; false when a template error, a cancel or a failed write cut
// it short (the text written so far stays in out). ProcessTemplateFile
// rewrites a file (input and output may be one path): 1 when the page was
// processed, even if a template error cut it short; 0 when the input cannot
// be read or is empty, the output cannot be written, or on a cancel.
bool LinkReport_ProcessText(ReportContext* ctx, const std::string& text, std::string* out);
int LinkReport_ProcessTemplateFile(ReportContext* ctx, const char* input, const char* output);

// Keyword number of text[0..length) (letters without case, whole keyword),
// or -1. With repeat types allowed a repeat type's name gives its number.
int LinkReport_FindKeyword(const char* text, int length, bool repeat_types);
bool IsTemplateDelimiter(char c);
// Removes every "<!-- STRIP -->" ... "<!-- END STRIP -->" block.
std::string LinkReport_StripBlocks(const std::string& text);
bool LinkReport_StripBlocksFile(const char* path);

// part / whole * 100, truncated; 0 when whole is 0.
int LinkReport_Percent(int64_t part, int64_t whole);
int LinkReport_CompareTimes(int32_t a, int32_t b);
// A blank after every full 40 characters, so a browser can wrap the text.
std::string LinkReport_BreakLongText(const std::string& text);
// Every character that means something in HTML, as an entity; for element
// text and attribute values alike.
std::string LinkReport_EscapeHtml(const std::string& text);
// The text under which a record is shown in the report, ready for the page:
// mode 1 the full URL, mode 0 shortened and site-relative; escaped, with the
// query or fragment on a line of its own.
std::string LinkReport_DisplayText(LinkAnalysisDataStruct* data, const LinkPageRecord* record, int mode);
// "%02d:%02d:%02d" of hours (which may grow past two digits), minutes and
// seconds.
std::string LinkReport_FormatElapsed(int seconds);
// 1 when the folder of path (up to its last "\\") exists or was made; an
// attended run asks first.
bool LinkReport_EnsureFolder(HWND owner, const char* path, int unattended);
// Deletes the files (not folders) of folder that match pattern.
void LinkReport_DeleteFiles(const char* folder, const char* pattern);
// The row colours and their states back to what loading the module gives.
void LinkReport_ResetColours();

}  // namespace vxlink
