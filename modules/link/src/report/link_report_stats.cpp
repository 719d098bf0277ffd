// The first half of a link report: the database read whole, every record
// classified, and the site statistics gathered. Also the text under which a
// record is shown in the report.
#include <cstring>
#include <string>

#include "link_db_format.h"
#include "link_report_run.h"
#include "vx_ui.h"

namespace vxlink {
namespace {

// Turns the three database files into arrays addressed by record position, then derives report
// classes and totals from them in two passes. The first pass settles each record's own status,
// class and reference count; the second looks at the children of HTML pages and relies on those
// settled values, so the passes cannot be merged. Offsets and counts from the files are checked
// against the file sizes before use, and whatever does not fit becomes an empty list or title. A
// separate function turns a record's URL into text for the page.
bool ReadWhole(const char* path, std::string* out) {
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  const char* text = static_cast<const char*>(VXUI_ReadEntireFile(path, &handle, &size));
  if (!text) return false;
  out->assign(text, size);
  VXUI_UnlockAndFree(&handle);
  return true;
}

// Leaves out empty when the list does not fit. The offset is compared with the size before the
// subtraction, which could otherwise wrap around, and the byte count is formed in 64 bits so that
// a huge count cannot overflow.
void ReadList(const std::string& ref, int32_t count, uint32_t offset, std::vector<LinkReference>* out) {
  if (count <= 0) return;
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(LinkReference);
  if (offset < kHeaderSize || offset > ref.size() || bytes > ref.size() - offset) return;
  out->resize(count);
  memcpy(out->data(), ref.data() + offset, bytes);
}

// A stored text is a four-byte length followed by the characters, with the ending zero counted in:
// length 6 means five characters. A zero inside the text ends it early.
std::string ReadText(const std::string& dyd, uint32_t offset) {
  uint32_t length = 0;
  if (offset < kHeaderSize || offset > dyd.size() || dyd.size() - offset < 4) return "";
  memcpy(&length, dyd.data() + offset, 4);
  if (length == 0 || length > kDynamicTextMax || length > dyd.size() - offset - 4) return "";
  std::string t(dyd.data() + offset + 4, length - 1);
  size_t zero = t.find('\0');
  if (zero != std::string::npos) t.resize(zero);
  return t;
}

bool Inside(const LinkPageRecord& r) { return !(r.pageFlags & LINK_PAGE_OUTSIDE); }
int Side(const LinkPageRecord& r) { return Inside(r) ? 0 : 1; }
// Other 3xx answers, such as 307, are not redirects here and fall into the "other" class.
bool IsRedirect(int s) { return s >= 301 && s <= 303; }
bool IsSyntax(int s) { return s >= 50010 && s <= 50015; }
// Not a class of its own: for inside records these statuses are counted in connFail on top of the
// "other" count.
bool IsConnFail(int s) { return (s >= 50000 && s <= 50004) || s == 50009 || (s >= 50017 && s <= 50020); }

}  // namespace

// Just the record file is required. If either of the other two cannot be read, its string stays
// empty and the lists or titles taken from it come out empty.
bool ReportDb_Load(const LinkAnalysisDataStruct* data, ReportDb* db, std::string* header) {
  std::string dat, ref, dyd;
  if (!ReadWhole(data->datPath, &dat)) return false;
  ReadWhole(data->refPath, &ref);
  ReadWhole(data->dydPath, &dyd);
  header->assign(dat, 0, dat.size() < kHeaderSize ? dat.size() : kHeaderSize);
  // Rounds down, so a partial record at the end is ignored: a header and two and a half records
  // give 2.
  size_t n = dat.size() < kHeaderSize ? 0 : (dat.size() - kHeaderSize) / kRecordSize;
  db->recs.resize(n);
  if (n) memcpy(db->recs.data(), dat.data() + kHeaderSize, n * kRecordSize);
  db->parents.assign(n, {});
  db->children.assign(n, {});
  db->titles.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    LinkPageRecord& r = db->recs[i];
    // Ends both fixed-size fields by force, because the later string searches rely on a zero
    // inside them.
    r.host[sizeof r.host - 1] = r.path[sizeof r.path - 1] = 0;
    r.index = static_cast<uint32_t>(i);  // lists and lookups go by position
    ReadList(ref, r.parentsCount, r.parentsOffset, &db->parents[i]);
    ReadList(ref, r.childrenCount, r.childrenOffset, &db->children[i]);
    // A list that does not lie inside the file counts as empty.
    r.parentsCount = static_cast<int32_t>(db->parents[i].size());
    r.childrenCount = static_cast<int32_t>(db->children[i].size());
    db->titles[i] = ReadText(dyd, r.title);
  }
  return true;
}

// Can be run again on the same records: the statistics, classes and totals are reset before they
// are built up.
void LinkReport_Classify(ReportDb* db, LinkReportStats* stats) {
  LinkReportStats& s = *stats;
  s = LinkReportStats();
  const uint32_t n = db->size();
  for (uint32_t i = 0; i < n; ++i) {
    LinkPageRecord& r = db->recs[i];
    // The spider marks a faulty URL with "/VX_ERROR" and its serial.
    if (char* mark = strstr(r.path, "/VX_ERROR")) {
      // Skips the nine characters of the mark and up to eight of the serial, then closes the gap:
      // /a/VX_ERROR00000012 becomes /a.
      const char* rest = mark + 9;
      for (int d = 0; d < 8 && *rest; ++d) ++rest;
      memmove(mark, rest, strlen(rest) + 1);
    }
    int64_t refs = 0;
    // A parent may link to the record several times. Two parents with 3 and 1 occurrences add one
    // link and four references.
    for (const LinkReference& p : db->parents[i]) refs += p.occurrences;
    r.referenceCount = static_cast<int32_t>(refs);
    s.all.add(refs);
    // The records are written back to the file after a run, so this flag may be left over from an
    // earlier one.
    r.tagFlags &= ~kTagNoTitle;
    r.reportClasses = 0;
    const int side = Side(r);
    if ((r.schemeKind == LINK_SCHEME_HTTP || r.schemeKind == LINK_SCHEME_HTTPS) && r.contentClass == 1) {
      r.reportClasses |= kRcHtmlPage;
      ++s.htmlPages;
      if (side == 0) {
        ++s.insideHtml;
        if (r.lastModified) ++s.datedHtml;
        if (r.status != 404) ++s.existingHtml;
        if (db->titles[i].empty()) r.tagFlags |= kTagNoTitle;
      }
    }
    // A record found through a redirect is reported with the first answer.
    if (r.preRedirectUrl && IsRedirect(r.redirectStatus)) r.status = r.redirectStatus;
    // Read after the replacement above, so a page that answered 301 and then 200 counts as
    // redirected and not as ok. The chain below puts each record into exactly one status class.
    const int st = r.status;
    if (st == 200) {
      s.ok[side].add(refs), r.reportClasses |= kRcOk;
    } else if (st == 0) {
      s.unverified[side].add(refs), r.reportClasses |= kRcUnverified;
    } else if (IsRedirect(st)) {
      s.redirected[side].add(refs), r.reportClasses |= kRcRedirected;
    } else if (st == 404) {
      s.broken[side].add(refs), r.reportClasses |= kRcBroken;
    } else if (st == 50007) {
      s.invalidEmail.add(refs), r.reportClasses |= kRcInvalidEmail;
    } else if (IsSyntax(st)) {
      s.syntax.add(refs), r.reportClasses |= kRcSyntax;
    } else {
      if (side == 0 && IsConnFail(st)) s.connFail.add(refs);
      s.other[side].add(refs), r.reportClasses |= kRcOther;
    }
    if (r.contentClass >= 1 && r.contentClass <= 14) {
      auto& row = s.classes[r.contentClass];
      // An unknown or negative length adds nothing to the byte totals.
      ++row.records, row.refs += refs, row.bytes += r.contentLength > 0 ? r.contentLength : 0;
    }
    if (r.schemeKind >= 0 && r.schemeKind <= 8) ++s.schemes[r.schemeKind].records, s.schemes[r.schemeKind].refs += refs;
    if (r.schemeKind == LINK_SCHEME_MAILTO && (st == 200 || st == 0)) s.okMail.add(refs);
    if (side == 0) ++s.siteFiles, s.siteBytes += r.contentLength > 0 ? r.contentLength : 0;
    if (r.contentClass == 2) {
      s.images.add(refs);
      // A status other than 200 makes the image a failed one, including 0 for unverified and the
      // redirects.
      r.reportClasses |= kRcImage | (st == 200 ? kRcGoodImage : kRcFailedImage);
    }
    if (r.tagFlags & kTagImageProblems) r.reportClasses |= kRcImageTag;
  }

  // Children can stand anywhere in the array, so this waits until the first pass has fixed the
  // status of them all.
  for (uint32_t i = 0; i < n; ++i) {
    LinkPageRecord& r = db->recs[i];
    // Grows below by the sizes of the linked images: a page of 5000 bytes with images of 2000 and
    // 300 ends at 7300.
    r.pageSize = r.contentLength;
    memset(r.totalsA, 0, sizeof r.totalsA);
    memset(r.totalsB, 0, sizeof r.totalsB);
    if (!(r.reportClasses & kRcHtmlPage)) continue;
    const bool inside = Inside(r);
    bool image_problem = false, clean = true;
    // Page counters this page already counted in, by counter and side.
    bool counted[7][2] = {};
    // Counts pages, not links. A page with three broken inside links and one broken outside link
    // adds 1 to each side of brokenPages, while its own totals become 3 and 1. Unverified and ok
    // mail links share slot 1, so a page with both is counted once.
    auto count_page = [&](int which, int side, int64_t* counter) {
      if (!counted[which][side]) counted[which][side] = true, ++counter[side];
    };
    for (const LinkReference& ref : db->children[i]) {
      const LinkPageRecord* c = db->at(ref.index);
      // A reference to a position outside the array is skipped.
      if (!c) continue;
      if (c->contentClass == 2) r.pageSize += c->contentLength > 0 ? c->contentLength : 0;
      if (c->tagFlags & kTagImageProblems) image_problem = true;
      if (c->status != 200) clean = false;
      // Outside pages still get their size, image and clean marks, but take no part in the page
      // counters.
      if (!inside) continue;
      const int cs = Side(*c), st = c->status;
      const bool mail = c->schemeKind == LINK_SCHEME_MAILTO;
      if (st == 0) {
        count_page(0, cs, s.unverifiedPages), r.reportClasses |= kRcPageUnverified;
        if (mail) count_page(1, cs, s.okMailPages);
      } else if (st == 200) {
        count_page(2, cs, s.okPages);
        if (mail) count_page(1, cs, s.okMailPages);
      } else if (IsRedirect(st)) {
        count_page(3, cs, s.redirectedPages), r.reportClasses |= kRcPageRedirected;
      } else if (st == 404) {
        count_page(4, cs, s.brokenPages), r.reportClasses |= kRcPageBroken;
        ++(cs ? r.totalsB[0] : r.totalsA[0]);
      } else if (IsSyntax(st)) {
        r.reportClasses |= kRcPageSyntax;
      } else if (st == 50007) {
        count_page(5, cs, s.invalidEmailPages), r.reportClasses |= kRcPageInvalidEmail;
      } else {
        count_page(6, cs, s.otherPages), r.reportClasses |= kRcPageOther;
      }
    }
    if (image_problem) r.reportClasses |= kRcPageImageTag;
    if (image_problem || (r.tagFlags & kTagNoTitle)) ++s.suggestionPages;
    // One child with a status other than 200, even an unverified one, spoils this; a page without
    // children stays clean.
    if (clean) {
      r.reportClasses |= kRcCleanPage;
      if (inside) ++s.cleanPages;
    }
  }
}

// Gives an empty string for a null record. The order of the steps matters: the site part goes
// first, then the query is split off, then the path is shortened, and escaping comes last.
std::string LinkReport_DisplayText(LinkAnalysisDataStruct* data, const LinkPageRecord* record, int mode) {
  if (!record) return "";
  char full[1024] = "";
  VXLA_ConstructFullURL(data, record, full, TRUE);
  std::string t = full;
  if (mode == 1) return LinkReport_EscapeHtml(t);
  if (Inside(*record)) {
    const bool http = record->schemeKind == LINK_SCHEME_HTTP, https = record->schemeKind == LINK_SCHEME_HTTPS;
    if (http) {
      if (_strnicmp(t.c_str(), "http://", 7) == 0)
        t.erase(0, 7);
      else if (t.compare(0, 2, "//") == 0)
        t.erase(0, 2);
    } else if (https && _strnicmp(t.c_str(), "https://", 8) == 0) {
      t.erase(0, 8);
    }
    if (http || https) {
      size_t slash = t.find('/');
      t = slash == std::string::npos ? "/" : t.substr(slash);
    }
  }
  std::string query;
  // The question mark is looked for first, so a fragment behind it stays with the query:
  // /a.htm?x=1#top splits into /a.htm and ?x=1#top.
  size_t cut = t.find('?');
  if (cut == std::string::npos) cut = t.find('#');
  if (cut != std::string::npos) {
    query = t.substr(cut);
    t.resize(cut);
  }
  if (t.size() > 40) {
    // Keeps the start up to the second slash and the last part:
    // /products/archive/2001/spring/items/list.htm, 44 characters, becomes /products/.../list.htm.
    // Starting behind the double slash keeps the host and first folder of an outside URL.
    size_t base = t.find("//");
    base = base == std::string::npos ? 0 : base + 2;
    size_t first = t.find('/', base);
    size_t second = first == std::string::npos ? first : t.find('/', first + 1);
    size_t last = t.rfind('/');
    if (second != std::string::npos && last != std::string::npos && last > second)
      t = t.substr(0, second + 1) + "..." + t.substr(last);
    t = LinkReport_BreakLongText(t);
  }
  // Escaping follows the wrapping, so that an inserted blank cannot split an entity.
  std::string out = LinkReport_EscapeHtml(t);
  if (!query.empty()) out += "<BR>" + LinkReport_EscapeHtml(LinkReport_BreakLongText(query));
  return out;
}

}  // namespace vxlink
