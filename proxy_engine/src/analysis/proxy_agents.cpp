// Browser, platform and robot tables of the proxy analysis.
#include "proxy_agents.h"

#include <cstring>
#include <new>

#include "ascii_case.h"

namespace {

// Agents that hold more than this are classified by their start.
constexpr size_t kTestLength = 99;
// A log of endlessly varied agents would otherwise hold them all.
constexpr size_t kMaxAgents = 100000;

struct BrowserRow {
  const char* pattern;
  const char* name;
};
// The first row whose pattern occurs gives the name, so the order counts: an agent with both MSIE
// and AOLBROWSER becomes Microsoft Internet Explorer. Patterns must be in upper case, as they are
// sought in an upper-cased copy of the agent.
constexpr BrowserRow kBrowsers[] = {
    {"WEBTV", "WebTV"},
    {"NCSA MOSAIC", "NCSA Mosaic"},
    {"QMOSAIC", "Quarterdeck Mosaic"},
    {"OMNIWEB", "OmniWeb"},
    {"IBM WEBEXPLORER", "IBM WebExplorer"},
    {"LYNX", "Lynx"},
    {"MICROSOFT INTERNET EXPLORER", "Microsoft Internet Explorer"},
    {"MSIE", "Microsoft Internet Explorer"},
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

struct PlatformRow {
  const char* pattern;
  const char* also;  // must occur too, when set
  const char* name;
};
// The first match wins here too, so the rows that name a Windows version stand before the plain
// WINDOWS ones: "Windows 95; 16bit" is Windows 95, not Windows 3.x.
constexpr PlatformRow kPlatforms[] = {
    {"WIN95", nullptr, "Windows 95"},
    {"WINDOWS 95", nullptr, "Windows 95"},
    {"WINNT", nullptr, "Windows NT"},
    {"WINDOWS NT", nullptr, "Windows NT"},
    {"WINDOWS X86", nullptr, "Windows 3.x"},
    {"WIN16", nullptr, "Windows 3.x"},
    {"WIN32", nullptr, "Windows Win32s"},
    {"WINDOWS", "16BIT", "Windows 3.x"},
    {"WINDOWS", "32BIT", "Windows Win32s"},
    {"WINDOWS", "32-BIT", "Windows Win32s"},
    {"MACINTOSH", nullptr, "Macintosh"},
    {"LINUX", nullptr, "Linux"},
    {"AIR_MOSAIC", "16BIT", "Windows 3.x"},
    {"AIR_MOSAIC", "32BIT", "Windows Win32s"},
    {"SUN", nullptr, "SunOS"},
    {"HP-UX", nullptr, "Hewlett Packard Unix (HP9000)"},
    {"X WINDOW", nullptr, "X Windows"},
    {"OS/2", nullptr, "OS/2"},
};

constexpr const char* kRobotWords[] = {"SPYDER",  "SPIDER",    "NETSITE",  "SURFBOT",   "WWW-COLLECTOR",
                                       "BACKRUB", "CRAWLER",   "ENIGMABOT", "LINKBOT",  "WEBFIND",
                                       "HAPPYBOT", "DOCUMAGIX", "WHACKER",  "OBOT"};

// Fills a fixed text field, cutting at 99 characters so that the NUL always fits. The length comes
// from the view, since a cut agent has no NUL at its end.
void Put(char* field, std::string_view text) {
  const size_t n = text.size() < ProxAgentClass::kTextSize - 1 ? text.size() : ProxAgentClass::kTextSize - 1;
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool StartsWithNoCase(std::string_view text, const char* prefix) {
  const size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(static_cast<unsigned char>(text[i])) != AsciiLower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

// The result points into the caller's text and lasts only as long as it does. Null gives an empty
// view, which is classified as no agent.
std::string_view ProxAgentText(const char* agent) {
  if (!agent) return {};
  const char* blanks = strstr(agent, "  ");
  return blanks ? std::string_view(agent, static_cast<size_t>(blanks - agent)) : std::string_view(agent);
}

void ProxBrowserVersionLabel(std::string_view agent, const char* name, char* out) {
  constexpr size_t kSize = ProxAgentClass::kTextSize;
  std::string label;
  if (AsciiIEquals(name, "Microsoft Internet Explorer")) {
    // Upper-casing keeps each character in place, so an offset found in this copy is also valid in
    // agent, from which the version is taken.
    std::string upper(agent.substr(0, 300));
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Stays when neither pattern below is found, giving "Explorer 1.x".
    std::string version = "1.";
    if (upper.find("MICROSOFT INTERNET EXPLORER/4") != std::string::npos) {
      version = "4.";
    } else if (size_t at = upper.find("MSIE "); at != std::string::npos) {
      // The major version with its dot ("MSIE 10.0" gives 10.); without
      // digits and a dot, the two characters that follow.
      size_t from = at + 5, end = from;
      while (end < upper.size() && end - from < 8 && isdigit(static_cast<unsigned char>(upper[end]))) ++end;
      // "MSIE 5.01" gives "5." and so "Explorer 5.x". When the text ends right after "MSIE ", from
      // equals its length, which substr still accepts, and the version is empty.
      if (end > from && end < upper.size() && upper[end] == '.')
        version.assign(agent.substr(from, end + 1 - from));
      else
        version.assign(agent.substr(from, 2));
    }
    label = "Explorer " + version + "x";
  } else {
    const size_t slash = agent.find('/');
    // Without a slash the search is skipped, since slash + 1 would wrap to 0 and find a dot
    // anywhere in the agent.
    const size_t dot = slash == std::string_view::npos ? slash : agent.find('.', slash + 1);
    if (dot == std::string_view::npos) {
      label = name;
    } else {
      label = std::string(name) + " ";
      // The length dot - slash takes in the dot itself: in "Mozilla/4.61" the slash is at 7 and
      // the dot at 9, so two characters, "4.", are taken and Netscape gets "Netscape 4.x".
      label.append(agent.substr(slash + 1, dot - slash));
      label += "x";
    }
  }
  const size_t n = label.size() < kSize - 1 ? label.size() : kSize - 1;
  memcpy(out, label.data(), n);
  out[n] = '\0';
}

void ProxClassifyAgent(std::string_view agent, const char* others, ProxAgentClass* out) {
  // Leaves each text empty and explorer false, so the steps below write only what they find.
  memset(out, 0, sizeof *out);
  char test[kTestLength + 1];
  const size_t n = agent.size() < kTestLength ? agent.size() : kTestLength;
  for (size_t i = 0; i < n; ++i) test[i] = static_cast<char>(toupper(static_cast<unsigned char>(agent[i])));
  test[n] = '\0';
  // The same stretch as test but in the agent's own case, for names that are shown in reports.
  const std::string_view head = agent.substr(0, n);

  // A robot is noted beside the browser and platform, not instead of them: the steps below run for
  // it as well.
  for (const char* word : kRobotWords) {
    if (!strstr(test, word)) continue;
    std::string_view name = head;
    // "LinkBot/2.0" is kept as "LinkBot". An agent that starts with Mozilla keeps its whole head,
    // because the cut would leave just "Mozilla" for each such robot.
    if (!StartsWithNoCase(agent, "Mozilla")) name = name.substr(0, name.find('/'));
    Put(out->robot, name);
    break;
  }

  if (agent.empty()) {
    // Browsers that imitate Netscape say "compatible" and go on to the table: "Mozilla/4.0
    // (compatible; MSIE 5.0)" must not count as Netscape.
    Put(out->browser, others ? others : "");
  } else if (strstr(test, "MOZILLA") && !strstr(test, "COMPATIBLE")) {
    Put(out->browser, "Netscape");
  } else {
    const char* name = nullptr;
    for (const BrowserRow& row : kBrowsers)
      if (strstr(test, row.pattern)) {
        name = row.name;
        break;
      }
    // An agent that no row knows and that lacks MOZILLA serves as its own browser name, up to 99
    // characters.
    if (name)
      Put(out->browser, name);
    else if (strstr(test, "MOZILLA"))
      Put(out->browser, "Other Netscape Compatible");
    else
      Put(out->browser, head);
  }

  if (AsciiIEquals(out->browser, "Microsoft Internet Explorer")) {
    out->explorer = true;
    // The full agent is passed, not the 99 tested characters, so a version further along is still
    // found.
    ProxBrowserVersionLabel(agent, out->browser, out->version);
  } else if (AsciiIEquals(out->browser, "Netscape")) {
    ProxBrowserVersionLabel(agent, out->browser, out->version);
  }

  const char* platform = nullptr;
  for (const PlatformRow& row : kPlatforms)
    if (strstr(test, row.pattern) && (!row.also || strstr(test, row.also))) {
      platform = row.name;
      break;
    }
  Put(out->platform, platform ? platform : (others ? others : ""));
}

const ProxAgentClass* ProxAgentCache::Classify(const char* agent) {
  const std::string_view text = ProxAgentText(agent);
  if (auto found = known_.find(text); found != known_.end()) return &found->second;
  try {
    // At the limit the whole table is dropped and filled afresh. This ends every class handed out
    // before, which is why a caller may not keep the pointer over another call.
    if (known_.size() >= kMaxAgents) known_.clear();
    // The key is a copy of its own, since text points into the caller's agent.
    ProxAgentClass& c = known_.try_emplace(std::string(text)).first->second;
    ProxClassifyAgent(text, others_.c_str(), &c);
    return &c;
  } catch (const std::bad_alloc&) {
    // Still classified, only not kept.
    ProxClassifyAgent(text, others_.c_str(), &scratch_);
    return &scratch_;
  }
}
