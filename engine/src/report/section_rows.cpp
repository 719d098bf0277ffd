// Report variables of the section rows: the hand-off of each section's
// names to the section driver with its table, the advertising rows, the
// ZAZidiro joins of the user rows, and the description, line and column
// markers.
#include <cstdio>
#include <cstring>

#include "report_frame.h"
#include "report_sections.h"
#include "report_session.h"
#include "run_context.h"
#include "report_vars.h"
#include "report_writer_pending.h"
#include "zazidiro_lookup.h"
#include "section_driver.h"
#include "section_access.h"

namespace {

// Finds which section a row variable belongs to and passes it to the section driver with that
// section's table, number and first row. Plain sections go through ordered prefix tables, while
// user rows can be joined with looked-up columns and advertising rows combine three tables by
// label. The joined rows depend on call order: the description variable picks the row and does the
// lookup, and the count and data variables after it read what it left in a shared state. Layout
// markers are answered separately, from the report style and the profile. In these resolvers 1
// means answered and -1 means the name belongs to someone else.
constexpr uint32_t kTopUsersTable = 0xFFFF;

struct SectionRoute {
  // Used twice: to recognise the variable and, passed on as the section name, to mark where the
  // driver's suffix begins.
  const char* prefix;
  uint32_t table;  // kTopUsersTable: the top-users table
  // The driver's index into the run's sections, kept apart from table because the top-users table
  // has no number of its own.
  uint16_t number;
  uint32_t firstRow;
};

// Tested in this order; the weekday, bandwidth, user and ad groups are
// handled around them.
const SectionRoute kRoutesBeforeUsers[] = {
    {"TopHours", 1, 1, 0},
    {"TopExtensions", 2, 2, 0},
    {"Top404Errors", 41, 41, 0},
    {"TopBandwidth", 37, 37, 0},
    {"TopSearchKeyPhrasesEngineDetail", 43, 43, 0},
    {"TopSearchKeywordsEngineDetail", 39, 39, 0},
    {"TopSearchEnginesKeyPhraseDetail", 44, 44, 0},
    {"TopSearchEnginesKeywordDetail", 40, 40, 0},
    {"TopSearchEngines", 40, 40, 0},
    {"TopSearchKeywords", 39, 39, 0},
    {"TopSearchKeyPhrases", 43, 43, 0},
    // The template names this chapter too; its rows are table 44's engines.
    {"TopSearchPhraseEngines", 44, 44, 0},
    {"TopSuffixes", 3, 3, 0},
    {"TopCities", 14, 14, 0},
    {"TopStates", 15, 15, 0},
    {"TopVisitors", 16, 16, 0},
    {"TopServerErrors", 17, 17, 0},
    {"TopClientErrors", 18, 18, 0},
    {"TopFormErrors", 19, 19, 0},
    {"RefererLogTopReferers", 11, 11, 0},
    {"TopReferers", 11, 11, 0},
    {"RefererLogTopReferingSites", 23, 23, 0},
    {"TopReferingSites", 23, 23, 0},
    {"AgentLogTopBrowsers", 12, 12, 0},
    {"TopBrowsers", 12, 12, 0},
    {"TopUserSessions", kTopUsersTable, 0, 0},
};
// The shown totals of "TopCompanies" start at row 1 and leave row 0 out. "TopBottom" uses the same
// table as "TopDocuments"; the driver tells them apart by name.
const SectionRoute kRoutesAfterUsers[] = {
    {"AgentLogTopPlatforms", 13, 13, 0}, {"TopPlatforms", 13, 13, 0},  {"TopCompanies", 9, 9, 1},
    {"TopCountries", 4, 4, 0},           {"TopForms", 5, 5, 0},        {"TopDownloads", 6, 6, 0},
    {"TopDocuments", 7, 7, 0},           {"TopDatabases", 42, 42, 0},  {"TopDirectory", 8, 8, 0},
    {"TopBottom", 7, 7, 0},              {"TopEntry", 25, 25, 0},      {"TopExit", 26, 26, 0},
    {"TopSinglePage", 27, 27, 0},        {"TopPaths", 38, 38, 0},
};
// The names with "AgentLog" in front and the short ones are two spellings for the same table.
const SectionRoute kRoutesAfterAds[] = {
    {"TopAdClicks", 30, 30, 0},        {"TopAdViews", 31, 31, 0},         {"AgentLogTopSpiders", 32, 32, 0},
    {"TopSpiders", 32, 32, 0},         {"AgentLogTopNetscape", 33, 33, 0}, {"TopNetscape", 33, 33, 0},
    {"AgentLogTopExplorer", 34, 34, 0}, {"TopExplorer", 34, 34, 0},       {"TopUploads", 35, 35, 0},
};

struct JoinState {
  // The row the last description variable settled on; the count columns of the same line read it.
  uint32_t currentRow = 0;
  // The next row to try when only joined rows are shown. It runs on from one description variable
  // to the next.
  uint32_t nextRow = 0;
  // The columns found for currentRow, empty when the lookup found nothing.
  std::string lookup;
};
// The writer's place in the joined rows; reset as each report starts, and
// one writer works at a time (CurrentReportRun).
JoinState g_authJoin, g_domainJoin;

SummaryTable* RouteTable(AnalysisTables* t, uint32_t table) {
  return table == kTopUsersTable ? t->Template.TopUsersPtr : GetSummaryTable(t, table);
}

int Hand(ReportSession* s, AnalysisTables* t, const char* name, std::string& out, int* flag, RIR_STATUS_CALLBACK st,
         const SectionRoute& r) {
  // The driver's return value is always 0 and says nothing, so Hand reports the variable as
  // answered even when the driver only set the flag.
  ResolveSectionVariable(s, t, out, name, r.prefix, RouteTable(t, r.table), r.number, r.firstRow, flag, st);
  return 1;
}

int TryRoutes(const SectionRoute* routes, size_t n, ReportSession* s, AnalysisTables* t, const char* name,
              std::string& out, int* flag, RIR_STATUS_CALLBACK st) {
  // The first match wins, so longer prefixes have to stand before shorter ones. If
  // "TopSearchEngines" came first, "TopSearchEnginesKeywordDetailHits" would be cut there and
  // reach the driver with the wrong section name.
  for (size_t k = 0; k < n; ++k)
    if (Starts(name, routes[k].prefix)) return Hand(s, t, name, out, flag, st, routes[k]);
  return -1;
}

bool InForce(const ZAZidiro* block) { return block && block->ZAZidiroEnabled != 0; }

// The joined columns as page text: each column escaped, "<BR>" between.
std::string JoinedText(const AnalysisTables* t, const std::string& lookup) {
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t br = lookup.find("<BR>", at);
    // The separator is left out of the escaping, which would otherwise turn it into visible text.
    out += PageText(t, lookup.substr(at, br == std::string::npos ? std::string::npos : br - at));
    if (br == std::string::npos) return out;
    out += "<BR>";
    at = br + 4;
  }
}

struct Join {
  // Also the prefix from which the description and count variable names are built.
  const char* table;      // "TopUsers" or "TopAuthUsers"
  const char* title;      // title and data variable prefixes
  const char* data;
  const char* close;
  // Serves as table number and section number alike.
  uint32_t tableNumber;
  // Chooses the domain side or the signed-in user side: the profile's block, the row state and the
  // lookup calls all follow it and must stay matched.
  bool domain;
};

int ResolveJoin(const Join& j, ReportSession* s, AnalysisTables* t, const char* name, std::string& out, int* flag,
                RIR_STATUS_CALLBACK st) {
  AnalysisProfile* profile = s ? s->profile : nullptr;
  ZAZidiro* block = profile ? (j.domain ? profile->lpZAZidiroIP : profile->lpZAZidiroAuthUser) : nullptr;
  JoinState& state = j.domain ? g_domainJoin : g_authJoin;
  const SectionRoute route{j.table, j.tableNumber, static_cast<uint16_t>(j.tableNumber), 0};
  SummaryTable* table = GetSummaryTable(t, j.tableNumber);
  const std::string desc = std::string(j.table) + "Desc";
  if (Starts(name, desc.c_str())) {
    // Without a join in force, or when the connection or query cannot be made ready, the row is
    // answered as in any plain section.
    if (!InForce(block)) return Hand(s, t, name, out, flag, st, route);
    bool ready = ZAZidiro_Connect(block) &&
                 (j.domain ? ZAZidiro_PrepareIPQuery(profile) : ZAZidiro_PrepareAuthUserQuery(profile));
    if (!ready) return Hand(s, t, name, out, flag, st, route);
    // Otherwise the data variable could show the previous row's columns beside this row.
    state.lookup.clear();
    std::string rowName = name;
    // Runs once when all rows are shown. When only joined rows are wanted it steps on until a row
    // has a match or the rows run out. If rows 0 and 1 have no match and row 2 has one, the first
    // description shows row 2, and the next one starts at row 3.
    do {
      if (block->ZAZidiroShowOnlyZAZidiro == 0) {
        state.currentRow = ParseBracketNumber(name);
      } else {
        // The number in the template is ignored in this mode, since rows without a match are
        // skipped; the name is rebuilt with the row really used.
        state.currentRow = state.nextRow++;
        rowName = desc + "[" + std::to_string(state.currentRow) + "]";
      }
      Hand(s, t, rowName.c_str(), out, flag, st, route);
      // The key is the raw label from the table, because out already holds the text prepared for
      // the page.
      const std::string key = ItemLabel(table, 0, state.currentRow);
      int found = j.domain ? ZAZidiro_LookupIP(profile, key.c_str(), state.lookup)
                           : ZAZidiro_LookupAuthUser(profile, key.c_str(), state.lookup);
      // Drops whatever a failed lookup wrote, as the loop below takes any text here for a match.
      if (!found) state.lookup.clear();
    } while (!out.empty() && block->ZAZidiroShowOnlyZAZidiro == 1 && state.lookup.empty());
    return 1;
  }
  for (const char* column : {"Hits", "AsPercent", "Users"}) {
    const std::string prefix = std::string(j.table) + column;
    if (!Starts(name, prefix.c_str())) continue;
    // Here the template's row number no longer fits the line shown. If the description moved on to
    // row 3, "Hits[1]" has to be read as "Hits[3]", so the description must be resolved before its
    // counts.
    if (InForce(block) && block->ZAZidiroShowOnlyZAZidiro) {
      const std::string rowName = prefix + "[" + std::to_string(state.currentRow) + "]";
      return Hand(s, t, rowName.c_str(), out, flag, st, route);
    }
    return Hand(s, t, name, out, flag, st, route);
  }
  // Title, data and close variables are tested before the final hand-off, since some of them begin
  // with the table's own name and would reach the driver as unknown suffixes. Without a join the
  // title is answered with out left as it came.
  if (Starts(name, j.title)) {
    if (InForce(block)) out = PageText(t, block->ZAZidiroReportTitle);
    return 1;
  }
  if (Starts(name, j.data)) {
    // Reads the text the line's description variable found, and says "N/A" when that row had no
    // match.
    if (InForce(block)) out = state.lookup.empty() ? "N/A" : JoinedText(t, state.lookup);
    return 1;
  }
  if (Starts(name, j.close)) {
    ZAZidiro_Disconnect();
    return 1;
  }
  return Hand(s, t, name, out, flag, st, route);
}

int ResolveAds(ReportSession* s, AnalysisTables* t, const char* name, std::string& out, int* flag,
               RIR_STATUS_CALLBACK st) {
  const SectionRoute route{"TopAds", 29, 29, 0};
  // These need just the ad table and go to the driver. The names left over compare ads with their
  // views and clicks.
  for (const char* p : {"TopAdsDesc", "TopAdsGraph", "TopAdsDebugTableName", "TopAdsDebugElemCount", "TopAdsDebugElemNameSize",
                        "TopAdsDebugElemSize", "TopAdsBeginSection", "TopAdsEndSection", "TopAdsBeginChapter",
                        "TopAdsEndChapter"})
    if (Starts(name, p)) return Hand(s, t, name, out, flag, st, route);
  const SummaryTable* ads = GetSummaryTable(t, 29);
  const SummaryTable* clicks = GetSummaryTable(t, 30);
  const SummaryTable* views = GetSummaryTable(t, 31);
  const uint32_t all = ads ? ads->vxCount : 0;
  // One row more than the section's RowCount, the same rule the driver uses for its shown rows.
  const uint32_t shown = (t ? AnalysisTables_Run(t).sections[SECTION_TopAds].RowCount : 0u) + 1u;
  // Takes the labels of the ad rows and adds up the counts those labels have in the view table,
  // and below in the click table, so the sums follow the ads shown and not the other tables'
  // order.
  const uint32_t viewHits = SumHitsByLabel(ads, shown, 0, views), viewUsers = SumUsersByLabel(ads, shown, 0, views);
  const uint32_t clickHits = SumHitsByLabel(ads, shown, 0, clicks), clickUsers = SumUsersByLabel(ads, shown, 0, clicks);
  // The sums over all ads are the base of the percentages, so the shown ads may come to less than
  // 100 percent.
  const uint32_t allViewHits = SumHitsByLabel(ads, all, 0, views), allClickHits = SumHitsByLabel(ads, all, 0, clicks);
  // Total names carry no row number, so they are compared whole and answered before a row label is
  // looked for.
  if (Is(name, "TopAds_Views_TotalUsers")) return out = FormatThousands(viewUsers), 1;
  if (Is(name, "TopAds_Views_TotalHits")) return out = FormatThousands(viewHits), 1;
  if (Is(name, "TopAds_Views_TotalAsPercent")) return out = FormatPercent(viewHits, allViewHits), 1;
  if (Is(name, "TopAds_Clicks_TotalUsers")) return out = FormatThousands(clickUsers), 1;
  if (Is(name, "TopAds_Clicks_TotalHits")) return out = FormatThousands(clickHits), 1;
  if (Is(name, "TopAds_Clicks_TotalAsPercent")) return out = FormatPercent(clickHits, allClickHits), 1;
  // Clicks measured against views: 5 clicking users out of 200 viewing users are 2.5 percent
  // before formatting.
  if (Is(name, "TopAds_ClickThru_TotalUsers")) return out = FormatPercent(clickUsers, viewUsers), 1;
  if (Is(name, "TopAds_ClickThru_TotalHits")) return out = FormatPercent(clickHits, viewHits), 1;

  const std::string label = ItemLabel(ads, 0, ParseBracketNumber(name));
  // A row past the last ad counts as answered, with out left as it came and the flag not set.
  if (label.empty()) return 1;
  const char* L = label.c_str();
  // Answers one row's columns from the view or the click table; a name with an unknown column
  // shows the ad's label.
  auto against = [&](const SummaryTable* table, uint32_t allHits, const char* kind) {
    std::string base = std::string("TopAds_") + kind + "_";
    if (Starts(name, (base + "Hits").c_str())) out = FormatThousands(HitsOfLabel(table, L));
    else if (Starts(name, (base + "Users").c_str())) out = FormatThousands(UsersOfLabel(table, L));
    else if (Starts(name, (base + "AsPercent").c_str())) out = FormatPercent(HitsOfLabel(table, L), allHits);
    else out = PageText(t, label);
  };
  if (Starts(name, "TopAds_Views_")) against(views, allViewHits, "Views");
  else if (Starts(name, "TopAds_Clicks_")) against(clicks, allClickHits, "Clicks");
  else if (Starts(name, "TopAds_ClickThru_Hits")) out = FormatPercent(HitsOfLabel(clicks, L), HitsOfLabel(views, L));
  else if (Starts(name, "TopAds_ClickThru_Users")) out = FormatPercent(UsersOfLabel(clicks, L), UsersOfLabel(views, L));
  else if (Starts(name, "TopAds_ClickThru_")) out = "0%";
  else out = PageText(t, label);
  return 1;
}

}  // namespace

void ResetZAZidiroRowState() {
  // Without this, a report that shows only joined rows would start at the row where the one before
  // it stopped.
  g_authJoin = JoinState();
  g_domainJoin = JoinState();
}

int ResolveSectionRowVariable(ReportSession* s, AnalysisTables* t, const char* name, std::string& out, int* flag,
                              RIR_STATUS_CALLBACK st) {
  // Called twice with a different last argument, here ahead of the "TopWeekdays" hand-off and
  // again after it; 0 or more means the name was answered.
  int r = ResolveWeekdayHoursVariable(t, name, out, true);
  if (r >= 0) return r;
  if (Starts(name, "TopWeekdays")) return Hand(s, t, name, out, flag, st, {"TopWeekdays", 0, 0, 0});
  if (Starts(name, "ServerStats")) {
    const AnalysisProfile* profile = s ? s->profile : nullptr;
    // With fewer than two servers there is nothing to compare, so the chapter is taken out here
    // before the driver could decide to keep it.
    if (Starts(name, "ServerStatsEndChapter") && (!profile || ServerList_Count(&profile->Servers) < 2)) {
      out = "%%RemoveChapter%%";
      *flag = 1;
      return 1;
    }
    return Hand(s, t, name, out, flag, st, {"ServerStats", 37, 37, 0});
  }
  r = ResolveWeekdayHoursVariable(t, name, out, false);
  if (r >= 0) return r;
  if (Starts(name, "TopBandwidth")) {
    r = ResolveBandwidthVariable(t, name, out, flag);
    // Names this resolver does not know go on to the prefix table, which has a "TopBandwidth"
    // entry as well.
    if (r >= 0) return r;
  }
  r = TryRoutes(kRoutesBeforeUsers, sizeof kRoutesBeforeUsers / sizeof *kRoutesBeforeUsers, s, t, name, out, flag, st);
  if (r >= 0) return r;
  // The close names do not begin with the table's name, so they have to be tested for by
  // themselves.
  if (Starts(name, "TopAuthUsers") || Starts(name, "Close_ZAZidiroAuthUser"))
    return ResolveJoin({"TopAuthUsers", "TopAuthUsersZAZidiroTitle", "TopAuthUsersZAZidiroData",
                        "Close_ZAZidiroAuthUser", 36, false},
                       s, t, name, out, flag, st);
  if (Starts(name, "TopUsers") || Starts(name, "TopUserZAZidiro") || Starts(name, "Close_ZAZidiroDomain"))
    return ResolveJoin({"TopUsers", "TopUserZAZidiroTitle", "TopUserZAZidiroData", "Close_ZAZidiroDomain", 10, true},
                       s, t, name, out, flag, st);
  r = TryRoutes(kRoutesAfterUsers, sizeof kRoutesAfterUsers / sizeof *kRoutesAfterUsers, s, t, name, out, flag, st);
  if (r >= 0) return r;
  if (Starts(name, "TopAds") && !Starts(name, "TopAdClicks") && !Starts(name, "TopAdViews"))
    return ResolveAds(s, t, name, out, flag, st);
  return TryRoutes(kRoutesAfterAds, sizeof kRoutesAfterAds / sizeof *kRoutesAfterAds, s, t, name, out, flag, st);
}

int ResolveLayoutMarkerVariable(ReportSession* s, AnalysisTables* t, const char* name, std::string& out, int* flag) {
  // Sets the flag together with the text; the branches that return 1 directly leave both as they
  // came.
  auto marker = [&](const char* text) {
    out = text;
    *flag = 1;
    return 1;
  };
  const ReportStyle& style = t->Report.style;
  const AnalysisProfile* profile = s ? s->profile : nullptr;
  const bool authJoin = profile && InForce(profile->lpZAZidiroAuthUser);
  const bool domainJoin = profile && InForce(profile->lpZAZidiroIP);
  if (Starts(name, "BeginShortDescription") || Starts(name, "BeginLongDescription")) return marker("%%BookMarkColumn%%");
  // Short and long description exclude each other: longDescription removes the short one at its
  // end marker, and without it the next line removes the long one.
  if (Starts(name, "EndShortDescription")) return style.longDescription ? marker("%%RemoveColumn%%") : 1;
  if (Starts(name, "EndLongDescription")) return style.longDescription ? 1 : marker("%%RemoveColumn%%");
  if (Starts(name, "BeginLine_")) return marker("%%BookMarkLine%%");
  if (Starts(name, "TopOfFile_")) {
    // Keeps what follows the ten characters of "TopOfFile_", cut to the field's size if it is
    // longer.
    snprintf(t->Report.page.topOfFileName, sizeof t->Report.page.topOfFileName, "%s", name + 10);
    return marker("%%TopOfFile%%");
  }
  if (Starts(name, "BottomOfFile_")) return marker("");
  if (Starts(name, "EndLine_")) {
    if (Starts(name, "EndLine_TopClientErrorsDesc") || Starts(name, "EndLine_TopServerErrorsDesc") ||
        Starts(name, "EndLine_Top404ErrorsDescURL") || Starts(name, "EndLine_TopCountriesDesc")) {
      if (ParseBracketSecondNumber(name) > 0) return marker("%%RemoveLine%%");
    } else if (Starts(name, "EndLine_TopCountriesServerName2Sorted") ||
               Starts(name, "EndLine_TopClientErrorsServerName2") || Starts(name, "EndLine_Top404ErrorsServerName2") ||
               Starts(name, "EndLine_TopServerErrorsServerName2")) {
      // Lines that name a server are dropped when there are fewer than two servers to tell apart.
      if (!profile || ServerList_Count(&profile->Servers) < 2) return marker("%%RemoveLine%%");
    }
    return 1;
  }
  if (Starts(name, "BeginColumn_")) return marker("%%BookMarkColumn%%");
  if (Starts(name, "EndColumn_")) {
    // A column goes when the style switches it off, when the join that fills it is not in force,
    // or, for the logo, when no picture is set.
    if ((Starts(name, "EndColumn_Hits") && !style.columns[kColumnHits]) ||
        (Starts(name, "EndColumn_PercentOfTotal") && !style.columns[kColumnPercent]) ||
        (Starts(name, "EndColumn_UserSessions") && !style.columns[kColumnUsers]) ||
        (Starts(name, "EndColumn_ZAZidiroAuthUsers") && !authJoin) ||
        (Starts(name, "EndColumn_ZAZidiroDomain") && !domainJoin) ||
        (Starts(name, "EndColumn_Logo") && !style.logoPicture[0]))
      return marker("%%RemoveColumn%%");
    return 1;
  }
  if (Starts(name, "ColumnCount_")) {
    // Starts from the number in brackets and takes off one for each hidden column named by the
    // letters between the underscore and the bracket. "ColumnCount_HPUDA[6]" with the percent
    // column off and no user join gives 6 - 1 - 1 = 4.
    int value = ParseBracketNumber(name);
    const char* open = strchr(name, '[');
    // The letters begin after the twelve characters of "ColumnCount_". Without a bracket the loop
    // does not run.
    for (const char* c = name + 12; open && c < open; ++c) {
      const char u = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
      // Looks one letter ahead, but never past the bracket, because "DA" and "DI" are codes of two
      // letters.
      const char next = c + 1 < open ? static_cast<char>(toupper(static_cast<unsigned char>(c[1]))) : '\0';
      if (u == 'D' && next == 'A') {
        if (!authJoin) --value;
        // Steps over the second letter, so the pair is read as one code.
        ++c;
      } else if (u == 'D' && next == 'I') {
        if (!domainJoin) --value;
        ++c;
      } else if (u == 'H' && !style.columns[kColumnHits]) {
        --value;
      } else if (u == 'P' && !style.columns[kColumnPercent]) {
        --value;
      } else if (u == 'U' && !style.columns[kColumnUsers]) {
        --value;
      }
    }
    out = std::to_string(value);
    return 1;
  }
  return -1;
}
