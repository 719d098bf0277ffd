// Classification rules of the per-hit analysis; see hit_classify.h.
#include "hit_classify.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ascii_case.h"
#include "text_scan.h"
#include "quillan_parsing.h"
#include "vx_ui.h"

namespace {

// At least one dot is required, so a plain word such as "face" is not taken for an ID. "1a2f.0b"
// passes; "1A2F.0B" does not, as capital letters are refused.
bool IsHexIdSegment(const std::string& s) {
  if (s.find('.') == std::string::npos) return false;
  for (char c : s)
    if (!(c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Cuts the last '/'-separated segment off rest and returns it.
std::string CutLastSegment(std::string& rest) {
  // "a/b/c" returns "c" and leaves "a/b". Without a slash the whole text is returned and rest
  // becomes empty.
  size_t slash = rest.rfind('/');
  std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
  rest.resize(slash == std::string::npos ? 0 : slash);
  return last;
}

}  // namespace

// Finds ".nsf" in any case and anywhere in the text, without looking at what follows it;
// SplitDominoURL is stricter and wants an end, a slash or a query there.
int FindNsf(const char* text) {
  if (!text) return -1;
  for (const char* p = text; *p; ++p)
    if (*p == '.' && _strnicmp(p, ".nsf", 4) == 0) return static_cast<int>(p - text);
  return -1;
}

// Splits by position: path and database up to ".nsf", then the view path, then the command and its
// arguments after '?'. Without a database all parts stay empty, which callers use as the sign that
// the URL is no Domino page.
DominoParts SplitDominoURL(const char* url) {
  DominoParts parts;
  if (!url) return parts;
  // The database ends at the first ".nsf" followed by the end, '/' or '?'.
  const char* nsf = nullptr;
  for (const char* p = url; *p; ++p) {
    // Reading p[4] is within the text, because the match before it proves that four characters
    // stand there.
    if (*p == '.' && _strnicmp(p, ".nsf", 4) == 0 && (p[4] == '\0' || p[4] == '/' || p[4] == '?')) {
      nsf = p;
      break;
    }
  }
  if (!nsf) return parts;
  std::string dbPath(url, nsf + 4);
  std::string rest, commandText;
  char after = nsf[4];
  // Steps over the separator. At the end of the URL there is none, and nsf + 5 would lie behind
  // the terminator.
  const char* tail = after ? nsf + 5 : nsf + 4;
  if (after == '?') {
    commandText = tail;  // "db.nsf?OpenDatabase": no view, only a command
  } else {
    rest = tail;
    size_t q = rest.find('?');
    if (q != std::string::npos) {
      commandText = rest.substr(q + 1);
      rest.resize(q);
    }
  }
  size_t slash = dbPath.rfind('/');
  if (slash == std::string::npos) {
    parts.database = dbPath;
  } else {
    parts.pathPrefix = dbPath.substr(0, slash);
    parts.database = dbPath.substr(slash + 1);
  }
  // For "Orders/Open/1a.2b" the ID is cut off, beforeDocId and lastSegment both become "Open", and
  // view becomes "Orders". Without an ID, "Orders/list.htm" gives lastSegment "list.htm" and view
  // "Orders", and beforeDocId stays empty.
  if (!rest.empty()) {
    size_t lastSlash = rest.rfind('/');
    std::string last = lastSlash == std::string::npos ? rest : rest.substr(lastSlash + 1);
    if (IsHexIdSegment(last)) {
      CutLastSegment(rest);
      size_t s = rest.rfind('/');
      parts.beforeDocId = s == std::string::npos ? rest : rest.substr(s + 1);
    }
    parts.lastSegment = CutLastSegment(rest);
    parts.view = rest.substr(0, kDominoViewLen - 1);
  }
  // "OpenView&Start=1&Count=30" gives the command "OpenView" and the arguments "Start=1&Count=30".
  // Without a separator, end is npos and substr takes the whole text as the command.
  size_t end = commandText.find_first_of("& ");
  parts.command = commandText.substr(0, end);
  if (end != std::string::npos) {
    size_t args = commandText.find_first_not_of("& ", end);
    if (args != std::string::npos) parts.arguments = commandText.substr(args);
  }
  return parts;
}

// ---- Page names

namespace {

bool IEquals(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

bool IsDefaultPage(const FilterString* defaults, const char* name) {
  for (; defaults; defaults = defaults->next)
    if (defaults->text && AsciiIEquals(defaults->text, name)) return true;
  return false;
}

bool EndsWithSlash(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

bool IsSlash(char c) { return c == '/' || c == '\\'; }
bool EndsSegment(char c) { return IsSlash(c) || c == ':' || c == '|'; }

// A part of a split path is cut to what a path buffer holds.
size_t Cut(size_t length) { return length < VXUI_PATH_LEN - 1 ? length : VXUI_PATH_LEN - 1; }

// A page name being built: kept up to what a page name holds, while its
// full length and last character count as if nothing were cut.
struct PageText {
  char* out;  // kPageNameLen bytes
  size_t size = 0;
  char last = '\0';
  void Add(const char* text, size_t length) {
    if (!length) return;
    if (size < kPageNameLen - 1) {
      // One byte is kept back for the terminator that Publish writes.
      size_t room = kPageNameLen - 1 - size;
      memcpy(out + size, text, length < room ? length : room);
    }
    // Counting past the buffer lets callers remember positions in the uncut name and compare them
    // with the limit afterwards.
    size += length;
    last = text[length - 1];
  }
  void Add(const char* text) { Add(text, strlen(text)); }
  void Add(char c) { Add(&c, 1); }
  bool EndsWithSlash() const { return size && IsSlash(last); }
  const char* Publish() {
    out[size < kPageNameLen - 1 ? size : kPageNameLen - 1] = '\0';
    return out;
  }
};

// "http://host" of an http site URL, else the whole site URL.
const std::string& SitePrefix(const char* siteURL, PageNameScratch& scratch) {
  // Every hit asks for the same site URL.
  std::string& lastURL = scratch.siteURL;
  std::string& lastPrefix = scratch.sitePrefix;
  const char* text = siteURL ? siteURL : "";
  // siteKnown tells a scratch that was never filled from one that holds the answer for an empty
  // site URL.
  if (scratch.siteKnown && lastURL == text) return lastPrefix;
  char scheme[VXUI_PATH_LEN] = "", host[VXUI_PATH_LEN] = "";
  if (VXUI_ParseURL(siteURL, scheme, host, nullptr) && _stricmp(scheme, "http") == 0 && host[0])
    lastPrefix = std::string("http://") + host;
  else
    lastPrefix = text;
  lastURL = text;
  scratch.siteKnown = true;
  return lastPrefix;
}

// The hit's own server name is used when there is one, unless the settings override it with the
// site URL.
bool UsesSiteURL(const PageNameSettings& s, const RirRecord* hit) {
  return !hit->szServerName[0] || s.overrideMultiHome;
}

const char* Publish(const std::string& page, char* out) {
  size_t n = page.size() < kPageNameLen - 1 ? page.size() : kPageNameLen - 1;
  memcpy(out, page.data(), n);
  out[n] = '\0';
  return out;
}

}  // namespace

// Only the first dot of the URL is looked at: "/crm.nsf/Orders" is a Domino URL, while
// "/v1.2/crm.nsf" is not and is named like an ordinary page.
bool IsDominoURL(const char* url) {
  const char* firstDot = url ? strchr(url, '.') : nullptr;
  return firstDot && _strnicmp(firstDot, ".nsf", 4) == 0 &&
         (firstDot[4] == '/' || firstDot[4] == ' ' || firstDot[4] == '?' || firstDot[4] == '\0');
}

// Builds host, directory, file name and query in scratch.pageName. The result and *extension point
// into the scratch, so they hold until the next page name is built with it. With "/docs" the page
// path is "/docs/"; with "/docs/index.html?x=1", where index.html is a default page, it is also
// "/docs/", the query being dropped with the name.
const char* BuildPageName(const PageNameSettings& settings, const RirRecord* hit, int ftp, int* pathPos,
                          const char** extension, PageNameScratch& scratch) {
  if (pathPos) *pathPos = 0;
  if (extension) *extension = nullptr;
  // Only a Domino page (which names a database) leaves parts behind.
  if (!scratch.domino.database.empty()) scratch.domino = DominoParts();
  // The out values are reset above this test, so they are defined even when there is no URL.
  if (!hit || !hit->lpszURL) return nullptr;
  const char* url = hit->lpszURL;
  if (IsDominoURL(url)) return BuildDominoPageName(settings, hit, ftp, pathPos, extension, scratch);

  // Built in fixed buffers: this runs for every hit.
  // The URL cut to a page name, its query set apart.
  char copy[kPageNameLen + 1];
  // The URL is cut one byte short of a page name and the buffer is one byte longer than one, which
  // leaves room for the slash that may be added below and its NUL.
  size_t copyLength = strnlen(url, kPageNameLen - 1);
  memcpy(copy, url, copyLength);
  copy[copyLength] = '\0';
  const char* query = "";
  size_t queryLength = 0;
  if (char* q = static_cast<char*>(memchr(copy, '?', copyLength))) {
    // Points into the hit's URL, since the '?' in the copy is about to be overwritten. The query
    // text includes the '?'.
    query = url + (q - copy);
    queryLength = copyLength - static_cast<size_t>(q - copy);
    if (queryLength > kPageQueryLen - 1) queryLength = kPageQueryLen - 1;
    copyLength = static_cast<size_t>(q - copy);
    *q = '\0';
  } else if (copyLength == 0 || !IsSlash(copy[copyLength - 1])) {
    // A last segment without a dot names a directory.
    size_t segStart = copyLength;
    while (segStart > 0 && !EndsSegment(copy[segStart - 1])) --segStart;
    // "/docs" becomes "/docs/", and "/docs/a.htm" stays. This branch is for URLs without a query,
    // so in "/cgi/run?x" the last segment remains a file name.
    if (!memchr(copy + segStart, '.', copyLength - segStart)) {
      copy[copyLength++] = '/';
      copy[copyLength] = '\0';
    }
  }
  // Directory, file name and extension as vx_ui's path split gives them
  // (a fragment dropped, each part cut to a path's length).
  if (char* fragment = static_cast<char*>(memchr(copy, '#', copyLength))) copyLength = static_cast<size_t>(fragment - copy);
  // Ends as the length of the directory with its last slash: 3 for "/a/b.htm".
  size_t slash = copyLength;
  while (slash > 0 && !IsSlash(copy[slash - 1])) --slash;  // the name starts here
  const char* name = copy + slash;
  size_t nameLength = copyLength - slash;
  // Ends just behind the last dot of the name, or at 0 when it has none. For "b.tar.gz" it is 6
  // and the extension is "gz".
  size_t dot = nameLength;
  while (dot > 0 && name[dot - 1] != '.') --dot;
  const char* ext = dot ? name + dot : name + nameLength;
  size_t dirLength = Cut(slash), fileLength = Cut(nameLength), extLength = Cut(dot ? nameLength - dot : 0);
  // The file name carries the extension; keep the base name alone.
  if (extLength) {
    // For "b.tar.gz" this is 8 - 2 - 1 = 5, the place of the last dot, which leaves "b.tar". If a
    // cut made the lengths disagree, the subtraction may wrap or miss the dot; the test below then
    // keeps the name whole.
    size_t base = fileLength - extLength - 1;
    if (base < fileLength && name[base] == '.') fileLength = base;
  }

  PageText page{scratch.pageName};
  if (UsesSiteURL(settings, hit)) {
    const std::string& prefix = SitePrefix(settings.siteURL, scratch);
    page.Add(prefix.data(), prefix.size());
  } else {
    page.Add(ftp ? "ftp://" : "http://");
    page.Add(hit->szServerName);
  }
  // Taken before a missing slash is added, so the position reported to the caller is that of the
  // path's first slash.
  size_t path = page.size;
  const char dirFirst = dirLength ? copy[0] : '\0';
  if (dirFirst != '/' && dirFirst != '\\' && !page.EndsWithSlash()) page.Add('/');
  page.Add(copy, dirLength);

  // Stays SIZE_MAX when no extension is added, so the one comparison at the end covers both that
  // case and an extension cut off by the buffer.
  size_t extAt = SIZE_MAX;
  // Holds two parts of at most VXUI_PATH_LEN - 1 characters, the dot between them and the
  // terminator.
  char defaultName[2 * VXUI_PATH_LEN + 2];
  memcpy(defaultName, name, fileLength);
  defaultName[fileLength] = '.';
  memcpy(defaultName + fileLength + 1, ext, extLength);
  defaultName[fileLength + 1 + extLength] = '\0';
  if (!IsDefaultPage(settings.defaultPages, defaultName)) {
    page.Add(name, fileLength);
    if (extLength) {
      page.Add('.');
      extAt = page.size;
      page.Add(ext, extLength);
    }
    // A directory keeps its slash before any query.
    if (!fileLength && !extLength && !page.EndsWithSlash()) page.Add('/');
    page.Add(query, queryLength);
  }
  if (!fileLength && !extLength && !queryLength && !page.EndsWithSlash()) page.Add('/');

  const char* result = page.Publish();
  // A position past the cut is moved to the terminator, so result + *pathPos is at least an empty
  // text.
  if (pathPos) *pathPos = static_cast<int>(path < kPageNameLen - 1 ? path : kPageNameLen - 1);
  if (extension && extAt < kPageNameLen - 1) *extension = result + extAt;
  return result;
}

// Keeps the URL with its query as the page name and reports the Domino command as the extension,
// unless the last segment has one of its own. The parts stay in scratch.domino after the call, in
// the form that IsFormRequest takes them.
const char* BuildDominoPageName(const PageNameSettings& settings, const RirRecord* hit, int ftp, int* pathPos,
                                const char** extension, PageNameScratch& scratch) {
  if (pathPos) *pathPos = 0;
  if (extension) *extension = nullptr;
  if (!hit || !hit->lpszURL) return nullptr;
  const char* url = hit->lpszURL;
  scratch.domino = SplitDominoURL(url);
  const DominoParts& d = scratch.domino;

  // A URL that names no command counts as opening a document.
  std::string ext = d.command.empty() ? "OpenDocument" : d.command;
  size_t fmt = d.arguments.find("FieldElemFormat=");
  // An element is told apart by its format: "OpenElement" with "FieldElemFormat=gif" becomes
  // "OpenElement_gif".
  if (IEquals(d.command, "OpenElement") && fmt != std::string::npos) {
    std::string value = d.arguments.substr(fmt + strlen("FieldElemFormat="));
    // The value ends at the next blank or '&', or at the end of the arguments.
    value.resize(value.find_first_of(" &") == std::string::npos ? value.size() : value.find_first_of(" &"));
    ext = d.command + "_" + value;
  }
  size_t dot = d.lastSegment.rfind('.');
  // "/crm.nsf/logo.gif?OpenElement" gives "gif" rather than the command. This does not apply when
  // a document ID was cut off, nor when the dot is the last character.
  if (!d.lastSegment.empty() && d.beforeDocId.empty() && dot != std::string::npos && dot + 1 < d.lastSegment.size())
    ext = d.lastSegment.substr(dot + 1);
  ext.resize(ext.size() < kPageNameLen - 1 ? ext.size() : kPageNameLen - 1);
  memcpy(scratch.dominoExtension, ext.c_str(), ext.size() + 1);

  std::string page;
  if (UsesSiteURL(settings, hit))
    page = settings.siteURL ? settings.siteURL : "";
  else
    page = std::string(ftp ? "ftp://" : "http://") + hit->szServerName;
  if (ftp && url[0] != '/' && url[0] != '\\' && !EndsWithSlash(page)) page += '/';
  int path = static_cast<int>(page.size());
  // At most 250 characters of the URL enter the name, read without needing a terminator within
  // them.
  page.append(url, strnlen(url, 250));

  const char* result = Publish(page, scratch.pageName);
  if (pathPos) *pathPos = path < kPageNameLen - 1 ? path : kPageNameLen - 1;
  if (extension) *extension = scratch.dominoExtension;
  return result;
}

// ---- Forms, documents and file types

int IsFormHit(const RirRecord* hit, const DominoParts& domino) {
  // Takes any '?' in the URL as a query. The parts have to be those of the same hit.
  if (!hit) return 0;
  return IsFormRequest(hit->wMethod, hit->lpszURL && strchr(hit->lpszURL, '?'), domino);
}

// POST counts as a form and methods other than GET do not. A GET needs a query: "?name=x" and
// "?CreateDocument" count, while "?OpenView" merely opens something.
int IsFormRequest(unsigned method, bool query, const DominoParts& domino) {
  if (method == RIR_METHOD_POST) return 1;
  if (method != RIR_METHOD_GET || !query) return 0;
  // Most hits name no Domino command: nothing to compare.
  if (domino.command.empty()) return 1;
  static const char* const kDominoOpen[] = {"OpenDatabase", "OpenView", "OpenDocument", "OpenElement",
                                            "OpenNavigator"};
  for (const char* c : kDominoOpen)
    if (IEquals(domino.command, c)) return 0;
  return 1;
}

int IsPutHit(const RirRecord* hit) { return hit && hit->wMethod == RIR_METHOD_PUT ? 1 : 0; }

// Answers -1 when the entry is for another type, else whether it accepts the hit. Mode 0 accepts a
// type without a query, mode 1 one with a query, mode 2 both: "cgi" against "CGI?x=1" gives 0, 1
// and 1.
int FileTypeEntryDecides(const char* name, uint32_t mode, const char* text) {
  if (!name || !text) return -1;
  // Called for every file type of every hit: compared in place up to the query.
  const char* t = text;
  for (;; ++name, ++t) {
    unsigned char n = static_cast<unsigned char>(*name), c = static_cast<unsigned char>(*t);
    // A '?' in the text counts as its end, so the name must run out at exactly that point to
    // match.
    if (c == '?') c = '\0';
    if (AsciiLower(n) != AsciiLower(c)) return -1;
    if (!n) break;
  }
  // t stopped either on the '?' or on the terminator, which tells whether there was a query.
  if (*t == '?') return mode == 1 || mode == 2 ? 1 : 0;
  return mode == 0 || mode == 2 ? 1 : 0;
}

void StripQueryUnlessDomino(const char* url, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  VXUI_BufCopy(buffer, url, size);
  // The check runs on the copy, so a ".nsf" beyond the buffer's size does not keep the query.
  if (FindNsf(buffer) >= 0) return;
  char* q = strchr(buffer, '?');
  if (q) *q = '\0';
}

namespace {

// Index of the first slash of either kind at or after from, or SIZE_MAX when there is none.
size_t FindSlash(const char* text, size_t length, size_t from) {
  for (size_t i = from; i < length; ++i)
    if (text[i] == '/' || text[i] == '\\') return i;
  return SIZE_MAX;
}

}  // namespace

void PageDirectoryInto(const char* pageName, const char* siteURL, char* out) {
  size_t length = pageName ? strnlen(pageName, kPageNameLen - 1) : 0;
  if (length) memcpy(out, pageName, length);
  out[length] = '\0';
  const char* site = siteURL ? siteURL : "";
  size_t siteLength = strlen(site);
  size_t start = 0;
  if (siteLength && length >= siteLength && _strnicmp(out, site, siteLength) == 0) {
    start = siteLength;
  } else if (_strnicmp(out, "http://", 7) == 0) {
    size_t slash = FindSlash(out, length, 7);
    // A name that is only a host starts its path at its own end, so no slash is found and it stays
    // whole.
    start = slash == SIZE_MAX ? length : slash;
  }
  size_t cut;
  if (start < length && (out[start] == '/' || out[start] == '\\')) {
    cut = FindSlash(out, length, start + 1);
    if (cut == SIZE_MAX) cut = start + 1;  // only the leading slash
  } else {
    cut = FindSlash(out, length, start);
  }
  if (cut != SIZE_MAX) {
    out[cut] = '\0';
    length = cut;
  }
  if (FindNsf(out) >= 0) {
    const char* slash = strrchr(out, '/');
    if (slash) out[slash - out + 1] = '\0';
  }
}

std::string PageDirectory(const char* pageName, const char* siteURL) {
  char directory[kPageNameLen];
  PageDirectoryInto(pageName, siteURL, directory);
  return directory;
}

// ---- User agents

namespace {

// Compared with the upper-cased agent, so new words must be in capitals. Their order has no
// effect, since the spider is named after the agent and not after the word found.
const char* const kSpiderWords[] = {"CRAWLER", "SPIDER",   "SLURP",   "SCOOTER",       "INFOSEEK",
                                    "GULLIVER", "LYCOS",   "FIDO",    "NETSITE",       "SURFBOT",
                                    "WWW-COLLECTOR", "BACKRUB", "SPYDER", "ENIGMABOT", "LINKBOT",
                                    "WEBFIND", "HAPPYBOT", "DOCUMAGIX", "WHACKER",     "OBOT"};

struct BrowserRow {
  const char* pattern;
  const char* name;
};
// The first matching row wins, and patterns must be in capitals. Agents that say Mozilla without
// "compatible" are named Netscape before this table is asked.
const BrowserRow kBrowsers[] = {
    {"MSIE", "Microsoft Internet Explorer"},
    {"MICROSOFT INTERNET EXPLORER", "Microsoft Internet Explorer"},
    {"WEBTV", "WebTV"},
    {"NCSA MOSAIC", "NCSA Mosaic"},
    {"QMOSAIC", "Quarterdeck Mosaic"},
    {"OMNIWEB", "OmniWeb"},
    {"IBM WEBEXPLORER", "IBM WebExplorer"},
    {"LYNX", "Lynx"},
    {"SCOUTGET", "Scoutget"},
    {"VEXLANE", "Vexlanes"},
    {"AIR_MOSAIC", "Spry AIR Mosaic"},
    {"SPRY_MOSAIC", "Spry AIR Mosaic"},
    {"SPYGLASS_MOSAIC", "SpyGlass Mosaic"},
    {"ENHANCED_MOSAIC", "SpyGlass Mosaic"},
    {"COMPUSERVE", "Compuserve"},
    {"AOLBROWSER", "America Online Browser"},
    {"NETCRUISER", "Netcom NetCruiser"},
    {"IWENG", "IWENG"},
    {"GNNWORK", "GNNworks"},
    {"FFINET", "FFiNet DLL"},
};

struct AgentRow {
  const char* pattern;
  const char* second;  // null: the first pattern alone decides
  const char* name;
};
// Rows with a second pattern stand before the plain row of the same first pattern; after it,
// "MACINTOSH" alone would win and the 68K and PPC rows would never be reached.
const AgentRow kPlatforms[] = {
    {"WIN95", nullptr, "Windows 95"},
    {"WINDOWS 95", nullptr, "Windows 95"},
    {"WIN98", nullptr, "Windows 98"},
    {"WINDOWS 98", nullptr, "Windows 98"},
    {"WINNT", nullptr, "Windows NT"},
    {"WINDOWS NT", nullptr, "Windows NT"},
    {"WINDOWS X86", nullptr, "Windows 3.x"},
    {"WIN16", nullptr, "Windows 3.x"},
    {"WINDOWS 3.1", nullptr, "Windows 3.x"},
    {"WINDOWS+3.1", nullptr, "Windows 3.x"},
    {"WINDOWS", "16BIT", "Windows 3.x"},
    {"WIN32", nullptr, "Windows Win32s"},
    {"WINDOWS", "32BIT", "Windows Win32s"},
    {"WINDOWS", "32-BIT", "Windows Win32s"},
    {"MACINTOSH", "68K", "Macintosh 68K"},
    {"MACINTOSH", "PPC", "Macintosh PowerPC"},
    {"MACINTOSH", nullptr, "Macintosh"},
    {"MAC_POWERPC", "MAC OS8", "Macintosh OS8 PowerPC"},
    {"MAC_POWERPC", nullptr, "Macintosh PowerPC"},
    {"MAC_PPC", nullptr, "Macintosh PowerPC"},
    {"MAC_68000", nullptr, "Macintosh 68K"},
    {"LINUX", nullptr, "Linux"},
    {"AIR_MOSAIC", "16BIT", "Windows 3.x"},
    {"AIR_MOSAIC", "32BIT", "Windows Win32s"},
    {"SUN", nullptr, "SunOS"},
    {"HP-UX", nullptr, "Hewlett Packard Unix (HP9000)"},
    {"X WINDOW", nullptr, "X Windows"},
    {"OS/2", nullptr, "OS/2"},
};

// Today's agents, looked for in the whole agent before the rules above (a
// current agent names itself past the 99 characters those rules see, and
// carries "Mozilla" and often "Safari" and "Chrome" besides its own token).
// None of these tokens occurs in the agents the rules above were made for,
// so those classify as they always did. First matching row wins; a row with
// a second pattern needs both.
const AgentRow kCurrentCrawlers[] = {
    {"GOOGLEBOT", nullptr, "Googlebot"},
    {"BINGBOT", nullptr, "Bingbot"},
    {"YANDEXBOT", nullptr, "YandexBot"},
    {"BAIDUSPIDER", nullptr, "Baiduspider"},
    {"DUCKDUCKBOT", nullptr, "DuckDuckBot"},
    {"APPLEBOT", nullptr, "Applebot"},
    {"AHREFSBOT", nullptr, "AhrefsBot"},
    {"SEMRUSHBOT", nullptr, "SemrushBot"},
    {"MJ12BOT", nullptr, "MJ12bot"},
    {"DOTBOT", nullptr, "DotBot"},
    {"PETALBOT", nullptr, "PetalBot"},
    {"GPTBOT", nullptr, "GPTBot"},
    {"FACEBOOKEXTERNALHIT", nullptr, "Facebook"},
    {"TWITTERBOT", nullptr, "Twitterbot"},
};
// Order carries the meaning: Edge and Opera agents also say "Chrome/" and "Safari/", and Chrome
// agents also say "Safari/", so the most general tokens come last.
const AgentRow kCurrentBrowsers[] = {
    {"EDG/", nullptr, "Microsoft Edge"},
    {"EDGE/", nullptr, "Microsoft Edge"},
    {"EDGA/", nullptr, "Microsoft Edge"},
    {"EDGIOS/", nullptr, "Microsoft Edge"},
    {"OPR/", nullptr, "Opera"},
    {"OPT/", nullptr, "Opera"},
    {"FXIOS/", nullptr, "Firefox"},
    {"FIREFOX/", nullptr, "Firefox"},
    {"CRIOS/", nullptr, "Chrome Mobile"},
    {"CHROME/", "MOBILE", "Chrome Mobile"},
    {"CHROME/", nullptr, "Chrome"},
    {"SAFARI/", "MOBILE", "Mobile Safari"},
    {"SAFARI/", nullptr, "Safari"},
};
// iPhone and iPad agents contain "like Mac OS X", so their rows must precede the one for macOS.
const AgentRow kCurrentPlatforms[] = {
    {"WINDOWS NT 10.0", nullptr, "Windows 10/11"},
    {"IPHONE", nullptr, "iOS"},
    {"IPAD", nullptr, "iOS"},
    {"IPOD", nullptr, "iOS"},
    {"ANDROID", nullptr, "Android"},
    {"MAC OS X", nullptr, "macOS"},
    {"CROS ", nullptr, "Linux"},
};

// The longest agent the current rows look through.
constexpr size_t kCurrentAgentLen = 1024;

// Changes byte for byte and keeps the length, so a position found in the upper-cased text is valid
// in the original too.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return u;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The array's length is taken from its type, so rows can be added without touching a count. The
// name returned is the table's own text, or null when no row fits.
template <size_t N>
const char* FirstRow(const AgentRow (&rows)[N], const std::string& upper) {
  for (const auto& row : rows)
    if (Has(upper, row.pattern) && (!row.second || Has(upper, row.second))) return row.name;
  return nullptr;
}

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

// "Mozilla/4.0 (compatible; MSIE 5.01; Windows 98)" gives "Explorer 5.x": the two characters after
// "MSIE " and an x. An agent with neither marker counts as version 1.
std::string ExplorerVersionName(const char* agent) {
  std::string a = agent ? agent : "";
  std::string upper = Upper(a);
  std::string label = "Explorer ";
  size_t msie = upper.find("MSIE ");
  if (Has(upper, "MICROSOFT INTERNET EXPLORER/4"))
    label += "4.";
  else if (msie != std::string::npos)
    label += a.substr(msie + 5, 2);
  else
    label += "1.";
  return label + "x";
}

// "Mozilla/4.7 [en]" gives "Netscape 4.x", from the text between the first slash and the dot after
// it. If either is missing, the name stays "Netscape".
std::string NetscapeVersionName(const char* agent) {
  std::string a = agent ? agent : "";
  std::string label = "Netscape";
  size_t slash = a.find('/');
  size_t dot = slash == std::string::npos ? std::string::npos : a.find('.', slash);
  if (dot != std::string::npos) label += " " + a.substr(slash + 1, dot - slash) + "x";
  return label;
}

// Names browser, spider and platform independently, so a spider also gets a browser name. The
// agent text of the hit itself is shortened at a double blank. The others text stands in for an
// empty agent and for a platform that no row names.
AgentNames ClassifyAgent(RirRecord* hit, const char* others) {
  AgentNames out;
  const std::string otherText = others ? others : "";
  char* agentText = hit ? hit->lpszUserAgent : nullptr;
  if (agentText && *agentText) {
    // Some servers pad the agent field; the agent ends at a double blank.
    char* pad = strstr(agentText, "  ");
    if (pad) *pad = '\0';
  }
  std::string agent = agentText ? agentText : "";
  std::string upper = Upper(Cut(agent, kAgentNameLen - 1));
  const std::string whole = Upper(Cut(agent, kCurrentAgentLen));
  const char* crawler = FirstRow(kCurrentCrawlers, whole);
  // A known crawler is its own browser name. Otherwise the "Safari" in its agent would file it
  // under a browser.
  const char* current = crawler ? crawler : FirstRow(kCurrentBrowsers, whole);
  const char* currentPlatform = FirstRow(kCurrentPlatforms, whole);

  if (crawler) out.spider = crawler;
  for (const char* word : kSpiderWords) {
    // A crawler found above already has its name; the word list would replace it with the raw
    // agent text, as "Baiduspider" also contains SPIDER.
    if (crawler || !Has(upper, word)) continue;
    out.spider = Cut(agent, kAgentNameLen - 1);
    // "Slurp/2.0" is shortened to "Slurp". An agent that begins with Mozilla is kept whole,
    // because a cut at its first slash would leave just "Mozilla".
    if (_strnicmp(out.spider.c_str(), "Mozilla", 7) != 0) {
      size_t slash = out.spider.find('/');
      if (slash != std::string::npos) out.spider.resize(slash);
    }
    break;
  }

  if (agent.empty()) {
    out.browser = otherText;
  } else if (current) {
    out.browser = current;
  } else if (Has(upper, "MOZILLA") && !Has(upper, "COMPATIBLE")) {
    out.browser = "Netscape";
  } else {
    for (const auto& row : kBrowsers) {
      if (Has(upper, row.pattern)) {
        out.browser = row.name;
        break;
      }
    }
    // No row matched: a compatible Mozilla gets the collective name, and anything else is listed
    // under its own agent text.
    if (out.browser.empty())
      out.browser = Has(upper, "MOZILLA") && Has(upper, "COMPATIBLE") ? "Other Netscape Compatible"
                                                                     : Cut(agent, kAgentNameLen - 1);
  }
  if (_stricmp(out.browser.c_str(), "Microsoft Internet Explorer") == 0)
    out.explorerVersion = ExplorerVersionName(agent.c_str());
  else if (out.browser == "Netscape")
    out.netscapeVersion = NetscapeVersionName(agent.c_str());

  const char* platform = currentPlatform ? currentPlatform : FirstRow(kPlatforms, upper);
  out.platform = platform ? platform : otherText;
  return out;
}

namespace {

// Enough for the agents of a busy site; past it the cache starts again.
constexpr size_t kAgentCacheLimit = 8192;

}  // namespace

// Answers from the recent slots first, then from the map, and classifies an agent only when both
// miss. Entries can be dropped by a later call, so the reference should not be kept beyond the
// next one.
AgentNames& AgentNameCache::Classify(RirRecord* hit, const char* others) {
  const char* otherText = others ? others : "";
  // The others text is part of the stored names, so a different one makes all of them stale.
  if (others_ != otherText) {
    Clear();
    others_ = otherText;
  }
  char* agentText = hit ? hit->lpszUserAgent : nullptr;
  size_t length = 0;
  if (agentText) {
    // The cut at a double blank, and the length, in one pass.
    length = textscan::FirstPairOfTerminated(agentText, ' ');
    // Written only over a blank: an empty agent may be the shared read-only text.
    if (agentText[length]) agentText[length] = '\0';
  }
  std::string_view agent(agentText ? agentText : "", length);
  Recent& recent = recent_[RecentSlot(agent)];
  // The slot is only a hash, so the whole agent is compared before the entry is used.
  if (recent.key && recent.key->size() == length && textscan::SameBytes(recent.key->data(), agent.data(), length))
    return *recent.names;
  auto found = names_.find(agent);
  if (found == names_.end()) {
    // Emptied before the insertion, so that the entry about to be returned survives.
    if (names_.size() >= kAgentCacheLimit) Clear();
    found = names_.emplace(std::string(agent), ClassifyAgent(hit, others)).first;
  }
  // The slot points into the map's entry instead of copying it.
  recent = {&found->first, &found->second};
  return found->second;
}

// A few bytes from each end and the middle, and the length: agents of one
// browser share long beginnings and ends. A clash costs only the map's look-up.
size_t AgentNameCache::RecentSlot(std::string_view agent) {
  const char* p = agent.data();
  const size_t n = agent.size();
  uint64_t mix = n * 0x9E3779B97F4A7C15ull;
  auto take = [&mix](uint64_t word) { mix = (mix ^ word) * 0xFF51AFD7ED558CCDull; };
  if (n >= 8) {
    uint64_t word;
    // From 8 bytes on, all three reads lie inside the text; at exactly 8 they coincide, which is
    // harmless.
    for (const char* at : {p, p + n / 2 - 4, p + n - 8}) {
      // Copied rather than read through a pointer cast, since the address may be unaligned.
      __builtin_memcpy(&word, at, sizeof word);
      take(word);
    }
  } else {
    for (size_t i = 0; i < n; ++i) take(static_cast<unsigned char>(p[i]));
  }
  // The top eight bits give 0 to 255, so slots beyond 256 would stay unused.
  return static_cast<size_t>(mix >> 56) % kRecentSlots;
}

void AgentNameCache::Clear() {
  names_.clear();
  // The slots point into the map, so they must be emptied along with it.
  for (Recent& recent : recent_) recent = {};
}

// ---- Intranet names, domain suffixes, countries

namespace {

// "*" fits any part, "*net" a part ending in net and "dial*" one beginning with dial, all without
// regard to case. A star elsewhere is an ordinary character.
bool LabelMatches(const std::string& label, const std::string& part) {
  if (label == "*") return true;
  if (!label.empty() && label[0] == '*') {
    std::string rest = label.substr(1);
    return part.size() >= rest.size() && _stricmp(part.c_str() + part.size() - rest.size(), rest.c_str()) == 0;
  }
  if (!label.empty() && label.back() == '*') {
    std::string rest = label.substr(0, label.size() - 1);
    return _strnicmp(part.c_str(), rest.c_str(), rest.size()) == 0;
  }
  return _stricmp(label.c_str(), part.c_str()) == 0;
}

// The address split at its dots; an empty part ends the split.
std::vector<std::string> DotParts(const char* address) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = address;; ++p) {
    if (*p == '.' || *p == '\0') {
      // "a..b" therefore gives just "a", and a dot at the end of the address adds no part.
      if (cur.empty()) break;
      parts.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return parts;
}

bool IntranetEntryMatches(const IntranetEntry& e, const char* address, const std::vector<std::string>& parts) {
  switch (e.kind) {
    case INTRANET_HOSTNAME: {
      // One label stands for exactly one part: "*", "corp", "com" fits "pc1.corp.com" but not
      // "a.pc1.corp.com".
      if (!e.labels || parts.size() != e.labelCount) return false;
      const char* label = e.labels;
      for (const auto& part : parts) {
        if (!LabelMatches(label, part)) return false;
        // The labels lie one behind the other, each with its own NUL, so this steps to the next.
        // The count test above keeps the walk inside them.
        label += strlen(label) + 1;
      }
      return true;
    }
    case INTRANET_SUBNET: {
      VXUI_ADDRESS_PAIR subnet{e.subnet[0], e.subnet[1]};
      // The address test comes first, so a host name never reaches the subnet comparison.
      return IsItAnIPAddr(address) && VXUI_IsAddressStringInSubnet(address, &subnet);
    }
    case INTRANET_RANGE: {
      VXUI_ADDRESS_PAIR range{e.range[0], e.range[1]};
      return IsItAnIPAddr(address) && VXUI_IsAddressStringInAddressRange(address, &range);
    }
    default:
      return false;
  }
}

// True for an empty text as well, so callers have to rule that case out where it matters.
bool AllDigits(const char* text) {
  for (; *text; ++text)
    if (!isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// The suffix DomainSuffix answers, in place; null for none.
const char* SuffixOf(const char* domain) {
  if (!domain) return nullptr;
  size_t length = strlen(domain);
  for (size_t i = length; i-- > 0;)
    if (domain[i] == '.' && length - i - 1 > 2) return AllDigits(domain + i + 1) ? nullptr : domain + i + 1;
  return nullptr;
}

}  // namespace

// The first entry that matches decides, so their order matters. name may be null when only the
// answer is wanted, and it is left untouched when nothing matches.
int MatchIntranetName(IntranetEntry* const* entries, uint16_t count, const char* clientAddress, char* name,
                      int nameSize) {
  if (!entries || !clientAddress) return 0;
  std::vector<std::string> parts = DotParts(clientAddress);
  for (uint16_t i = 0; i < count; ++i) {
    if (!entries[i] || !IntranetEntryMatches(*entries[i], clientAddress, parts)) continue;
    if (name && nameSize > 0) VXUI_BufCopy(name, entries[i]->name, nameSize);
    return 1;
  }
  return 0;
}

std::string DomainSuffix(const char* domain) {
  const char* suffix = SuffixOf(domain);
  return suffix ? suffix : "";
}

// keys and names run in parallel: the key at i belongs to the name at i. The pointer returned is
// the list's own text.
const char* LookupDomainSuffix(const char* domain, uint16_t count, char* const* keys, char* const* names) {
  // Every page hit asks: the suffix is compared where it stands.
  const char* suffix = SuffixOf(domain);
  if (!suffix || !keys || !names) return nullptr;
  for (uint16_t i = 0; i < count; ++i)
    if (keys[i] && AsciiIEquals(keys[i], suffix)) return names[i];
  return nullptr;
}

const char* VisitCountryCode(const char* companyCountry, const char* domain, uint16_t usCount,
                             char* const* usDomains, char (&buffer)[3]) {
  if (companyCountry) return companyCountry;
  if (!domain) return "";
  // Every new visit asks: the CRT's strrchr and _stricmp go byte by byte
  // under Wine, with a call per US domain.
  const size_t length = textscan::FirstOfTerminated(domain, SIZE_MAX);
  const size_t dot = textscan::LastOf(domain, length, '.');
  // Covers a domain without a dot and one that ends in a dot; below this, top has at least one
  // character.
  if (dot >= length || dot + 1 == length) return "";
  const char* top = domain + dot + 1;
  // A last part of digits means a bare IP address, which names no country.
  if (AllDigits(top)) return "";
  for (uint16_t i = 0; usDomains && i < usCount; ++i)
    if (usDomains[i] && AsciiIEquals(usDomains[i], top)) return "US";
  // Endings of three or more letters that are not on the US list say nothing about a country.
  if (top[1] && top[2]) return "";
  buffer[0] = static_cast<char>(toupper(static_cast<unsigned char>(top[0])));
  buffer[1] = static_cast<char>(toupper(static_cast<unsigned char>(top[1])));
  buffer[2] = '\0';
  return buffer;
}

std::string VisitCountry(const char* companyCountry, const char* domain, uint16_t usCount, char* const* usDomains) {
  char buffer[3];
  // The conversion to std::string copies the text before buffer goes out of scope.
  return VisitCountryCode(companyCountry, domain, usCount, usDomains, buffer);
}
