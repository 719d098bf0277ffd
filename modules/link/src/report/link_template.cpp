// The link report's template processor: "%%KEYWORD%%" tags become values of
// the run's statistics or of the current list item, "IF" tags choose
// between two texts, and repeat blocks are written once per item of a list.
// Every text that came from a crawled page is escaped where it is written.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "link_report.h"
#include "link_report_run.h"
#include "link_url.h"
#include "spider_http.h"
#include "vx_ui.h"

namespace vxlink {
namespace {

// Row colours and their alternation states live as long as the module.
char g_colours[4][8] = {"#000000", "#000000", "#000000", "#000000"};  // odd bg, even bg, odd text, even text
// State 1 selects the odd colour of a pair and 2 the even one. Starting at 2 makes the first
// CHANGE tag flip to 1, so the first row is odd; a KEEP tag before any CHANGE gives the even
// colour.
int g_bgState = 2, g_textState = 2;

// These six numbers drive the control flow in Run instead of a value function. They must agree
// with the numbers of the same keywords in kKeywords, where the two repeat entries are written as
// plain 74 and 75.
enum {
  kKwIf = 108,
  kKwThen = 109,
  kKwElse = 110,
  kKwEndIf = 111,
  kKwBeginRepeat = 74,
  kKwEndRepeat = 75,
};

// Four pointers into the template text, which must outlive the tag. For "%%SD_DATE%%" at offset 0
// they are 0, 2, 9 and 11, so the keyword with any bracketed argument is the range from keyword up
// to close.
struct Tag {
  const char* open;     // the first "%"
  const char* keyword;  // after "%%"
  const char* close;    // the closing "%%"
  const char* after;    // after the closing "%%"
};

struct Runner;
using ValueFn = void (*)(Runner&, const Tag&, int arg, std::string& out);
using TestFn = int64_t (*)(Runner&, int arg);

// One arg serves both functions: TStat tests the same number that VStat prints. An entry may have
// a test without a value, such as SD_TIMEOUT, whose arg is there for the test alone.
struct Keyword {
  const char* name;
  int number;
  ValueFn value;  // null: no text
  int arg;
  TestFn test;  // null: no "IF" test value
};

// Repeat type numbers start at 1000, above every keyword number, because RunIf tells the two kinds
// apart by that bound alone.
struct RepeatType {
  const char* name;
  int number;
};
const RepeatType kRepeatTypes[] = {
    {"RT_INTERNAL_LINK", 1000},        {"RT_EXTERNAL_LINK", 1001},         {"RT_PARENT", 1002},
    {"RT_INTERNAL_PAGE", 1003},        {"RT_INTERNAL_CHILD", 1004},        {"RT_EXTERNAL_CHILD", 1005},
    {"RT_BIGGEST_PAGES", 1006},        {"RT_BIGGEST_PAGE_CHILDREN", 1007}, {"RT_NEWEST_PAGES", 1008},
    {"RT_OLDEST_PAGES", 1009},         {"RT_GRAPHICS_IMAGES", 1010},       {"RT_INTERNAL_OTHER_ERROR", 1011},
    {"RT_EXTERNAL_OTHER_ERROR", 1012}, {"RT_THUMBNAILS", 1013},            {"RT_SUGGESTION_PAGES", 1014},
    {"RT_SUGGESTION_PROBLEMS", 1016},  {"RT_SYNTAX", 1017},                {"RT_BROKEN_CHILDREN", 1018},
};
// Report-table limits by position in the structure.
enum { kLimBrokenLinks, kLimBrokenPages, kLimOther, kLimNewest, kLimOldest, kLimLargest, kLimImages, kLimThumbs,
       kLimSuggestions, kLimSyntax };

// The working state of one LinkReport_ProcessText call. It holds references only: the statistics
// and the list positions live in the ReportContext, so they carry over to the next text processed
// with the same context.
struct Runner {
  ReportContext& ctx;
  std::string& out;
  // A context without data counts as attended. The flag decides whether RunIf and RunRepeat build
  // their detailed messages; it does not change whether they fail.
  bool attended() const { return !ctx.data || !ctx.data->unattended; }
  LinkReportStats& s() { return ctx.stats; }
  ReportListState& l() { return ctx.list; }
  const ReportDb& db() { return *ctx.db; }
  int repeat = 0;  // the count of the repeat block being written, 0 outside one
  // A limit that is not set or out of range falls back to 2000: 0 gives 2000, 5000 gives 2000, 500
  // stays 500. This also bounds the work of Rank, which scans all records once per place.
  int limit(int which) {
    int v = ctx.data ? ctx.data->limits[which] : 0;
    return v < 1 || v > 2000 ? 2000 : v;
  }
};

void Error(Runner& r, const char* message) { LinkModule_ReportError(r.ctx.data, message); }

// The cast makes the argument fit "%lld" whatever type int64_t is on the platform.
void Number(std::string& out, int64_t v) {
  char b[32];
  snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
  out += b;
}
// Rounds down: 1023 bytes give 0 and 2047 give 1. It is used for totals, where 0 is an acceptable
// answer.
int64_t Kb(int64_t bytes) { return bytes / 1024; }
// Rounds down but never below 1, so a small item does not show as 0 KB: 500 bytes give 1, 2048
// give 2. Zero bytes also give 1.
int64_t KbAtLeast1(int64_t bytes) { return bytes / 1024 < 1 ? 1 : bytes / 1024; }

// ---- the statistics ------------------------------------------------------

// Number statistics by argument; one table entry per keyword names its
// argument, so a value is one switch on data, not a chain of keyword tests.
enum Stat {
  // The order is free, since StatValue selects by name. A new entry needs its own case there, or
  // it prints 0.
  stOkPagesIn, stOkPagesOut, stOkInLinks, stOkInRefs, stOkOutLinks, stOkOutRefs,
  stBrokenPagesIn, stBrokenPagesOut, stBrokenPages, stBrokenInLinks, stBrokenInRefs, stBrokenOutLinks,
  stBrokenOutRefs, stBrokenLinks, stBrokenRefs,
  stOtherPagesIn, stOtherPagesOut, stOtherInLinks, stOtherInRefs, stOtherOutLinksMail, stOtherOutRefsMail,
  stOtherLinks, stOtherRefsAll,
  stUnverPagesIn, stUnverPagesOut, stUnverInLinks, stUnverInRefs, stUnverOutLinks, stUnverOutRefs,
  stRedirPagesIn, stRedirPagesOut, stRedirInLinks, stRedirInRefs, stRedirOutLinks, stRedirOutRefs,
  stBadMailPagesOut, stBadMailRefs, stBadMailLinks, stOkMailLinks, stOkMailRefs, stOkMailPagesOut,
  stSyntaxLinks, stSyntaxRefs, stSuggestionPages, stHtmlPages, stInsideHtml, stExistingHtml, stAllRefs,
  stSiteFiles, stSiteKb, stConnFailRefs,
};

// In the two-sided counters, index 0 is the site's own side and 1 the outside, the same numbering
// as side in Collect and SetUpRepeat.
int64_t StatValue(Runner& r, int which) {
  LinkReportStats& s = r.s();
  switch (which) {
    case stOkPagesIn: return s.okPages[0];
    case stOkPagesOut: return s.okPages[1];
    case stOkInLinks: return s.ok[0].links;
    case stOkInRefs: return s.ok[0].refs;
    case stOkOutLinks: return s.ok[1].links;
    case stOkOutRefs: return s.ok[1].refs;
    case stBrokenPagesIn: return s.brokenPages[0];
    case stBrokenPagesOut: return s.brokenPages[1];
    case stBrokenPages: return s.brokenPages[0] + s.brokenPages[1];
    case stBrokenInLinks: return s.broken[0].links;
    case stBrokenInRefs: return s.broken[0].refs;
    case stBrokenOutLinks: return s.broken[1].links;
    case stBrokenOutRefs: return s.broken[1].refs;
    case stBrokenLinks: return s.broken[0].links + s.broken[1].links;
    case stBrokenRefs: return s.broken[0].refs + s.broken[1].refs;
    case stOtherPagesIn: return s.otherPages[0];
    case stOtherPagesOut: return s.otherPages[1];
    case stOtherInLinks: return s.other[0].links;
    case stOtherInRefs: return s.other[0].refs;
    // Invalid mail addresses count with the outside errors: 3 outside links and 2 bad addresses
    // give 5. The list for repeat type 1012 is gathered and counted in the same way, so the figure
    // and the list agree.
    case stOtherOutLinksMail: return s.other[1].links + s.invalidEmail.links;
    case stOtherOutRefsMail: return s.other[1].refs + s.invalidEmail.refs;
    case stOtherLinks: return s.other[0].links + s.other[1].links;
    case stOtherRefsAll: return s.other[0].refs + s.other[1].refs + s.invalidEmail.refs;
    case stUnverPagesIn: return s.unverifiedPages[0];
    case stUnverPagesOut: return s.unverifiedPages[1];
    case stUnverInLinks: return s.unverified[0].links;
    case stUnverInRefs: return s.unverified[0].refs;
    case stUnverOutLinks: return s.unverified[1].links;
    case stUnverOutRefs: return s.unverified[1].refs;
    case stRedirPagesIn: return s.redirectedPages[0];
    case stRedirPagesOut: return s.redirectedPages[1];
    case stRedirInLinks: return s.redirected[0].links;
    case stRedirInRefs: return s.redirected[0].refs;
    case stRedirOutLinks: return s.redirected[1].links;
    case stRedirOutRefs: return s.redirected[1].refs;
    case stBadMailPagesOut: return s.invalidEmailPages[1];
    case stBadMailRefs: return s.invalidEmail.refs;
    case stBadMailLinks: return s.invalidEmail.links;
    case stOkMailLinks: return s.okMail.links;
    case stOkMailRefs: return s.okMail.refs;
    case stOkMailPagesOut: return s.okMailPages[1];
    case stSyntaxLinks: return s.syntax.links;
    case stSyntaxRefs: return s.syntax.refs;
    case stSuggestionPages: return s.suggestionPages;
    case stHtmlPages: return s.htmlPages;
    case stInsideHtml: return s.insideHtml;
    case stExistingHtml: return s.existingHtml;
    case stAllRefs: return s.all.refs;
    case stSiteFiles: return s.siteFiles;
    case stSiteKb: return Kb(s.siteBytes);
    case stConnFailRefs: return s.connFail.refs;
  }
  // Reached only by an argument outside the enumeration, as every enumerator has a case above.
  return 0;
}

void VStat(Runner& r, const Tag&, int arg, std::string& out) { Number(out, StatValue(r, arg)); }
// For an "IF" tag, zero chooses the ELSE text and a positive number the THEN text. A negative
// result would be reported by RunIf as an unrecognized item.
int64_t TStat(Runner& r, int arg) { return StatValue(r, arg); }
// Shows the links, tests the references.
int64_t TSyntaxRefs(Runner& r, int) { return StatValue(r, stSyntaxRefs); }

// Content classes: arg = class * 4 + what (0 count, 1 KB, 2 percent of links, 3 percent of references).
void VClass(Runner& r, const Tag&, int arg, std::string& out) {
  // The argument packs two numbers: 5 * 4 + 2 is 22, where 22 / 4 gives class 5 and 22 % 4 gives
  // 2, the percent of links. New table entries should keep the "class * 4 + what" spelling so that
  // this stays readable.
  const LinkReportStats::Row& row = r.s().classes[arg / 4];
  switch (arg % 4) {
    case 0: Number(out, row.records); break;
    case 1: Number(out, Kb(row.bytes)); break;
    case 2: Number(out, LinkReport_Percent(row.records, r.s().all.links)); break;
    default: Number(out, LinkReport_Percent(row.refs, r.s().all.refs)); break;
  }
}
// Schemes: arg = kind * 2 + (1 for the percent).
void VScheme(Runner& r, const Tag&, int arg, std::string& out) {
  // Both forms use references, not unique links. An odd argument asks for the percent: kind * 2 +
  // 1 divided by 2 still gives kind, because the division drops the remainder.
  const LinkReportStats::Row& row = r.s().schemes[arg / 2];
  Number(out, arg % 2 ? LinkReport_Percent(row.refs, r.s().all.refs) : row.refs);
}
// Broken pages of both sides against the HTML page count: 3 inside and 2 outside with 50 HTML
// pages give 10. LinkReport_Percent handles a count of zero.
void VPercent404(Runner& r, const Tag&, int, std::string& out) {
  Number(out, LinkReport_Percent(r.s().brokenPages[0] + r.s().brokenPages[1], r.s().htmlPages));
}
void VPercentHtml(Runner& r, const Tag&, int, std::string& out) {
  Number(out, LinkReport_Percent(r.s().htmlPages, r.s().all.links));
}

// ---- site and report values ---------------------------------------------

void Escaped(std::string& out, const char* text) { out += LinkReport_EscapeHtml(text); }

// A record for the site itself: the profile's server and a path.
std::string SiteText(Runner& r, const char* path, int mode) {
  if (!r.ctx.data) return "";
  // The record is zeroed first, so every field not set here reads as zero when the display
  // function looks at it. It is a local stand-alone record and never enters the database.
  LinkPageRecord rec = {};
  snprintf(rec.host, sizeof rec.host, "%s", r.ctx.data->webServerName);
  // An absent or empty path becomes "/", and a text longer than the field is cut by snprintf.
  snprintf(rec.path, sizeof rec.path, "%s", path && path[0] ? path : "/");
  rec.schemeKind = LINK_SCHEME_HTTP;
  return LinkReport_DisplayText(r.ctx.data, &rec, mode);
}
// With no scan data SiteText returns an empty text and the tag writes "/" instead, so a link built
// around it in the template does not end up empty.
void VSite(Runner& r, const Tag&, int arg, std::string& out) {
  // arg 0 the server, 1 the starting page, 2 the starting page in full
  const char* path = arg == 0 || !r.ctx.data ? "/" : r.ctx.data->startingPage;
  // Mode 1 is the mode that SD_HTTP_PREFIX_ON selects. It is passed for this one value only, so
  // the mode stored for the following tags is not disturbed.
  std::string t = SiteText(r, path, arg == 2 ? 1 : r.l().displayMode);
  out += t.empty() ? "/" : t;
}
void VOwner(Runner&, const Tag&, int arg, std::string& out) {
  // Each buffer has one byte more than the length passed to the call. Both are fetched every time
  // and arg picks which one is written.
  char name[257] = "", company[257] = "";
  VXUI_GetOwnerInfo(name, company, 256);
  Escaped(out, arg ? company : name);
}
// Just one of the three calls runs for a tag, so they can share the buffer.
void VDate(Runner&, const Tag&, int arg, std::string& out) {
  char b[VXUI_DATETIME_LEN] = "";
  Escaped(out, arg == 0 ? VXUI_GetDateTime(b) : arg == 1 ? VXUI_GetDate(b) : VXUI_GetTime(b));
}
void VAnalysisTime(Runner& r, const Tag&, int, std::string& out) {
  out += LinkReport_FormatElapsed(r.ctx.data ? r.ctx.data->elapsedSeconds : 0);
}
// KB received per elapsed second, rounded down but at least 1: 600 KB in 60 seconds give 10, 30 KB
// in 60 seconds give 1.
void VTransferRate(Runner& r, const Tag&, int, std::string& out) {
  int secs = r.ctx.data ? r.ctx.data->elapsedSeconds : 0;
  // Covers both a context without data, where secs is 0, and a scan of no measurable length. The
  // division and the data access below rely on this return.
  if (secs <= 0) {
    out += "N/A";
    return;
  }
  int64_t rate = r.ctx.data->counters[kCountKBReceived] / secs;
  Number(out, rate < 1 ? 1 : rate);
}
void VDownloadSeconds(Runner& r, const Tag&, int, std::string& out) {
  // Whole seconds, rounded down: 1999 ms give 1.
  Number(out, r.ctx.data ? r.ctx.data->counters[kCountDownloadMs] / 1000 : 0);
}
// The texts are escaped because they go straight into HTML; the width is a number and needs no
// escaping.
void VText(Runner& r, const Tag&, int arg, std::string& out) {
  switch (arg) {
    case 0: Escaped(out, r.ctx.title.c_str()); break;
    case 1: Escaped(out, r.ctx.data ? r.ctx.data->description : ""); break;
    case 2: Number(out, r.ctx.tocWidth); break;
    case 3: Escaped(out, r.ctx.bodyFileName.c_str()); break;
    case 4: Escaped(out, r.ctx.prefix.c_str()); break;
  }
}
// Writes nothing. The mode stays in the list state and governs each later Display call until
// another prefix tag changes it, so the place of the tag in the template matters.
void VPrefixMode(Runner& r, const Tag&, int arg, std::string&) { r.l().displayMode = arg; }

// Record 0 stands for the page the scan began with in the tests below. An empty database is why
// each caller checks for null.
const LinkPageRecord* First(Runner& r) { return r.db().at(0); }
// Yields 1 when the whole run knows a single reference and its page did not answer 200, meaning
// that the scan got no further than its first page.
int64_t TNoConnect(Runner& r, int) {
  const LinkPageRecord* f = First(r);
  return r.s().all.refs == 1 && f && f->status != 200 ? 1 : 0;
}
// Only statuses 301, 302 and 303 of the first record count here; 307 and 308 give 0.
int64_t TRootRedirect(Runner& r, int) {
  const LinkPageRecord* f = First(r);
  return f && f->status >= 301 && f->status <= 303 ? 1 : 0;
}
// Without scan data the answer is 0, not interrupted, so the test stays valid in an "IF" tag.
int64_t TInterrupt(Runner& r, int) { return r.ctx.data && !(r.ctx.data->flags & LINK_SCAN_COMPLETE) ? 1 : 0; }
void VNoConnect(Runner& r, const Tag&, int, std::string& out) { Number(out, TNoConnect(r, 0)); }

// An unknown code, or one with no text, gives an empty string, so callers can append the result
// without a check.
std::string StatusText(Runner& r, int code) {
  const LinkStatus* st = LinkStatus_Find(r.ctx.data, code);
  return st && st->text ? st->text : "";
}
void VNoConnectReason(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* f = First(r)) Escaped(out, StatusText(r, f->status).c_str());
}
// Uses mode 1 whatever prefix mode the template has set.
void VRedirectedUrl(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* f = First(r)) out += LinkReport_DisplayText(r.ctx.data, f, 1);
}
// ctime returns a shared buffer that the next call overwrites, so the text is copied at once. The
// text is in local time and ends with a newline; a time that cannot be converted gives an empty
// string.
std::string Ctime(int32_t t) {
  time_t v = t;
  const char* c = ctime(&v);
  return c ? c : "";
}
// Replays what VItemTime and VItemText kept from the oldest and newest lists. Those lists must
// therefore be processed first; before that, these tags write nothing.
void VRemembered(Runner& r, const Tag&, int arg, std::string& out) {
  ReportListState& l = r.l();
  if (arg == 0 && l.haveOldest1) out += Ctime(l.oldest1);
  if (arg == 1 && l.haveNewest1) out += Ctime(l.newest1);
  if (arg == 2 && l.haveNewestText) out += l.newestText;  // already escaped
}

// ---- list items ----------------------------------------------------------

const LinkPageRecord* CurLink(Runner& r) { return r.repeat ? r.db().at(r.l().link) : nullptr; }
// Outside a repeat block there is no current page, even if the list state still holds one from an
// earlier block. The same rule applies to links and items, and it is why the value functions
// accept a null record.
const LinkPageRecord* CurPage(Runner& r) { return r.repeat ? r.db().at(r.l().page) : nullptr; }
// Reads the ranked list that Rank fills. A place in it can hold -1 when fewer records qualified
// than were asked for, so callers must be ready for null.
const LinkPageRecord* CurItem(Runner& r) {
  const ReportListState& l = r.l();
  if (!r.repeat || l.pageIndex < 0 || l.pageIndex >= static_cast<int>(l.items.size())) return nullptr;
  return r.db().at(l.items[l.pageIndex]);
}
// The result is already escaped and ready for HTML, so callers append it as it is; escaping it
// again would damage its entities.
std::string Display(Runner& r, const LinkPageRecord* rec) {
  return rec ? LinkReport_DisplayText(r.ctx.data, rec, r.l().displayMode) : "";
}
// The record must not be null. The analyzed flag is tested before the title, since a page that was
// never read also has an empty title and would otherwise be shown as lacking one.
std::string TitleOf(Runner& r, const LinkPageRecord* rec) {
  if (!(rec->pageFlags & LINK_PAGE_ANALYZED)) return "This page not yet analyzed...";
  const std::string& t = r.db().titles[rec->index < r.db().size() ? rec->index : 0];
  if (t.empty()) return "Missing title...";
  // Cuts to 127 bytes of raw text. The cut comes before the escaping in VTitle, so it cannot split
  // an entity.
  return t.substr(0, 127);
}
void VTitle(Runner& r, const LinkPageRecord* rec, std::string& out) {
  if (rec) out += LinkReport_EscapeHtml(TitleOf(r, rec));
}

void VNewLink(Runner& r, const Tag&, int, std::string&) {
  if (!r.repeat) return;
  ReportListState& l = r.l();
  // SetLinkList already selected item 0, so the tag belongs at the end of a pass: it moves from 0
  // to 1 for the second one. The parent position starts again because it belongs to the link just
  // left.
  ++l.linkIndex;
  l.parentIndex = 0;
  // Past the end the current link becomes -1, and the link tags that follow find no record.
  l.link = l.linkIndex < static_cast<int>(l.linkList.size()) ? l.linkList[l.linkIndex] : -1;
}
void VLinkText(Runner& r, const Tag&, int, std::string& out) { out += Display(r, CurLink(r)); }
void VLinkParents(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* c = CurLink(r)) Number(out, c->parentsCount);
}
// Finds the parent selected by parentIndex for link c, or null when the link is absent or its
// parents are used up. The pointer goes into the database's own table and is not owned by the
// caller.
const LinkReference* ParentEntry(Runner& r, const LinkPageRecord* c) {
  if (!c || c->index >= r.db().size()) return nullptr;
  const auto& p = r.db().parents[c->index];
  int i = r.l().parentIndex;
  return i >= 0 && i < static_cast<int>(p.size()) ? &p[i] : nullptr;
}
void VLinkParent(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkReference* e = ParentEntry(r, CurLink(r))) out += Display(r, r.db().at(e->index));
}
// Reads the same entry as VLinkParent, so in the template both tags must stand before the
// SD_NEW_PARENT that moves on.
void VLinkInstances(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkReference* e = ParentEntry(r, CurLink(r))) Number(out, e->occurrences);
}
void VNewParent(Runner& r, const Tag&, int, std::string&) {
  if (r.repeat) ++r.l().parentIndex;
}
// A status of 503 gives its text followed by ", code: 503". Codes from 50000 up show only their
// text. The timeout text, if there is one, follows in parentheses, and the whole is escaped once
// at the end.
void VOtherError(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* c = CurLink(r);
  if (!c) return;
  std::string t = StatusText(r, c->status);
  if (c->status < 50000) t += ", code: " + std::to_string(c->status);
  if (c->timeoutStatus) {
    std::string timeout = StatusText(r, c->timeoutStatus);
    if (!timeout.empty()) t += " (" + timeout + ")";
  }
  out += LinkReport_EscapeHtml(t);
}
void VSyntaxError(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* c = CurLink(r)) out += LinkReport_EscapeHtml(StatusText(r, c->status));
}
void VIsBroken(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* c = CurLink(r)) out += c->status == 404 ? "1" : "0";
}
// Returns 0, not -1, when there is no current link, because RunIf takes a negative value as an
// unrecognized item and stops the template.
int64_t TIsBroken(Runner& r, int) {
  const LinkPageRecord* c = CurLink(r);
  return c && c->status == 404 ? 1 : 0;
}

// Serves both kinds of list. With a page list, pageKind is not 0 and the current page moves along;
// with a ranked list only pageIndex moves, and CurItem or Thumb reads the entry from it.
void VNewPage(Runner& r, const Tag&, int, std::string&) {
  if (!r.repeat) return;
  ReportListState& l = r.l();
  ++l.pageIndex;
  l.childIndex = 0;
  if (l.pageKind) l.page = l.pageIndex < static_cast<int>(l.pageList.size()) ? l.pageList[l.pageIndex] : -1;
}
void VPageText(Runner& r, const Tag&, int, std::string& out) { out += Display(r, CurPage(r)); }
void VPageTitle(Runner& r, const Tag&, int, std::string& out) { VTitle(r, CurPage(r), out); }
void VPageBrokenChildren(Runner& r, const Tag&, int, std::string& out) {
  // The two totals are the broken children inside and outside the site, as repeat types 1004 and
  // 1005 use them. The first is widened so that the sum is made in 64 bits.
  if (const LinkPageRecord* p = CurPage(r)) Number(out, int64_t{p->totalsA[0]} + p->totalsB[0]);
}
// Writes the broken child number childIndex, counting from 0 and passing over every child that is
// not a 404. With child statuses 200, 404, 200, 404 and childIndex 1 it writes the fourth. The
// search starts from the front on each call.
void VBrokenChild(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* p = CurPage(r);
  if (!p || p->index >= r.db().size()) return;
  int n = 0;
  for (const LinkReference& c : r.db().children[p->index]) {
    const LinkPageRecord* rec = r.db().at(c.index);
    if (!rec || rec->status != 404) continue;
    if (n++ == r.l().childIndex) {
      out += Display(r, rec);
      return;
    }
  }
}
// The position is shared by VBrokenChild, which counts broken children only, and VBiggestChild,
// which uses it as a place in the full child list.
void VNewChild(Runner& r, const Tag&, int, std::string&) {
  if (r.repeat) ++r.l().childIndex;
}
// Looks at the stored title text, while the suggestion tags look at the kTagNoTitle flag. A record
// beyond the title table is treated as having a title. The page must not be null.
bool LacksTitle(Runner& r, const LinkPageRecord* p) { return p->index < r.db().size() && r.db().titles[p->index].empty(); }
void VMissingTitle(Runner& r, const Tag&, int, std::string& out) {
  if (const LinkPageRecord* p = CurPage(r)) out += LacksTitle(r, p) ? "1" : "0";
}
int64_t TMissingTitle(Runner& r, int) {
  const LinkPageRecord* p = CurPage(r);
  return p && LacksTitle(r, p) ? 1 : 0;
}
void VNewProblem(Runner& r, const Tag&, int, std::string&) {
  if (r.repeat) ++r.l().problemIndex;
}
// Position 0 gives the title problem if the page has it, otherwise the image problem; position 1
// is always the image problem. Repeat type 1016 makes one or two passes to match, so a page with
// both problems lists the title first.
void VSuggestionProblem(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* p = CurPage(r);
  if (!p) return;
  const char* image = "One or more image references on this page is missing the ALT, WIDTH, or HEIGHT tags";
  if (r.l().problemIndex == 0)
    out += (p->tagFlags & kTagNoTitle) ? "This HTML page is missing the TITLE tag" : image;
  else if (r.l().problemIndex == 1)
    out += image;
}

void VItemText(Runner& r, const Tag&, int arg, std::string& out) {
  const LinkPageRecord* it = CurItem(r);
  if (!it) return;
  std::string t = Display(r, it);
  out += t;
  // Only the first item is kept. Since the list is ranked, that is the newest page, and
  // SD_NEWEST_PAGE1 can repeat it elsewhere in the report. It is kept in the prefix mode in force
  // at this moment.
  if (arg == 1 && !r.l().haveNewestText) {  // the newest page
    r.l().newestText = t;
    r.l().haveNewestText = true;
  }
}
void VItemTitle(Runner& r, const Tag&, int, std::string& out) { VTitle(r, CurItem(r), out); }
void VItemKb(Runner& r, const Tag&, int arg, std::string& out) {
  const LinkPageRecord* it = CurItem(r);
  if (!it) return;
  // Argument 1 measures the content length of the page itself, any other the stored page size;
  // repeat type 1006 ranks by the latter.
  int64_t kb = KbAtLeast1(arg == 1 ? it->contentLength : it->pageSize);
  Number(out, kb);
}
// The argument is the line speed in KB per second by which the size is divided: 100 KB at 16 give
// "6.25" and at 3 give "33.33". The size is at least 1 KB, so the time is never computed from
// zero.
void VLoadSeconds(Runner& r, const Tag&, int arg, std::string& out) {
  const LinkPageRecord* it = CurItem(r);
  if (!it) return;
  char b[64];
  snprintf(b, sizeof b, "%.2f", static_cast<double>(KbAtLeast1(it->pageSize)) / arg);
  out += b;
}
void VItemTime(Runner& r, const Tag&, int arg, std::string& out) {
  const LinkPageRecord* it = CurItem(r);
  // A modification time of 0 means that no date is known, and the tag writes nothing.
  if (!it || !it->lastModified) return;
  out += Ctime(it->lastModified);
  ReportListState& l = r.l();
  // The first dated item of each list is remembered for VRemembered. The flags are separate from
  // the times, so later items of the list do not replace it.
  if (arg == 0 && !l.haveOldest1) l.oldest1 = it->lastModified, l.haveOldest1 = true;
  if (arg == 1 && !l.haveNewest1) l.newest1 = it->lastModified, l.haveNewest1 = true;
}
// Writes the next image child at or after childIndex and leaves the position on it. With child
// classes 1, 2, 2 the first call stops at place 1; SD_NEW_CHILD must then step to 2, or the same
// image is written again.
void VBiggestChild(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* it = CurItem(r);
  ReportListState& l = r.l();
  // Cleared before the search, so that VBiggestChildKb writes nothing when no image is left
  // instead of repeating the size of the previous one. The size tag must come after this one.
  l.biggestChild = -1;
  if (!it || it->index >= r.db().size()) return;
  const auto& kids = r.db().children[it->index];
  for (; l.childIndex < static_cast<int>(kids.size()); ++l.childIndex) {
    const LinkPageRecord* c = r.db().at(kids[l.childIndex].index);
    if (c && c->contentClass == 2) {
      l.biggestChild = c->index;
      out += Display(r, c);
      return;
    }
  }
}
void VBiggestChildKb(Runner& r, const Tag&, int, std::string& out) {
  if (!r.repeat) return;
  if (const LinkPageRecord* c = r.db().at(r.l().biggestChild)) Number(out, KbAtLeast1(c->contentLength));
}

// Differs from CurItem in that it works outside a repeat block and also stops at thumbCount. Null
// marks a cell past the last picture, as happens in the final row of the table.
const LinkPageRecord* Thumb(Runner& r) {
  const ReportListState& l = r.l();
  if (l.pageIndex < 0 || l.pageIndex >= l.thumbCount || l.pageIndex >= static_cast<int>(l.items.size()))
    return nullptr;
  return r.db().at(l.items[l.pageIndex]);
}
void VThumbImage(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* t = Thumb(r);
  // The last row usually has spare cells; each needs some picture so that the template's fixed
  // cells stay filled.
  out += t ? Display(r, t) : "blank.gif";  // the copied picture's own name
}
void VThumbSize(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* t = Thumb(r);
  if (r.repeat && t) Number(out, KbAtLeast1(t->pageSize));
}
// The query or fragment is cut before the last slash is sought, since it may hold slashes of its
// own: "/img/a.png?from=/x" gives "a.png". Names over 32 bytes are cut there and get "...".
void VThumbName(Runner& r, const Tag&, int, std::string& out) {
  const LinkPageRecord* t = Thumb(r);
  if (!t) return;
  std::string path = t->path;
  size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 32) name = name.substr(0, 32) + "...";
  out += LinkReport_EscapeHtml(name);
}

// ---- row colours ---------------------------------------------------------

void VSetColour(Runner&, const Tag& tag, int arg, std::string&) {
  // Six characters after the first "#" from the tag on, whatever they are;
  // none within the tag's own text leaves the colour as it was.
  const char* hash = static_cast<const char*>(memchr(tag.keyword, '#', tag.close - tag.keyword));
  // The "#" and six characters must fit before the closing "%%". "[#FF00AA]" leaves a distance of
  // 8 and is taken; "[#FFF]" leaves 5 and is ignored.
  if (!hash || tag.close - hash < 7) return;
  // Copies behind the "#" already in the buffer and leaves its last byte, the terminating zero,
  // untouched.
  memcpy(g_colours[arg] + 1, hash + 1, 6);
}
// A CHANGE flips the state before the colour is read: from 2 it goes to 1 and picks entry 0 or 2,
// the odd colour, then back to 2 and entry 1 or 3. Background and text alternate independently.
void VColour(Runner&, const Tag&, int arg, std::string& out) {
  // arg: 0 background change, 1 background keep, 2 text change, 3 text keep
  int& state = arg < 2 ? g_bgState : g_textState;
  if (arg % 2 == 0) state = state == 1 ? 2 : 1;
  out += g_colours[(arg < 2 ? 0 : 2) + (state - 1)];
}

int64_t TRepeatCount(Runner& r, int number);

// One table for every keyword: its text, number, value and "IF" test.
const Keyword kKeywords[] = {
    {"SD_WEB_SERVER_NAME", 1, VSite, 0, nullptr},
    {"SD_STARTING_URL", 2, VSite, 1, nullptr},
    {"SD_USERNAME", 3, VOwner, 0, nullptr},
    {"SD_COMPANY_NAME", 4, VOwner, 1, nullptr},
    {"SD_DATE_AND_TIME", 5, VDate, 0, nullptr},
    {"SD_SITE_SIZE", 6, VStat, stSiteKb, nullptr},
    {"SD_ANALYSIS_TIME", 7, VAnalysisTime, 0, nullptr},
    {"SD_TRANSFER_RATE", 8, VTransferRate, 0, nullptr},
    {"SD_OK_INTERNAL_PAGES", 9, VStat, stOkPagesIn, nullptr},
    {"SD_UNIQUE_OK_INTERNAL_LINKS", 10, VStat, stOkInLinks, nullptr},
    {"SD_TOTAL_OK_INTERNAL_LINKS", 11, VStat, stOkInRefs, nullptr},
    {"SD_UNIQUE_OK_EXTERNAL_LINKS", 13, VStat, stOkOutLinks, nullptr},
    {"SD_TOTAL_OK_EXTERNAL_LINKS", 14, VStat, stOkOutRefs, nullptr},
    {"SD_404_INTERNAL_PAGES", 15, VStat, stBrokenPagesIn, TStat},
    {"SD_UNIQUE_404_INTERNAL_LINKS", 16, VStat, stBrokenInLinks, nullptr},
    {"SD_TOTAL_404_INTERNAL_LINKS", 17, VStat, stBrokenInRefs, TStat},
    {"SD_404_EXTERNAL_PAGES", 18, VStat, stBrokenPagesOut, TStat},
    {"SD_UNIQUE_404_EXTERNAL_LINKS", 19, VStat, stBrokenOutLinks, nullptr},
    {"SD_TOTAL_404_EXTERNAL_LINKS", 20, VStat, stBrokenOutRefs, TStat},
    {"SD_OTHER_INTERNAL_PAGES", 21, VStat, stOtherPagesIn, TStat},
    {"SD_UNIQUE_OTHER_INTERNAL_LINKS", 22, VStat, stOtherInLinks, nullptr},
    {"SD_TOTAL_OTHER_INTERNAL_LINKS", 23, VStat, stOtherInRefs, TStat},
    {"SD_OTHER_EXTERNAL_PAGES", 24, VStat, stOtherPagesOut, TStat},
    {"SD_UNIQUE_OTHER_EXTERNAL_LINKS", 25, VStat, stOtherOutLinksMail, nullptr},
    {"SD_TOTAL_OTHER_EXTERNAL_LINKS", 26, VStat, stOtherOutRefsMail, TStat},
    {"SD_UNVERIFIED_INTERNAL_PAGES", 27, VStat, stUnverPagesIn, nullptr},
    {"SD_UNIQUE_UNVERIFIED_INTERNAL_LINKS", 28, VStat, stUnverInLinks, nullptr},
    {"SD_TOTAL_UNVERIFIED_INTERNAL_LINKS", 29, VStat, stUnverInRefs, nullptr},
    {"SD_UNVERIFIED_EXTERNAL_PAGES", 30, VStat, stUnverPagesOut, nullptr},
    {"SD_UNIQUE_UNVERIFIED_EXTERNAL_LINKS", 31, VStat, stUnverOutLinks, nullptr},
    {"SD_TOTAL_UNVERIFIED_EXTERNAL_LINKS", 32, VStat, stUnverOutRefs, nullptr},
    {"SD_REDIRECTED_INTERNAL_PAGES", 33, VStat, stRedirPagesIn, nullptr},
    {"SD_UNIQUE_REDIRECTED_INTERNAL_LINKS", 34, VStat, stRedirInLinks, nullptr},
    {"SD_TOTAL_REDIRECTED_INTERNAL_LINKS", 35, VStat, stRedirInRefs, nullptr},
    {"SD_REDIRECTED_EXTERNAL_PAGES", 36, VStat, stRedirPagesOut, nullptr},
    {"SD_UNIQUE_REDIRECTED_EXTERNAL_LINKS", 37, VStat, stRedirOutLinks, nullptr},
    {"SD_TOTAL_REDIRECTED_EXTERNAL_LINKS", 38, VStat, stRedirOutRefs, nullptr},
    {"SD_INVALID_EMAIL_PAGES", 39, VStat, stBadMailPagesOut, TStat},
    {"SD_INVALID_EMAIL_LINKS", 40, VStat, stBadMailRefs, TStat},
    {"SD_HTML_PAGES", 41, VStat, stHtmlPages, nullptr},
    {"SD_HTML_SIZE", 42, VClass, 1 * 4 + 1, nullptr},
    {"SD_IMAGES", 43, VClass, 2 * 4, nullptr},
    {"SD_IMAGES_SIZE", 44, VClass, 2 * 4 + 1, nullptr},
    {"SD_BINARIES", 45, VClass, 7 * 4, nullptr},
    {"SD_BINARY_SIZE", 46, VClass, 7 * 4 + 1, nullptr},
    {"SD_TEXT_FILES", 47, VClass, 3 * 4, nullptr},
    {"SD_TEXT_SIZE", 48, VClass, 3 * 4 + 1, nullptr},
    {"SD_JAVAS", 49, VClass, 11 * 4, nullptr},
    {"SD_JAVA_SIZE", 50, VClass, 11 * 4 + 1, nullptr},
    {"SD_DOCUMENTS", 51, VClass, 8 * 4, nullptr},
    {"SD_DOCUMENT_SIZE", 52, VClass, 8 * 4 + 1, nullptr},
    {"SD_DATABASES", 53, VClass, 12 * 4, nullptr},
    {"SD_DATABASE_SIZE", 54, VClass, 12 * 4 + 1, nullptr},
    {"SD_COMPRESSED", 55, VClass, 5 * 4, nullptr},
    {"SD_COMPRESSED_SIZE", 56, VClass, 5 * 4 + 1, nullptr},
    {"SD_ARCHIVED", 57, VClass, 6 * 4, nullptr},
    {"SD_ARCHIVED_SIZE", 58, VClass, 6 * 4 + 1, nullptr},
    {"SD_AUDIO", 59, VClass, 10 * 4, nullptr},
    {"SD_AUDIO_SIZE", 60, VClass, 10 * 4 + 1, nullptr},
    {"SD_VIDEO", 61, VClass, 9 * 4, nullptr},
    {"SD_VIDEO_SIZE", 62, VClass, 9 * 4 + 1, nullptr},
    {"SD_FILES", 63, nullptr, 0, nullptr},
    {"SD_EMAIL", 64, VScheme, LINK_SCHEME_MAILTO * 2, nullptr},
    {"SD_FTP", 65, VScheme, LINK_SCHEME_FTP * 2, nullptr},
    {"SD_TELNET", 66, VScheme, LINK_SCHEME_TELNET * 2, nullptr},
    {"SD_GOPHER", 67, VScheme, LINK_SCHEME_GOPHER * 2, nullptr},
    {"SD_NEWS", 68, VScheme, LINK_SCHEME_NEWS * 2, nullptr},
    {"SD_SITE_FILES", 69, VStat, stSiteFiles, nullptr},
    {"SD_NEW_LINK", 70, VNewLink, 0, nullptr},
    {"SD_NEW_PAGE", 71, VNewPage, 0, nullptr},
    {"SD_NEW_PARENT", 72, VNewParent, 0, nullptr},
    {"SD_NEW_CHILD", 73, VNewChild, 0, nullptr},
    {"SD_BEGIN_REPEAT", 74, nullptr, 0, nullptr},
    {"SD_END_REPEAT", 75, nullptr, 0, nullptr},
    {"SD_INTERNAL_BROKEN_PAGE", 76, VPageText, 0, nullptr},
    {"SD_INTERNAL_BROKEN_LINK", 77, VLinkText, 0, nullptr},
    {"SD_INTERNAL_BROKEN_LINK_PARENTS", 78, VLinkParents, 0, nullptr},
    {"SD_INTERNAL_BROKEN_LINK_PARENT", 79, VLinkParent, 0, nullptr},
    {"SD_INTERNAL_BROKEN_LINK_INSTANCES", 80, VLinkInstances, 0, nullptr},
    {"SD_INTERNAL_BROKEN_LINK_REFERENCES", 81, VLinkParents, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_PAGE", 82, VPageText, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_LINK", 83, VLinkText, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_LINK_PARENTS", 84, VLinkParents, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_LINK_PARENT", 85, VLinkParent, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_LINK_INSTANCES", 86, VLinkInstances, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_LINK_REFERENCES", 87, VLinkParents, 0, nullptr},
    {"SD_INTERNAL_BROKEN_PAGE_CHILDREN", 88, VPageBrokenChildren, 0, nullptr},
    {"SD_INTERNAL_BROKEN_PAGE_CHILD", 89, VBrokenChild, 0, nullptr},
    {"SD_INTERNAL_BROKEN_PAGE_TITLE", 90, VPageTitle, 0, nullptr},
    {"SD_ACTUAL_DOWNLOAD_SECONDS", 91, VDownloadSeconds, 0, nullptr},
    {"SD_BIGGEST_PAGE", 92, VItemText, 0, nullptr},
    {"SD_BIGGEST_PAGE_TITLE", 93, VItemTitle, 0, nullptr},
    {"SD_BIGGEST_PAGE_CHILD", 94, VBiggestChild, 0, nullptr},
    {"SD_BIGGEST_PAGE_BYTES", 95, VItemKb, 0, nullptr},
    {"SD_HTTP_PREFIX_ON", 96, VPrefixMode, 1, nullptr},
    {"SD_HTTP_PREFIX_OFF", 97, VPrefixMode, 0, nullptr},
    {"SD_BIGGEST_CHILD_BYTES", 98, VBiggestChildKb, 0, nullptr},
    {"SD_BIGGEST_HTML_SIZE", 99, VItemKb, 1, nullptr},
    {"SD_OLDEST_PAGE_TITLE", 100, VItemTitle, 0, nullptr},
    {"SD_OLDEST_PAGE", 101, VItemText, 0, nullptr},
    {"SD_OLDEST_PAGE_DATE_TIME", 102, VItemTime, 0, nullptr},
    {"SD_NEWEST_PAGE_TITLE", 103, VItemTitle, 0, nullptr},
    {"SD_NEWEST_PAGE", 104, VItemText, 1, nullptr},
    {"SD_NEWEST_PAGE_DATE_TIME", 105, VItemTime, 1, nullptr},
    {"SD_GRAPHICS_IMAGE", 106, VItemText, 0, nullptr},
    {"SD_GRAPHICS_IMAGE_SIZE", 107, VItemKb, 0, nullptr},
    {"IF", kKwIf, nullptr, 0, nullptr},
    {"THEN", kKwThen, nullptr, 0, nullptr},
    {"ELSE", kKwElse, nullptr, 0, nullptr},
    {"ENDIF", kKwEndIf, nullptr, 0, nullptr},
    {"SD_INTERNAL_OTHER_ERROR", 112, VOtherError, 0, nullptr},
    {"SD_INTERNAL_OTHER_LINK", 113, VLinkText, 0, nullptr},
    {"SD_INTERNAL_OTHER_REFERENCES", 114, VLinkParents, 0, nullptr},
    {"SD_INTERNAL_OTHER_PARENTS", 115, VLinkParents, 0, nullptr},
    {"SD_INTERNAL_OTHER_PARENT", 116, VLinkParent, 0, nullptr},
    {"SD_EXTERNAL_OTHER_ERROR", 117, VOtherError, 0, nullptr},
    {"SD_EXTERNAL_OTHER_LINK", 118, VLinkText, 0, nullptr},
    {"SD_EXTERNAL_OTHER_REFERENCES", 119, VLinkParents, 0, nullptr},
    {"SD_EXTERNAL_OTHER_PARENTS", 120, VLinkParents, 0, nullptr},
    {"SD_EXTERNAL_OTHER_PARENT", 121, VLinkParent, 0, nullptr},
    {"SD_T1", 122, VLoadSeconds, 197, nullptr},
    {"SD_ISDN", 123, VLoadSeconds, 16, nullptr},
    {"SD_288", 124, VLoadSeconds, 3, nullptr},
    {"SD_REPORT_TITLE", 125, VText, 0, nullptr},
    {"ODDBGCOLOR", 126, VSetColour, 0, nullptr},
    {"EVENBGCOLOR", 127, VSetColour, 1, nullptr},
    {"ODDTEXTCOLOR", 128, VSetColour, 2, nullptr},
    {"EVENTEXTCOLOR", 129, VSetColour, 3, nullptr},
    {"BGCOLORCHANGE", 130, VColour, 0, nullptr},
    {"BGCOLORKEEP", 131, VColour, 1, nullptr},
    {"TEXTCOLORCHANGE", 132, VColour, 2, nullptr},
    {"TEXTCOLORKEEP", 133, VColour, 3, nullptr},
    {"SD_THUMBNAIL_IMAGE", 134, VThumbImage, 0, nullptr},
    {"SD_THUMBNAIL_SIZE", 135, VThumbSize, 0, nullptr},
    {"SD_THUMBNAIL_FILENAME", 136, VThumbName, 0, nullptr},
    {"SD_NEW_THUMBNAIL", 137, VNewPage, 0, nullptr},
    {"SD_REPORT_FILENAME", 138, VText, 3, nullptr},
    {"SD_NUM_SHOCKWAVES", 139, VClass, 14 * 4, nullptr},
    {"SD_SHOCKWAVE_SIZE", 140, VClass, 14 * 4 + 1, nullptr},
    {"SD_NUM_MAPS", 141, VClass, 13 * 4, nullptr},
    {"SD_TITLE_LOG_DESCRIPTION", 142, VText, 1, nullptr},
    {"SD_TOC_WIDTH", 143, VText, 2, nullptr},
    {"SD_TOTAL_BROKEN_LINKS", 144, VStat, stBrokenRefs, TStat},
    {"SD_UNIQUE_BROKEN_LINKS", 145, VStat, stBrokenLinks, nullptr},
    {"SD_TOTAL_OTHER_ERRORS", 146, VStat, stOtherRefsAll, TStat},
    {"SD_UNIQUE_OTHER_ERRORS", 147, VStat, stOtherLinks, nullptr},
    {"SD_TOTAL_SYNTAX_ERRORS", 148, VStat, stSyntaxLinks, TSyntaxRefs},
    {"SD_UNIQUE_INVALID_EMAIL_LINKS", 149, VStat, stBadMailLinks, nullptr},
    {"SD_EXTERNAL_BROKEN_PAGE_CHILDREN", 150, VPageBrokenChildren, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_PAGE_CHILD", 151, VBrokenChild, 0, nullptr},
    {"SD_EXTERNAL_BROKEN_PAGE_TITLE", 152, VPageTitle, 0, nullptr},
    {"SD_SYNTAX_ERROR", 153, VSyntaxError, 0, nullptr},
    {"SD_SYNTAX_LINK", 154, VLinkText, 0, nullptr},
    {"SD_SYNTAX_PARENT", 155, VLinkParent, 0, nullptr},
    {"SD_SYNTAX_REFERENCES", 156, VLinkParents, 0, nullptr},
    {"SD_HTTP_AS_PERCENT", 159, VScheme, LINK_SCHEME_HTTP * 2 + 1, nullptr},
    {"SD_FTP_AS_PERCENT", 160, VScheme, LINK_SCHEME_FTP * 2 + 1, nullptr},
    {"SD_EMAIL_AS_PERCENT", 161, VScheme, LINK_SCHEME_MAILTO * 2 + 1, nullptr},
    {"SD_TELNET_AS_PERCENT", 162, VScheme, LINK_SCHEME_TELNET * 2 + 1, nullptr},
    {"SD_GOPHER_AS_PERCENT", 163, VScheme, LINK_SCHEME_GOPHER * 2 + 1, nullptr},
    {"SD_NEWS_AS_PERCENT", 164, VScheme, LINK_SCHEME_NEWS * 2 + 1, nullptr},
    {"SD_NUM_MAPS_AS_PERCENT", 165, VClass, 13 * 4 + 3, nullptr},
    {"SD_TOTAL_LINKS", 166, VStat, stAllRefs, nullptr},
    {"SD_HTML_PAGES_AS_PERCENT", 167, VPercentHtml, 0, nullptr},
    {"SD_IMAGES_AS_PERCENT", 168, VClass, 2 * 4 + 2, nullptr},
    {"SD_BINARIES_AS_PERCENT", 169, VClass, 7 * 4 + 2, nullptr},
    {"SD_TEXT_FILES_AS_PERCENT", 170, VClass, 3 * 4 + 2, nullptr},
    {"SD_JAVAS_AS_PERCENT", 171, VClass, 11 * 4 + 2, nullptr},
    {"SD_DOCUMENTS_AS_PERCENT", 172, VClass, 8 * 4 + 2, nullptr},
    {"SD_DATABASES_AS_PERCENT", 173, VClass, 12 * 4 + 2, nullptr},
    {"SD_COMPRESSED_AS_PERCENT", 174, VClass, 5 * 4 + 2, nullptr},
    {"SD_ARCHIVED_AS_PERCENT", 175, VClass, 6 * 4 + 2, nullptr},
    {"SD_AUDIO_AS_PERCENT", 176, VClass, 10 * 4 + 2, nullptr},
    {"SD_NUM_SHOCKWAVES_AS_PERCENT", 177, VClass, 14 * 4 + 2, nullptr},
    {"SD_VIDEO_AS_PERCENT", 178, VClass, 9 * 4 + 2, nullptr},
    {"SD_HTTP", 181, VScheme, LINK_SCHEME_HTTP * 2, nullptr},
    {"SD_UNIQUE_LINKS", 182, nullptr, 0, nullptr},
    {"SD_NEW_PROBLEM", 183, VNewProblem, 0, nullptr},
    {"SD_404_PAGES", 184, VStat, stBrokenPages, TStat},
    {"SD_404_PAGES_AS_PERCENT", 185, VPercent404, 0, nullptr},
    {"SD_TIMEOUT", 186, nullptr, stConnFailRefs, TStat},
    {"SD_DATE", 188, VDate, 1, nullptr},
    {"SD_TIME", 189, VDate, 2, nullptr},
    {"SD_OLDEST_PAGE1_DATE_TIME", 190, VRemembered, 0, nullptr},
    {"SD_NEWEST_PAGE1_DATE_TIME", 191, VRemembered, 1, nullptr},
    {"SD_NEWEST_PAGE1", 192, VRemembered, 2, nullptr},
    {"SD_FILE", 193, VScheme, LINK_SCHEME_FILE * 2, nullptr},
    {"SD_FILE_AS_PERCENT", 194, VScheme, LINK_SCHEME_FILE * 2 + 1, nullptr},
    {"SD_REPORT_FILE_NAME", 195, VText, 3, nullptr},
    {"SD_SUGGESTION_PAGE", 196, VPageText, 0, nullptr},
    {"SD_SUGGESTION_TITLE", 197, VPageTitle, 0, nullptr},
    {"SD_SUGGESTION_PROBLEM", 199, VSuggestionProblem, 0, nullptr},
    {"SD_TOTAL_SUGGESTION_PAGES", 200, VStat, stSuggestionPages, TStat},
    {"SD_NOCONNECT", 201, VNoConnect, 0, TNoConnect},
    {"SD_NOCONNECT_REASON", 202, VNoConnectReason, 0, nullptr},
    {"SD_MISSING_TITLE", 203, VMissingTitle, 0, TMissingTitle},
    {"SD_HTTPS", 204, VScheme, LINK_SCHEME_HTTPS * 2, nullptr},
    {"SD_HTTPS_AS_PERCENT", 205, VScheme, LINK_SCHEME_HTTPS * 2 + 1, nullptr},
    {"SD_REPORT_PREFIX", 206, VText, 4, nullptr},
    {"SD_INTERNAL_HTML_PAGES", 207, VStat, stInsideHtml, nullptr},
    {"SD_UNIQUE_OK_EMAIL_LINKS", 208, VStat, stOkMailLinks, nullptr},
    {"SD_TOTAL_OK_EMAIL_LINKS", 209, VStat, stOkMailRefs, nullptr},
    {"SD_TOTAL_OK_EMAIL_PAGES", 210, VStat, stOkMailPagesOut, nullptr},
    {"SD_FULL_WEBSITE_URL", 211, VSite, 2, nullptr},
    {"SD_EXISTING_INTERNAL_HTML_PAGES", 212, VStat, stExistingHtml, nullptr},
    {"SD_BROKEN_CHILD", 213, VBrokenChild, 0, nullptr},
    {"SD_IS_BROKEN_LINK", 214, VIsBroken, 0, TIsBroken},
    {"SD_OK_EXTERNAL_PAGES", 215, VStat, stOkPagesOut, nullptr},
    {"SD_INTERRUPT", 216, nullptr, 0, TInterrupt},
    {"SD_ROOT_REDIRECT_ERROR", 217, nullptr, 0, TRootRedirect},
    {"SD_REDIRECTED_URL", 218, VRedirectedUrl, 0, nullptr},
};

// Takes the number that LinkReport_FindKeyword returned back to its table entry. The first match
// wins, so a number must not be used twice in the table. Repeat type numbers are not found here.
const Keyword* KeywordByNumber(int number) {
  for (const Keyword& k : kKeywords)
    if (k.number == number) return &k;
  return nullptr;
}

// The length must match as well as the letters, in any case, so a shortened name is refused:
// "RT_BIGGEST_PAGE" does not match "RT_BIGGEST_PAGES".
int FindRepeatName(const char* text, size_t length) {
  for (const RepeatType& t : kRepeatTypes)
    if (strlen(t.name) == length && _strnicmp(t.name, text, length) == 0) return t.number;
  return -1;
}

// The repeat type named in [from, end): with skip set, after the first "[".
int ReadRepeatType(const char* from, const char* end, bool skip) {
  const char* p = from;
  if (skip) {
    while (p < end && *p != '[') ++p;
    if (p >= end) return -1;
    ++p;
  }
  while (p < end && IsTemplateDelimiter(*p)) ++p;
  const char* name = p;
  while (p < end && *p != ']' && *p != '%' && !IsTemplateDelimiter(*p)) ++p;
  // The name has to be ended by a bracket, a percent sign or a delimiter before the limit. For a
  // BEGIN tag the limit is the closing "%%", so "[RT_PARENT]" is read and "[RT_PARENT" without its
  // bracket is not.
  if (p >= end) return -1;
  // The longest name has 24 characters; anything longer is no name.
  if (p - name > 255) return -1;
  return FindRepeatName(name, p - name);
}

// ---- lists ---------------------------------------------------------------

std::vector<int64_t> Collect(const ReportDb& db, uint32_t classes, int side /* -1 either */, bool untitled = false) {
  // Holds record indexes in database order; the lists built from it are not sorted any further.
  std::vector<int64_t> out;
  for (const LinkPageRecord& r : db.recs) {
    // With untitled set, a page without a title joins the list even if it is in none of the
    // requested classes. The suggestion list needs both kinds of page.
    bool in_class = (r.reportClasses & classes) || (untitled && (r.tagFlags & kTagNoTitle));
    if (!in_class) continue;
    int s = (r.pageFlags & LINK_PAGE_OUTSIDE) ? 1 : 0;
    if (side >= 0 && s != side) continue;
    out.push_back(r.index);
  }
  return out;
}

// Makes the list current and selects its first link, or -1 if it is empty. Every position is
// reset, so a block that is run again inside an outer block starts from the top.
void SetLinkList(Runner& r, int kind, int side, std::vector<int64_t> list) {
  ReportListState& l = r.l();
  l.linkKind = kind;
  l.linkSide = side;
  l.linkIndex = 0;
  l.parentIndex = 0;
  l.linkList = std::move(list);
  l.link = l.linkList.empty() ? -1 : l.linkList[0];
}

// Rank n entries: each takes the best eligible record not already placed.
enum Ranking { kBiggest, kNewest, kOldest, kImages };
// A selection by repeated scans: n passes over all records, each filling one place. It relies on a
// record's index being its position in db.recs, since best and placed use it as a subscript.
void Rank(Runner& r, Ranking how, int n) {
  const ReportDb& db = r.db();
  ReportListState& l = r.l();
  // Every place starts at -1, which remains wherever there are fewer eligible records than places.
  l.items.assign(n > 0 ? n : 0, -1);
  std::vector<char> placed(db.size(), 0);
  // Pages must belong to the site; images may come from either side. The time rankings also leave
  // out pages with no date, whose 0 would otherwise rank as the oldest.
  auto eligible = [&](const LinkPageRecord& x) {
    bool inside = !(x.pageFlags & LINK_PAGE_OUTSIDE);
    switch (how) {
      case kBiggest: return (x.reportClasses & kRcCleanPage) && inside;
      case kNewest:
      case kOldest: return (x.reportClasses & kRcHtmlPage) && inside && x.lastModified != 0;
      case kImages: return (x.reportClasses & kRcImage) != 0;
    }
    return false;
  };
  // On a tie the sizes use >=, so the record later in the database is placed first, while the
  // times use a strict test and keep the earlier one. Changing either changes the order of equal
  // items in the report.
  auto beats = [&](const LinkPageRecord& x, const LinkPageRecord& cand) {
    switch (how) {
      case kBiggest: return x.pageSize >= cand.pageSize;
      case kNewest: return LinkReport_CompareTimes(x.lastModified, cand.lastModified) > 0;
      case kOldest: return LinkReport_CompareTimes(x.lastModified, cand.lastModified) < 0;
      case kImages: return x.contentLength >= cand.contentLength;
    }
    return false;
  };
  for (int e = 0; e < n; ++e) {
    int64_t best = -1;
    for (const LinkPageRecord& x : db.recs) {
      if (placed[x.index] || !eligible(x)) continue;
      if (best < 0 || beats(x, db.recs[best])) best = x.index;
    }
    // If nobody is eligible for this place, nobody will be for the next ones.
    if (best < 0) break;
    placed[best] = 1;
    l.items[e] = best;
  }
}

int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

// Counts the same children that VBiggestChild stops at, so a block of type 1007 gets exactly one
// pass for each image it can write.
int64_t ImageChildren(Runner& r, const LinkPageRecord* rec) {
  if (!rec || rec->index >= r.db().size()) return 0;
  int64_t n = 0;
  for (const LinkReference& c : r.db().children[rec->index]) {
    const LinkPageRecord* k = r.db().at(c.index);
    if (k && k->contentClass == 2) ++n;
  }
  return n;
}

// The count behind an "IF" on a repeat type. Just two types have one; the -1 for the rest makes
// RunIf report the item and stop. Type 1007 depends on the page that the enclosing ranked block
// has reached.
int64_t TRepeatCount(Runner& r, int number) {
  if (number == 1007) {
    const ReportListState& l = r.l();
    const LinkPageRecord* it = l.pageIndex >= 0 && l.pageIndex < static_cast<int>(l.items.size())
                                   ? r.db().at(l.items[l.pageIndex]) : nullptr;
    return ImageChildren(r, it);
  }
  if (number == 1010) return Min(r.s().images.links, r.limit(kLimImages));
  return -1;  // no test value
}

// Sets up the list of a repeat block; the number of passes.
int64_t SetUpRepeat(Runner& r, int type) {
  ReportListState& l = r.l();
  LinkReportStats& s = r.s();
  const ReportDb& db = r.db();
  switch (type) {
    case 1000:
    case 1001: {
      // 1000 gives side 0, the site itself, and 1001 gives side 1. Types 1011 and 1012 work the
      // same way.
      int side = type - 1000;
      SetLinkList(r, 1, side, Collect(db, kRcBroken, side));
      // The list holds every match, while the number of passes comes from the statistics and the
      // limit. With 3000 broken links and a limit of 2000, the last 1000 entries are not reached.
      return Min(s.broken[side].links, r.limit(kLimBrokenLinks));
    }
    // Works on the link chosen by an enclosing link block, and gives no passes when there is none.
    case 1002: {
      l.parentIndex = 0;
      const LinkPageRecord* c = db.at(l.link);
      return c ? c->parentsCount : 0;
    }
    case 1003:
      l.pageKind = 1;
      l.pageIndex = 0;
      l.childIndex = 0;
      l.pageList = Collect(db, kRcPageBroken, -1);
      l.page = l.pageList.empty() ? -1 : l.pageList[0];
      // One pass per page of the list: a page with broken links on both
      // sides counts in both page counters but is one page.
      return Min(static_cast<int64_t>(l.pageList.size()), r.limit(kLimBrokenPages));
    case 1004:
    case 1005:
    case 1018: {
      // The page comes from the enclosing page block; only the child position is reset here. The
      // three types differ in the side they count: inside, outside or both.
      l.childIndex = 0;
      const LinkPageRecord* p = db.at(l.page);
      if (!p) return 0;
      return type == 1004 ? p->totalsA[0] : type == 1005 ? p->totalsB[0] : int64_t{p->totalsA[0]} + p->totalsB[0];
    }
    case 1006:
    case 1008:
    case 1009:
    case 1010: {
      int64_t n = type == 1006   ? Min(s.cleanPages, r.limit(kLimLargest))
                  : type == 1008 ? Min(s.datedHtml, r.limit(kLimNewest))
                  : type == 1009 ? Min(s.datedHtml, r.limit(kLimOldest))
                                 : Min(s.images.links, r.limit(kLimImages));
      // Ranking happens now, before the first pass, and in full. The item tags then only look up
      // the place that pageIndex points to.
      Rank(r, type == 1006 ? kBiggest : type == 1008 ? kNewest : type == 1009 ? kOldest : kImages,
           static_cast<int>(n));
      // A pageKind of 0 tells VNewPage to leave the current page alone, and page -1 keeps the page
      // tags from showing a page of an earlier list.
      l.pageKind = 0;
      l.page = -1;
      l.pageIndex = 0;
      l.childIndex = 0;
      return n;
    }
    // Leaves pageIndex as it is, since the images listed are those of the page the outer block is
    // on.
    case 1007:
      l.childIndex = 0;
      return TRepeatCount(r, 1007);
    case 1011:
    case 1012: {
      int side = type - 1011;
      SetLinkList(r, 2, side, Collect(db, kRcOther | kRcInvalidEmail, side));
      int64_t n = side ? s.other[1].links + s.invalidEmail.links : s.other[0].links;
      return Min(n, r.limit(kLimOther));
    }
    case 1013: {
      // The ranking covers all pictures at once, because each pass writes several of them.
      int64_t m = Min(s.images.links, r.limit(kLimThumbs));
      Rank(r, kImages, static_cast<int>(m));
      l.thumbCount = static_cast<int>(m);
      l.pageKind = 0;
      l.page = -1;
      l.pageIndex = 0;
      // One pass writes a row of five, rounded up: 12 pictures give (12 + 4) / 5 = 3 rows, and the
      // 3 spare cells of the last row fall to the blank picture.
      return (m + 4) / 5;
    }
    case 1014:
      l.pageKind = 2;
      l.pageIndex = 0;
      l.childIndex = 0;
      l.problemIndex = 0;
      // Takes pages with image problems and pages without a title, so each has at least one
      // problem for the nested type 1016.
      l.pageList = Collect(db, kRcPageImageTag, -1, true);
      l.page = l.pageList.empty() ? -1 : l.pageList[0];
      return Min(s.suggestionPages, r.limit(kLimSuggestions));
    case 1016: {
      l.problemIndex = 0;
      const LinkPageRecord* p = db.at(l.page);
      if (!p) return 0;
      // One pass for each kind of problem the page has, 0 to 2, matching the positions that
      // VSuggestionProblem understands.
      return ((p->tagFlags & kTagNoTitle) ? 1 : 0) + ((p->reportClasses & kRcPageImageTag) ? 1 : 0);
    }
    case 1017:
      SetLinkList(r, 3, -1, Collect(db, kRcSyntax, -1));
      return Min(s.syntax.links, r.limit(kLimSyntax));
  }
  // With no passes RunRepeat still writes the block once, outside repeat mode.
  return 0;
}

// ---- the processor -------------------------------------------------------

enum class Stop { None, End, Error };

// Declared here because RunRepeat calls Run for the body of a block and Run calls RunRepeat for a
// nested one.
const char* Run(Runner& r, const char* pos, const char* end, int repeat, Stop* stop);

bool Cancelled(Runner& r) {
  // Messages are handled before the flag is read, so a cancel that arrives in this call takes
  // effect at once.
  VXUI_MyPeekMessage();
  return r.ctx.cancel && *r.ctx.cancel;
}

void Status(Runner& r, const char* text) {
  if (!r.ctx.status) return;
  SetWindowTextA(r.ctx.status, text);
  // Repaints right away; the text would otherwise wait for the next paint message while the
  // processor is busy.
  UpdateWindow(r.ctx.status);
}

// An "IF" block from its tag; the position after its "ENDIF" tag, or null.
const char* RunIf(Runner& r, const Tag& tag, const char* end) {
  // The parts are sought as words from the IF tag up to the end of the text, so the item and the
  // branches must not contain these words themselves.
  const char* then_at = VXUI_FindString(tag.keyword, end, "THEN");
  const char* else_at = VXUI_FindString(tag.keyword, end, "ELSE");
  const char* endif_at = VXUI_FindString(tag.keyword, end, "ENDIF");
  if (!then_at || !else_at || !endif_at) {
    Error(r, "Incomplete IF THEN ELSE ENDIF conditional statement inside the template file.");
    return nullptr;
  }
  if (else_at < then_at || endif_at < else_at) {
    Error(r, "Incorrect operator order for the IF THEN ELSE ENDIF conditional statement inside the template file.");
    return nullptr;
  }
  char* item_after = nullptr;
  // The item must be a complete tag between the IF and the THEN. item_after points behind its
  // closing "%%", which is why two characters are taken off at each end: "%%SD_TIMEOUT%%" gives a
  // length of 10.
  const char* item = VXUI_FindEnclosedString(tag.after, then_at, "%%", "%%", &item_after);
  if (!item) {
    Error(r, "Missing item-to-test in an IF THEN ELSE ENDIF conditional statement inside the template file.");
    return nullptr;
  }
  const char* name = item + 2;
  int length = static_cast<int>(item_after - 2 - name);
  int number = LinkReport_FindKeyword(name, length, true);
  // Stays -1 for an unknown name and for a keyword without a test function; both are refused below
  // in the same way.
  int64_t value = -1;
  if (number >= 1000) {
    value = TRepeatCount(r, number);
  } else if (const Keyword* k = number > 0 ? KeywordByNumber(number) : nullptr) {
    if (k->test) value = k->test(r, k->arg);
  }
  // The message is built only for an attended run, but the null result stops the template in
  // either case.
  if (value < 0) {
    if (r.attended()) {
      std::string m = "Unrecognized item-to-test:\r\n" + std::string(name, length) +
                      "\r\nfound in an IF THEN ELSE ENDIF conditional statement inside the template file.";
      Error(r, m.c_str());
    }
    return nullptr;
  }
  // The chosen text lies between two of the words found above: THEN to ELSE for a value other than
  // 0, ELSE to ENDIF for 0.
  const char* from = value ? then_at : else_at;
  const char* to = value ? else_at : endif_at;
  const char* open = VXUI_FindString(from, end, "%%");
  if (open) {
    // For "%%THEN%%yes%%ELSE%%" the search from THEN finds the marks that close it, and the text
    // starts behind them. It ends two characters before the word ELSE, at its opening marks,
    // leaving "yes". An empty branch appends nothing.
    open += 2;
    const char* stop = to - 2;
    if (stop > open) r.out.append(open, stop - open);
  }
  const char* close = VXUI_FindString(endif_at, end, "%%");
  // Continues behind the marks that close the ENDIF, or at the end of the text if there are none.
  return close ? close + 2 : end;
}

// A repeat block from its BEGIN tag; the position after it, or null.
const char* RunRepeat(Runner& r, const Tag& tag, const char* end, Stop* stop) {
  int type = ReadRepeatType(tag.keyword, tag.close, true);
  if (type < 0) {
    if (r.attended()) {
      // The message quotes the tag up to its closing bracket, or up to the closing "%%" if there
      // is no bracket.
      const char* bracket = static_cast<const char*>(memchr(tag.keyword, ']', end - tag.keyword));
      const char* to = bracket ? bracket + 1 : tag.close;
      std::string m = "Missing or unrecognized repeat data type:\r\n" + std::string(tag.keyword, to - tag.keyword) +
                      "\r\nfound in the report template file.";
      Error(r, m.c_str());
    }
    *stop = Stop::Error;
    return nullptr;
  }
  // Done once, before the first pass. The loop below does not move the list itself: the SD_NEW_...
  // tags in the body do, and without them each pass would write the same item.
  int64_t n = SetUpRepeat(r, type);
  // An empty list still writes the body once with repeat at 0. Its fixed HTML appears, the item
  // tags that need a repeat block write nothing, and the return value is the position after the
  // block.
  if (n <= 0) return Run(r, tag.after, end, 0, stop);
  const char* next = nullptr;
  for (int64_t i = 0; i < n; ++i) {
    Stop s = Stop::None;
    // Each pass starts again from the same place. A nested block is set up anew each time, for the
    // item the outer list has reached.
    next = Run(r, tag.after, end, static_cast<int>(n), &s);
    if (!next && s == Stop::Error) {
      *stop = Stop::Error;
      return nullptr;
    }
    // Null without an error means that the text ended before an SD_END_REPEAT. The passes go on,
    // each writing the rest of the text, and the caller learns that there is nothing left.
    if (!next) *stop = Stop::End;
  }
  if (next) *stop = Stop::None;
  return next;
}

// Copies plain text, replaces tags and returns in one of three ways: a position with None after an
// SD_END_REPEAT, null with End when the text is used up, or null with Error. Output written before
// an error stays in out.
const char* Run(Runner& r, const char* pos, const char* end, int repeat, Stop* stop) {
  int saved = r.repeat;
  r.repeat = repeat;
  // Puts the outer block's count back on every way out, so the item tags that follow a nested
  // block work as they did before it.
  struct Restore {
    Runner& r;
    int v;
    ~Restore() { r.repeat = v; }
  } restore{r, saved};
  std::string value;
  for (;;) {
    // Checked once for every tag, so even a long list stops soon after a cancel. It is handled
    // like an error, which ends all nested levels.
    if (Cancelled(r)) {
      *stop = Stop::Error;
      return nullptr;
    }
    char* after = nullptr;
    const char* open = VXUI_FindEnclosedString(pos, end, "%%", "%%", &after);
    // No further complete tag: the rest is plain text and is copied whole.
    if (!open) {
      r.out.append(pos, end - pos);
      *stop = Stop::End;
      return nullptr;
    }
    ReportListState& l = r.l();
    // The count runs on over all passes and blocks. Showing only each tenth tag keeps the
    // repainting cheap.
    if (++l.tagCount % 10 == 0) {
      char b[64];
      snprintf(b, sizeof b, "Processing variable #%d...", l.tagCount);
      Status(r, b);
    }
    r.out.append(pos, open - pos);
    Tag tag{open, open + 2, after - 2, after};
    // An argument in brackets is not part of the keyword: "SD_BEGIN_REPEAT[RT_PARENT]" is looked
    // up as "SD_BEGIN_REPEAT". The functions that need the argument read it from the tag.
    const char* bracket = static_cast<const char*>(memchr(tag.keyword, '[', tag.close - tag.keyword));
    const char* kw_end = bracket ? bracket : tag.close;
    int number = LinkReport_FindKeyword(tag.keyword, static_cast<int>(kw_end - tag.keyword), false);
    // An unknown tag is copied with its percent signs, so other text of that shape in the template
    // survives.
    if (number < 0) {
      r.out.append(open, after - open);
      pos = after;
      continue;
    }
    // Ends the innermost Run only; RunRepeat then starts the next pass or lets the outer level go
    // on from here.
    if (number == kKwEndRepeat) {
      *stop = Stop::None;
      return after;
    }
    if (number == kKwBeginRepeat) {
      Stop s = Stop::None;
      const char* next = RunRepeat(r, tag, end, &s);
      // Passes the reason on to the outer level; null without a reason counts as an error.
      if (!next) {
        *stop = s == Stop::None ? Stop::Error : s;
        return nullptr;
      }
      pos = next;
      continue;
    }
    if (number == kKwIf) {
      const char* next = RunIf(r, tag, end);
      if (!next) {
        *stop = Stop::Error;
        return nullptr;
      }
      pos = next;
      continue;
    }
    const Keyword* k = KeywordByNumber(number);
    // A known keyword without a value function is dropped from the output and writes nothing. That
    // covers the entries meant only for tests and a THEN, ELSE or ENDIF that stands alone.
    if (k && k->value) {
      value.clear();
      k->value(r, tag, k->arg, value);
      r.out += value;
    }
    pos = after;
  }
}

}  // namespace

// The percent sign is not in the set, so the code that reads a name tests for it separately.
bool IsTemplateDelimiter(char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case ',': case ':': case ';': case '=': case '[': case ']':
      return true;
  }
  return false;
}

// Compares the whole length without regard to case and returns the keyword's number or -1. Only
// RunIf asks for repeat types as well; Run does not, as they are no tags of their own.
int LinkReport_FindKeyword(const char* text, int length, bool repeat_types) {
  if (!text || length <= 0) return -1;
  for (const Keyword& k : kKeywords)
    if (strlen(k.name) == static_cast<size_t>(length) && _strnicmp(k.name, text, length) == 0) return k.number;
  if (!repeat_types) return -1;
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsTemplateDelimiter(*p)) ++p;
  const char* name = p;
  while (p < end && *p != ']' && *p != '%' && !IsTemplateDelimiter(*p)) ++p;
  // The delimiters around the name were skipped above, so "[RT_GRAPHICS_IMAGES]" gives 1010.
  return FindRepeatName(name, p - name);
}

// Multiplies before dividing, as part / whole alone would be 0 for any true fraction. Rounds down:
// 2 of 3 give 66, so a column of shares can add up to less than 100.
int LinkReport_Percent(int64_t part, int64_t whole) {
  if (whole == 0) return 0;
  return static_cast<int>(part * 100 / whole);
}

// Compares instead of subtracting, since the difference of two 32-bit times can overflow.
int LinkReport_CompareTimes(int32_t a, int32_t b) { return a > b ? 1 : a < b ? -1 : 0; }

// Covers the characters that could end a text or a quoted attribute in HTML. Apply it once only: a
// second pass would turn the "&" of each entity into another entity.
std::string LinkReport_EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Adds a space after every 40th byte, whatever stands there: 80 bytes become 82, with one space at
// the very end. It can fall inside an entity, so it suits text that is not yet escaped.
std::string LinkReport_BreakLongText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if ((i + 1) % 40 == 0) out += ' ';
  }
  return out;
}

// 3725 seconds give "01:02:05". The hours are not wrapped at a day, so 360000 seconds give
// "100:00:00". Negative times show as zero.
std::string LinkReport_FormatElapsed(int seconds) {
  if (seconds < 0) seconds = 0;
  char b[32];
  snprintf(b, sizeof b, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return b;
}

// The colours outlive a report, so without this call the next one would start with the colours and
// the row state of the last. The text fills the 8 bytes of each entry exactly, with its
// terminating zero.
void LinkReport_ResetColours() {
  for (auto& c : g_colours) strcpy(c, "#000000");
  g_bgState = g_textState = 2;
}

// Removes each block together with its two markers and keeps the text around them. Blocks do not
// nest: the first end marker after a start marker closes it.
std::string LinkReport_StripBlocks(const std::string& text) {
  static const char kOpen[] = "<!-- STRIP -->", kClose[] = "<!-- END STRIP -->";
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t open = text.find(kOpen, pos);
    if (open == std::string::npos) break;
    // sizeof counts the terminating zero of the marker, so 1 is taken off to get its length.
    size_t close = text.find(kClose, open + sizeof kOpen - 1);
    if (close == std::string::npos) break;  // an unended block stays
    out.append(text, pos, open - pos);
    pos = close + sizeof kClose - 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool LinkReport_StripBlocksFile(const char* path) {
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  const char* text = static_cast<const char*>(VXUI_ReadEntireFile(path, &handle, &size));
  if (!text || size == 0) {
    // An empty file can still come with a handle, which has to be released before leaving.
    if (handle) VXUI_UnlockAndFree(&handle);
    return false;
  }
  // The text is copied into a string first, because the next line frees the memory it was read
  // into. The result then replaces the same file.
  std::string stripped = LinkReport_StripBlocks(std::string(text, size));
  VXUI_UnlockAndFree(&handle);
  return VXUI_WriteEntireFile(path, stripped.data(), static_cast<DWORD>(stripped.size())) != FALSE;
}

// Appends to out without clearing it. The context must have its database set, and text must stay
// unchanged during the call, as the tags point into it.
bool LinkReport_ProcessText(ReportContext* ctx, const std::string& text, std::string* out) {
  Runner r{*ctx, *out};
  Stop stop = Stop::None;
  const char* begin = text.c_str();
  Run(r, begin, begin + text.size(), 0, &stop);
  // True only when the whole text was used. An error or a cancel gives false, and so does an
  // SD_END_REPEAT outside any block, which ends the run early.
  return stop == Stop::End;
}

// Returns 1 when the output was written and 0 otherwise. A template that cannot be read and a
// cancel give 0 without a message from here; an empty template and a failed write are reported.
int LinkReport_ProcessTemplateFile(ReportContext* ctx, const char* input, const char* output) {
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  const char* text = static_cast<const char*>(VXUI_ReadEntireFile(input, &handle, &size));
  if (!text) return 0;
  if (size == 0) {
    VXUI_UnlockAndFree(&handle);
    LinkModule_ReportError(ctx->data, "No HTML data found inside the template input file.");
    return 0;
  }
  // Works on a copy so that the file's memory is freed before the long part, and the early returns
  // that follow have nothing to release.
  std::string source(text, size);
  VXUI_UnlockAndFree(&handle);
  if (ctx->cancel && *ctx->cancel) return 0;
  // Shows the file name only, taken after the last backslash; a path without one is shown in full.
  const char* name = strrchr(input, '\\');
  std::string status = "Creating report file " + std::string(name ? name + 1 : input) + "...";
  if (ctx->status) {
    SetWindowTextA(ctx->status, status.c_str());
    UpdateWindow(ctx->status);
  }
  std::string page;
  page.reserve(source.size() * 2);
  LinkReport_ProcessText(ctx, source, &page);
  // A cancelled run leaves before the output is opened, so a half-made page does not replace an
  // existing report.
  if (ctx->cancel && *ctx->cancel) return 0;
  // Stripping comes last, on the finished page. Tags inside a block have been processed by then,
  // so a colour setting placed there still takes effect although its text is removed.
  page = LinkReport_StripBlocks(page);
  if (!VXUI_WriteEntireFile(output, page.data(), static_cast<DWORD>(page.size()))) {
    LinkModule_ReportError(ctx->data, "Unable to create the HTML report output file.");
    return 0;
  }
  return 1;
}

}  // namespace vxlink
