// Classification rules of the per-hit analysis; see hit_classify.h.
#include "hit_classify.h"

#include <cctype>
#include <cstring>

namespace {

// Breaks a URL that names a Domino database into its parts by plain string cuts, without decoding
// anything. SplitDominoURL does the work and touches no shared state; ParseDominoURL stores its
// result in this one variable, which LastDominoParts hands out by reference, so the next parse or
// clear changes what earlier callers hold.
DominoParts g_domino;

// Needs at least one dot and otherwise only digits and lower-case a to f: "1f.2c" passes, "1f2c"
// and "1F.2C" do not.
bool IsHexIdSegment(const std::string& s) {
  if (s.find('.') == std::string::npos) return false;
  for (char c : s)
    if (!(c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Cuts the last '/'-separated segment off rest and returns it.
std::string CutLastSegment(std::string& rest) {
  size_t slash = rest.rfind('/');
  std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
  rest.resize(slash == std::string::npos ? 0 : slash);
  return last;
}

}  // namespace

const DominoParts& LastDominoParts() { return g_domino; }
void ClearDominoParts() { g_domino = DominoParts(); }

// Takes the first ".nsf" in either case whatever follows it, unlike SplitDominoURL, which passes
// over "a.nsfx".
int FindNsf(const char* text) {
  if (!text) return -1;
  for (const char* p = text; *p; ++p)
    if (*p == '.' && _strnicmp(p, ".nsf", 4) == 0) return static_cast<int>(p - text);
  return -1;
}

DominoParts SplitDominoURL(const char* url) {
  DominoParts parts;
  if (!url) return parts;
  // The database ends at the first ".nsf" followed by the end, '/' or '?'.
  const char* nsf = nullptr;
  for (const char* p = url; *p; ++p) {
    if (*p == '.' && _strnicmp(p, ".nsf", 4) == 0 && (p[4] == '\0' || p[4] == '/' || p[4] == '?')) {
      nsf = p;
      break;
    }
  }
  if (!nsf) return parts;
  std::string dbPath(url, nsf + 4);
  std::string rest, commandText;
  char after = nsf[4];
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
  if (!rest.empty()) {
    size_t lastSlash = rest.rfind('/');
    std::string last = lastSlash == std::string::npos ? rest : rest.substr(lastSlash + 1);
    if (IsHexIdSegment(last)) {
      // With "a/b/1f.2c" the id is dropped, beforeDocId and lastSegment both become "b", and view
      // keeps "a".
      CutLastSegment(rest);
      size_t s = rest.rfind('/');
      parts.beforeDocId = s == std::string::npos ? rest : rest.substr(s + 1);
    }
    parts.lastSegment = CutLastSegment(rest);
    parts.view = rest.substr(0, kDominoViewLen - 1);
  }
  // "OpenView&Start=1&Count=30" gives command "OpenView" and arguments "Start=1&Count=30"; only
  // the first run of separators is cut.
  size_t end = commandText.find_first_of("& ");
  parts.command = commandText.substr(0, end);
  if (end != std::string::npos) {
    size_t args = commandText.find_first_not_of("& ", end);
    if (args != std::string::npos) parts.arguments = commandText.substr(args);
  }
  return parts;
}

int ParseDominoURL(const char* url) {
  g_domino = SplitDominoURL(url);
  return 0;
}
