#!/usr/bin/env python3
"""Writes the proxy module's report template and its English report language:
template.var, ENGLISH.RPL with its pristine copy ENGLISH.ORG, and LANG.TRE,
the outline the report-language editor shows. One description of the
sections below makes all four, so a text the template names always exists.

usage: proxy_template.py OUT_DIR
"""
import sys
from pathlib import Path

# Chapters of the contents page, in report order.
CHAPTERS = [
    ("Summary", "Report Summary"),
    ("Time", "Activity by Time"),
    ("Users", "Users and Sessions"),
    ("Sites", "Sites Visited"),
    ("Files", "Files and Transfers"),
    ("Places", "Where the Sites Are"),
    ("Search", "Searches"),
    ("Cache", "Proxy and Cache"),
    ("Errors", "Errors"),
    ("Agents", "Browsers and Platforms"),
]

# Table columns: the variable suffix, its heading, whether it is a number,
# and the style switch that may leave it out.
COLUMNS = {
    "Hits": ("Hits", True, "Hits"),
    "AsPercent": ("% of Hits", True, "PercentOfTotal"),
    "Users": ("User Sessions", True, "UserSessions"),
    "Bytes": ("K Bytes", True, None),
    "Time": ("Time", True, None),
}
SWITCH_BEGIN = {"Hits": "Hits", "PercentOfTotal": "Percent", "UserSessions": "Users"}

# prefix, chapter, title, item heading, what the section tells, chart or
# None, first row, rows, columns.
SECTIONS = [
    ("TopWeekdays", "Time", "Activity by Day of the Week", "Day",
     "How the traffic through the proxy divides between the days of the week, and between working days and the "
     "weekend.", "BARS, {%s}, 3D, Items{%s}, Hits{%s}, 0-6", 0, 7, ["Hits", "AsPercent", "Users"]),
    ("TopHours", "Time", "Activity by Hour of the Day", "Hour",
     "The hours of the day in which the internet connection was used, summed over the report period.",
     "BARS, {%s}, 2D, Items{%s}, Hits{%s}, 0-23", 0, 24, ["Hits", "AsPercent", "Users"]),
    ("TopBandwidth", "Time", "Bandwidth over Time", "Period",
     "The kilobytes that came from the internet in each period of the report.",
     "AREA, {%s}, 3D, Timeline{%s}, Bytes{%s}, 0-0", 0, 32, None),
    ("TopUserSessions", "Users", "Open Surf Sessions", "User",
     "The users whose surf sessions were still open when the log ended, with what each session did so far.",
     None, 0, 10, ["Hits", "Bytes"]),
    ("TopUsers", "Users", "Most Active Users", "User",
     "The computers that used the proxy most, by the number of hits, with the traffic and the time each spent "
     "surfing.", "BARS, {%s}, 3D, Items{%s}, Hits{%s}, 0-9", 0, 20, ["Hits", "AsPercent", "Users", "Bytes", "Time"]),
    ("TopUsersSiteDetail", "Users", "Users and the Sites They Visited", "User",
     "For each of the most active users, the sites visited, the longest visited first.", None, 0, 10,
     ["Detail"]),
    ("TopAuthUsers", "Users", "Most Active Authenticated Users", "User name",
     "The users who logged on to the proxy, by the number of hits.",
     "BARS, {%s}, 3D, Items{%s}, Hits{%s}, 0-9", 0, 20, ["Hits", "AsPercent", "Users", "Bytes", "Time"]),
    ("TopAuthUsersSiteDetail", "Users", "Authenticated Users and the Sites They Visited", "User name",
     "For each authenticated user, the sites visited, the longest visited first.", None, 0, 10, ["Detail"]),
    ("TopVisitedSites", "Sites", "Most Visited Sites", "Site",
     "The sites that the users reached through the proxy, by the number of hits.",
     "BARS, {%s}, 3D, Items{%s}, Hits{%s}, 0-9", 0, 20, ["Hits", "AsPercent", "Users", "Bytes"]),
    ("TopVisitedSitesUserDetail", "Sites", "Sites and the Users Who Visited Them", "Site",
     "For each of the most visited sites, the users who visited it, the longest visit first.", None, 0, 10,
     ["Detail"]),
    ("TopVisitedSitesAuthUsersDetail", "Sites", "Sites and the Authenticated Users Who Visited Them", "Site",
     "For each of the most visited sites, the authenticated users who visited it, the longest visit first.", None,
     0, 10, ["Detail"]),
    ("TopCompanies", "Users", "Organizations of the Users", "Computer",
     "The organizations that the users' computers belong to, as the company database names them.",
     None, 1, 10, ["Title", "Hits", "AsPercent", "Users"]),
    ("TopDocuments", "Files", "Most Requested Documents", "Document",
     "The pages and documents that were requested most.", None, 0, 20, ["Hits", "AsPercent", "Users"]),
    ("TopDirectory", "Files", "Most Requested Folders", "Folder",
     "The folders of the sites whose files were requested most.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopDownloads", "Files", "Most Downloaded Files", "File",
     "Programs and archives fetched through the proxy.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopUploads", "Files", "Uploads", "Address",
     "What the users sent out through the proxy.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopExtensions", "Files", "File Types", "Type",
     "The kinds of files requested, by their extension.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-7", 0, 15, ["Hits", "AsPercent", "Bytes"]),
    ("TopCountries", "Places", "Countries of the Sites Visited", "Country",
     "The countries of the sites visited, by their domain.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-5", 0, 15, ["Hits", "AsPercent", "Users"]),
    ("TopVisitors", "Places", "Sites by Origin", "Origin",
     "The sites visited, split into home, foreign and unknown.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopSuffixes", "Places", "Organization Types", "Type",
     "The kinds of organizations visited, by the last part of the site's name.",
     "PIE, {%s}, 2D, Items{%s}, Hits{%s}, 0-7", 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopCities", "Places", "Cities of the Sites Visited", "City",
     "The cities of the home country's sites visited.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopStates", "Places", "States of the Sites Visited", "State",
     "The states of the sites visited in the United States.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopSearchEngines", "Search", "Search Engines Used", "Search engine",
     "The search engines that the users asked.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-5", 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopSearchKeywords", "Search", "Words Searched For", "Word",
     "The words that the users searched for.", None, 0, 20, ["Hits", "AsPercent", "Users"]),
    ("SummaryProxyStatus", "Cache", "Where the Answers Came From", "Source",
     "Whether each request was answered from the internet or from the proxy's cache.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-3", 0, 4, ["Hits", "AsPercent", "Bytes"]),
    ("DetailedProxyStatus", "Cache", "Proxy Results in Detail", "Result",
     "Every result that the proxy recorded for a request.", None, 0, 15, ["Hits", "AsPercent", "Bytes"]),
    ("ProxyStatus", "Cache", "Proxy Results at a Glance", "Result",
     "The ten most frequent proxy results as a chart.",
     "BARS, {%s}, 2D, Items{%s}, Hits{%s}, 0-9", 0, 10, None),
    ("TopServerErrors", "Errors", "Server Errors", "Error",
     "Requests that the remote servers could not answer.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopClientErrors", "Errors", "Request Errors", "Error",
     "Requests that were refused or that asked for something missing.", None, 0, 10,
     ["Hits", "AsPercent", "Users"]),
    ("TopBrowsers", "Agents", "Browsers", "Browser",
     "The browsers that made the requests.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-5", 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopExplorer", "Agents", "Versions of the Microsoft Browser", "Version",
     "The versions of the one browser family.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopNetscape", "Agents", "Versions of the Netscape Browser", "Version",
     "The versions of the other browser family.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopPlatforms", "Agents", "Platforms", "Platform",
     "The operating systems of the users' computers.",
     "PIE, {%s}, 3D, Items{%s}, Hits{%s}, 0-5", 0, 10, ["Hits", "AsPercent", "Users"]),
    ("TopSpiders", "Agents", "Robots", "Robot",
     "Programs that fetched pages on their own.", None, 0, 10, ["Hits", "AsPercent", "Users"]),
]

# The statistics blocks: a label and the value variables of each row.
STATS = [
    ("GeneralStats", "General Statistics", "The report at a glance.", [
        ("Profile", "%%TitleLogDescription%%"),
        ("Report period", "%%HeaderReportRange%%"),
        ("Report made on", "%%HeaderGeneratedOn%%"),
        ("Total hits", "%%HeaderTotalHits%%"),
        ("K bytes from the internet", "%%HeaderTotalBytesTransferred%%"),
        ("Users", "%%HeaderTotalUniqueUsers%%"),
        ("Sites visited", "%%HeaderTotalSitesVisited%%"),
        ("Surf sessions", "%%HeaderTotalSurfSessions%%"),
        ("Average surf session", "%%HeaderAverageUsersTime%%"),
        ("Documents requested", "%%HeaderPageTotalPageImpressions%%"),
        ("Home country", "%%HeaderCountry%%"),
        ("Sessions to home sites", "%%HeaderUSAUsersPercent%%"),
        ("Sessions to foreign sites", "%%HeaderInternationalUsersPercent%%"),
        ("Sessions of unknown origin", "%%HeaderOriginUnknownUsersPercent%%"),
    ]),
    ("ActivityStats", "Activity Statistics", "Averages per day of the report period.", [
        ("Hits per day", "%%HeaderAvgHits%%"),
        ("Successful hits per day", "%%HeaderAverageHitsPerDay%%"),
        ("K bytes per day", "%%HeaderAvgBytesTransferred%%"),
        ("Users per day", "%%HeaderAvgUniqueUsers%%"),
        ("Sites per day", "%%HeaderAvgSitesVisited%%"),
        ("Surf sessions per day", "%%HeaderAvgSurfSessions%%"),
        ("Documents per day", "%%HeaderAveragePageImprPerDay%%"),
        ("Average hits on a working day", "%%SummaryByDayAvgHitsOnWeekdays%%"),
        ("Average users on a working day", "%%SummaryByDayAvgUsersOnWeekdays%%"),
        ("Average hits on a weekend", "%%SummaryByDayAvgHitsOnWeekends%%"),
        ("Average users on a weekend", "%%SummaryByDayAvgUsersOnWeekends%%"),
        ("Most active day of the week", "%%SummaryByDayMostActiveDayOfWeek%%"),
        ("Least active day of the week", "%%SummaryByDayLeastActiveDayOfWeek%%"),
        ("Most active day", "%%SummaryByDayMostActiveDayEver%% (%%SummaryByDayMostActiveDayEverHits%%)"),
        ("Least active day", "%%SummaryByDayLeastActiveDayEver%% (%%SummaryByDayLeastActiveDayEverHits%%)"),
        ("Most active hour", "%%SummaryByHourMostActiveHour%%"),
        ("Least active hour", "%%SummaryByHourLeastActiveHour%%"),
    ]),
    ("TechnicalStats", "Technical Statistics", "How the proxy answered.", [
        ("Total hits", "%%TechnicalStatsTotalHits%%"),
        ("Successful hits", "%%TechnicalStatsSuccessfulHits%%"),
        ("Failed hits", "%%TechnicalStatsFailedHits%% (%%TechnicalStatsFailedHitsAsPercent%%)"),
        ("Hits from the cache", "%%TechnicalStatsCachedHits%% (%%TechnicalStatsCachedHitsAsPercent%%)"),
    ] + [("Server error %d" % c, "%%%%WebServerError_%d%%%%" % c) for c in range(500, 506)]
      + [("Request error %d" % c, "%%%%WebClientError_%d%%%%" % c) for c in range(400, 408)]
      + [("Time to make the report", "%%ReportProcessTime%%")]),
]

TEXTS = {
    "Report_Title": "Internet Use through the Proxy",
    "Report_BackToTop": "Back to the top",
    "Report_Overview": "Overview",
    "Report_MadeBy": "Produced by Vexlane Proxy Analysis",
    "Total": "Total",
    "Col_Rank": "#",
    "Col_Site": "Site",
    "Col_User": "User",
    "Col_Company": "Name",
    "Col_Value": "Value",
    "Axis_Hits": "Hits",
    "Axis_KBytes": "K Bytes",
    "Axis_Time": "Time",
    "Label_Weekdays": "Monday to Friday",
    "Label_Weekends": "Saturday and Sunday",
    "Label_WorkHours": "Working hours",
    "Label_AfterHours": "After hours",
}


def plural(word):
    if word.endswith("y"):
        return word[:-1] + "ies"
    return word if word.endswith("s") else word + "s"


def th(text):
    return ('<TH BGCOLOR="%%Style_SubTitleBackgroundColor%%"><FONT COLOR="%%Style_SubTitleTextColor%%" '
            'FACE="%%Style_SubTitleFontName%%"><B>' + text + '</B></FONT></TH>')


def switched(column, cell):
    switch = COLUMNS[column][2]
    if not switch:
        return cell
    return "%%%%BeginColumn_%s%%%%%s%%%%EndColumn_%s%%%%" % (SWITCH_BEGIN[switch], cell, switch)


def td(value, row, number):
    align = ' ALIGN="%%Style_NumberAlignment%%"' if number else ""
    return '<TD%s><FONT COLOR="%%%%Style_RepeatRowTextColor[%s]%%%%">%s</FONT></TD>' % (align, row, value)


def heading_cells(prefix, item, columns):
    cells = th("LANG_STR<Col_Rank>") + th("LANG_STR<Item_%s>" % prefix)
    if "Title" in columns:
        cells += th("LANG_STR<Col_Company>")
    for c in columns:
        if c in COLUMNS:
            cells += switched(c, th(COLUMNS[c][0]))
    return cells


def column_count(columns):
    return 2 + sum(1 for c in columns if c in COLUMNS or c == "Title")


def table_head(prefix, width, colspan):
    return ("<CENTER>\n"
            '<TABLE BORDER=1 CELLPADDING=3 CELLSPACING=0 WIDTH="%s" BORDERCOLOR="%%%%Style_TableFrameColor%%%%">\n'
            '<TR BGCOLOR="%%%%Style_SectionBackgroundColor%%%%"><TH COLSPAN="%s"><FONT '
            'COLOR="%%%%Style_SectionTextColor%%%%" FACE="%%%%Style_SectionFontName%%%%">'
            "LANG_STR<TableTitle_%s></FONT></TH></TR>\n" % (width, colspan, prefix))


# Chapters kept or removed by another section's data: the sites with their
# authenticated users go with the authenticated users, since the sites'
# own section has data whenever anybody surfed.
CHAPTER_OWNER = {"TopVisitedSitesAuthUsersDetail": "TopAuthUsers"}


def chapter_open(prefix, chapter):
    return ("%%%%%sBeginChapter%%%%\n"
            '<a name="%s"><!--LANG_STR<Chapter_%s>::LANG_STR<Title_%s>--></a>\n'
            '<H2><FONT FACE="%%%%Style_TitleFontName%%%%">LANG_STR<Title_%s></FONT></H2>\n'
            "<P>LANG_STR<About_%s></P>\n" % (CHAPTER_OWNER.get(prefix, prefix), prefix, chapter, prefix, prefix,
                                             prefix))


def chapter_close(prefix):
    return ('<P ALIGN=RIGHT><FONT SIZE=-1><A HREF="#ReportTop">LANG_STR<Report_BackToTop></A></FONT></P><HR>\n'
            "%%%%%sEndChapter%%%%\n" % CHAPTER_OWNER.get(prefix, prefix))


def graph_section(prefix, spec):
    filled = spec % ("LANG_STR<GraphTitle_%s>" % prefix, "LANG_STR<Axis_%s>" % prefix, "LANG_STR<Axis_%s>" %
                     ("KBytes" if "Bytes{" in spec else "Hits"))
    return ("%%%%%sBeginSection[GRAPH, {LANG_STR<GraphTitle_%s>}]%%%%\n"
            '<P ALIGN=CENTER><IMG SRC="%%%%%sGraph[%s]%%%%" ALT="LANG_STR<GraphTitle_%s>"></P>\n'
            "%%%%%sEndSection%%%%\n" % (prefix, prefix, prefix, filled, prefix, prefix))


def table_section(prefix, first, rows, columns):
    out = "%%%%%sBeginSection[TABLE, {LANG_STR<TableTitle_%s>}]%%%%\n" % (prefix, prefix)
    if prefix == "TopBandwidth":
        out += table_head(prefix, "60%", 2)
        out += "<TR>%s%s</TR>\n" % (th("LANG_STR<Item_TopBandwidth>"), th("LANG_STR<Axis_KBytes>"))
        out += "%%%BeginRepeat%%%\n"
        out += ('<TR BGCOLOR="%%%%Style_RepeatRowBackgroundColor[~]%%%%">%s%s</TR>\n' %
                (td("%%TopBandwidthInterval[~]%%", "~", False), td("%%TopBandwidthBandwidth[~]%%", "~", True)))
        out += "%%%%%%EndRepeat[%d,%d]%%%%\n" % (first, rows)
        out += '<TR BGCOLOR="%%Style_TitleBackgroundColor%%"><TD><FONT COLOR="%%Style_TitleTextColor%%"><B>' \
               'LANG_STR<Total></B></FONT></TD><TD ALIGN="%%Style_NumberAlignment%%"><FONT ' \
               'COLOR="%%Style_TitleTextColor%%"><B>%%HeaderTotalBytesTransferred%%</B></FONT></TD></TR>\n'
    elif columns == ["Detail"]:
        out += detail_table(prefix, rows)
    else:
        n = column_count(columns)
        count = "%%%%ColumnCount_HPU[%d]%%%%" % n
        out += table_head(prefix, "90%", count)
        out += "<TR>LANG_STR<%sTC></TR>\n" % prefix
        out += "%%%BeginRepeat%%%\n"
        row = '<TR BGCOLOR="%%Style_RepeatRowBackgroundColor[~]%%">' + td("^", "~", True)
        if "Title" in columns:
            row += td("%%%%%sDesc[~]%%%%" % prefix, "~", False) + td("%%%%%sTitle[~]%%%%" % prefix, "~", False)
        else:
            row += td("%%%%%sDesc[~]%%%%" % prefix, "~", False)
        for c in columns:
            if c in COLUMNS:
                row += switched(c, td("%%%%%s%s[~]%%%%" % (prefix, c), "~", True))
        out += row + "</TR>\n"
        out += "%%%%%%EndRepeat[%d,%d]%%%%\n" % (first, rows)
        if prefix != "TopUserSessions":
            total = '<TR BGCOLOR="%%%%Style_TitleBackgroundColor%%%%"><TD COLSPAN=%d><FONT ' \
                    'COLOR="%%%%Style_TitleTextColor%%%%"><B>LANG_STR<Total></B></FONT></TD>' % (
                        3 if "Title" in columns else 2)
            for c in columns:
                if c not in COLUMNS:
                    continue
                value = {"Hits": "TotalHits", "AsPercent": "TotalAsPercent", "Users": "TotalUsers",
                         "Bytes": "TotalBytes"}.get(c)
                text = "%%%%%s%s%%%%" % (prefix, value) if value else "&nbsp;"
                total += switched(c, '<TD ALIGN="%%%%Style_NumberAlignment%%%%"><FONT COLOR="%%%%Style_TitleTextColor'
                                  '%%%%"><B>%s</B></FONT></TD>' % text)
            out += total + "</TR>\n"
        out += summary_rows(prefix)
    out += "</TABLE>\n</CENTER>\n%%%%%sEndSection%%%%\n" % prefix
    return out


def summary_rows(prefix):
    """Weekday and work-hour figures under their tables."""
    groups = {"TopWeekdays": [("Weekdays", "Weekday"), ("Weekends", "Weekend")],
              "TopHours": [("WorkHours", "WorkHours"), ("AfterHours", "AfterHours")]}.get(prefix, [])
    out = ""
    for label, stem in groups:
        out += '<TR><TD COLSPAN=2><I>LANG_STR<Label_%s></I></TD>' % label
        for c, suffix in (("Hits", "Hits"), ("AsPercent", "AsPercent"), ("Users", "Users")):
            out += switched(c, '<TD ALIGN="%%%%Style_NumberAlignment%%%%">%%%%%s%s%s%%%%</TD>' % (prefix, stem, suffix))
        out += "</TR>\n"
    return out


def detail_table(prefix, rows):
    """A row per item and, under it, a line per link: the sites of a user or
    the users of a site, longest first."""
    sites_first = prefix.startswith("TopVisitedSites")
    outer, inner = ("SiteName", "UserName") if sites_first else ("UserName", "SiteName")
    inner_rows = 5 if sites_first else 10
    out = table_head(prefix, "95%", 7)
    out += "<TR>LANG_STR<%sTC></TR>\n" % prefix
    out += "%%%BeginRepeat%%%\n"
    row = '<TR BGCOLOR="%%Style_RepeatRowBackgroundColor[~]%%">'
    row += td("<B>%%%%%s%s[~]%%%%</B>" % (prefix, outer), "~", False)
    row += td("%%%%%s%s[~]%%%%" % (prefix, inner), "~", False)
    for c in ("Hits", "AsPercent", "Users", "Bandwidth", "Time"):
        row += td("%%%%%s%s[~]%%%%" % (prefix, c), "~", True)
    out += row + "</TR>\n"
    out += "%%%%%%EndRepeat[0,%d,%d]%%%%\n" % (rows, inner_rows)
    return out


def detail_heading(prefix):
    sites_first = prefix.startswith("TopVisitedSites")
    first, second = ("Col_Site", "Col_User") if sites_first else ("Col_User", "Col_Site")
    return (th("LANG_STR<%s>" % first) + th("LANG_STR<%s>" % second) + th("Hits") + th("% of Hits") +
            th("Sessions") + th("K Bytes") + th("Time"))


def stats_chapter(prefix, title, rows):
    out = chapter_open(prefix, "Summary")
    out += "%%%%%sBeginSection[TABLE, {LANG_STR<TableTitle_%s>}]%%%%\n" % (prefix, prefix)
    out += table_head(prefix, "90%", 2)
    for n, (label, value) in enumerate(rows):
        key = "Stat_%s_%d" % (prefix, n)
        row = '<TR BGCOLOR="%%%%Style_RepeatRowBackgroundColor[%d]%%%%">' % (n % 2)
        row += td("LANG_STR<%s>" % key, n % 2, False) + td(value, n % 2, True)
        out += row + "</TR>\n"
    out += "</TABLE>\n</CENTER>\n%%%%%sEndSection%%%%\n" % prefix
    return out + chapter_close(prefix)


def template():
    out = ("<!-- <VXHDR>Standard proxy report: every section</VXHDR> -->\n"
           "<HTML>\n<HEAD>\n<title>%%ReportHeader%%</title>\n"
           "<STYLE>IMG { max-width: 100%; } TD { word-break: break-word; }</STYLE>\n</HEAD>\n"
           '<BODY BGCOLOR="%%Style_BackgroundColor%%" TEXT="%%Style_StandardTextColor%%" '
           'BACKGROUND="%%Style_BackgroundPicture%%"><FONT FACE="%%Style_StandardFontName%%">\n'
           '<a name="ReportTop"><!--LANG_STR<Chapter_Summary>::LANG_STR<Report_Overview>--></a>\n'
           '<TABLE WIDTH="100%" BORDER=0><TR><TD><IMG SRC="%%Style_LogoFile%%" ALT=""></TD>'
           '<TD ALIGN=RIGHT><H1><FONT FACE="%%Style_TitleFontName%%">%%ReportHeader%%</FONT></H1>\n'
           "<B>%%TitleLogDescription%%</B><BR>%%HeaderReportRange%%</TD>"
           '<TD ALIGN=RIGHT WIDTH=32><IMG SRC="proxanlz.gif" ALT="" WIDTH=32 HEIGHT=32></TD></TR></TABLE><HR>\n')
    for prefix, title, about, rows in STATS:
        out += stats_chapter(prefix, title, rows)
    for chapter, _ in CHAPTERS[1:]:
        for prefix, ch, title, item, about, chart, first, rows, columns in SECTIONS:
            if ch != chapter:
                continue
            out += chapter_open(prefix, chapter)
            if chart:
                out += graph_section(prefix, chart)
            if columns or prefix == "TopBandwidth":
                out += table_section(prefix, first, rows, columns or [])
            out += chapter_close(prefix)
    out += ('<P ALIGN=CENTER><FONT SIZE=-1>LANG_STR<Report_MadeBy> - %%HeaderGeneratedOn%%</FONT></P>\n'
            "</FONT></BODY>\n</HTML>\n")
    return out.replace("\n", "\r\n")


def language():
    """(key, text) pairs and the outline around them."""
    tree = [(1, "Report Texts", None)]
    values = {}

    def add(depth, label, key, text):
        tree.append((depth, label, key))
        values[key] = text

    for key, text in TEXTS.items():
        add(2, text, key, text)
    tree.append((2, "Chapters", None))
    for key, text in CHAPTERS:
        add(3, text, "Chapter_" + key, text)
    tree.append((1, "Statistics", None))
    for prefix, title, about, rows in STATS:
        tree.append((2, title, None))
        add(3, "Heading", "Title_" + prefix, title)
        add(3, "Description", "About_" + prefix, about)
        add(3, "Table title", "TableTitle_" + prefix, title)
        for n, (label, _) in enumerate(rows):
            add(3, label, "Stat_%s_%d" % (prefix, n), label)
    tree.append((1, "Sections", None))
    for prefix, ch, title, item, about, chart, first, rows, columns in SECTIONS:
        tree.append((2, title, None))
        add(3, "Heading", "Title_" + prefix, title)
        add(3, "Description", "About_" + prefix, about)
        if columns or prefix == "TopBandwidth":
            add(3, "Table title", "TableTitle_" + prefix, title)
        add(3, "Column heading of the items", "Item_" + prefix, item)
        if chart:
            add(3, "Chart title", "GraphTitle_" + prefix, title)
            add(3, "Chart axis", "Axis_" + prefix, plural(item))
        if columns and columns != ["Detail"]:
            add(3, "Column headings", prefix + "TC", heading_cells(prefix, item, columns))
        elif columns == ["Detail"]:
            add(3, "Column headings", prefix + "TC", detail_heading(prefix))
    return tree, values


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    tree, values = language()
    rpl = "Vexlane report language: English\r\nEach text stands between braces after its name.\r\n\r\n"
    rpl += "".join("<%s>={%s}\r\n" % (k, v) for k, v in values.items())
    # Column headings hold other texts by reference; they are filled in once
    # here, so the editor shows finished headings.
    for k, v in values.items():
        rpl = rpl.replace("LANG_STR<%s>" % k, v)
    (out / "template.var").write_bytes(template().encode("latin-1"))
    (out / "ENGLISH.RPL").write_bytes(rpl.encode("latin-1"))
    (out / "ENGLISH.ORG").write_bytes(rpl.encode("latin-1"))
    lines = "".join("%s{%s}%s\r\n" % (":" * d, label, "<%s>" % key if key else "") for d, label, key in tree)
    (out / "LANG.TRE").write_bytes(lines.encode("latin-1"))


if __name__ == "__main__":
    main()
