# The proxy engine's own sources by stage, listed by hand. Brokkan links
# them (brokkan_static) beside the sources both engines share
# (ENGINE_COMMON_SOURCES in engine/sources.cmake, built once as
# engine_common); where a shared file needs what each engine does its own
# way, the engine's file here defines the hook (engine/src/core/engine_hooks.h)
# or replaces the web engine's file behind the same header.
set(BROKKAN_SRC ${CMAKE_CURRENT_LIST_DIR}/src)

# core: the module identity and registration
set(BROKKAN_CORE_SOURCES
  ${BROKKAN_SRC}/core/proxy_identity.cpp
  ${BROKKAN_SRC}/core/proxy_register.cpp
)

# input: the record reader behind the shared record_reader.h
set(BROKKAN_INPUT_SOURCES
  ${BROKKAN_SRC}/input/proxy_record_reader.cpp
)

# input: the date order and time span of a profile's logs
list(APPEND BROKKAN_INPUT_SOURCES
  ${BROKKAN_SRC}/input/proxy_date_order.cpp
  ${BROKKAN_SRC}/input/proxy_date_order.h
)

# input: remote logs over the .prx profile, the FTP folder listing and the
# line of an ODBC log table's row
set(BROKKAN_REMOTE_SOURCES
  ${BROKKAN_SRC}/input/proxy_ftp_directory.cpp
  ${BROKKAN_SRC}/input/proxy_odbc_row.cpp
  ${BROKKAN_SRC}/input/proxy_url_exports.cpp
)

# formats: line-format detection, one parser per line format, dates, the
# finishing step with the cache-result classes, W3C data lines
set(BROKKAN_FORMATS_SOURCES
  ${BROKKAN_SRC}/formats/proxy_dates.cpp
  ${BROKKAN_SRC}/formats/proxy_detect.cpp
  ${BROKKAN_SRC}/formats/proxy_finish.cpp
  ${BROKKAN_SRC}/formats/proxy_format_bracket.cpp
  ${BROKKAN_SRC}/formats/proxy_format_comma.cpp
  ${BROKKAN_SRC}/formats/proxy_format_common.cpp
  ${BROKKAN_SRC}/formats/proxy_format_timestamp.cpp
  ${BROKKAN_SRC}/formats/proxy_formats.h
  ${BROKKAN_SRC}/formats/proxy_w3c.cpp
)

# profile: the proxy profile, its .prx file and the proxy filters
set(BROKKAN_PROFILE_SOURCES
  ${BROKKAN_SRC}/profile/proxy_filter_text.cpp
  ${BROKKAN_SRC}/profile/proxy_filters.cpp
  ${BROKKAN_SRC}/profile/proxy_filters.h
  ${BROKKAN_SRC}/profile/proxy_profile.cpp
  ${BROKKAN_SRC}/profile/proxy_profile_file.cpp
  ${BROKKAN_SRC}/profile/proxy_profile_file.h
  ${BROKKAN_SRC}/profile/proxy_profile_sets.cpp
)

# analysis: the filter test of a hit, the search engines and keywords of its
# URL, its agent's browser, platform and robot, the destination host's name
# from the DNS queue, and the counting of a hit into the run's tables
set(BROKKAN_HIT_SOURCES
  ${BROKKAN_SRC}/analysis/proxy_agents.cpp
  ${BROKKAN_SRC}/analysis/proxy_agents.h
  ${BROKKAN_SRC}/analysis/proxy_dns_site.cpp
  ${BROKKAN_SRC}/analysis/proxy_dns_site.h
  ${BROKKAN_SRC}/analysis/proxy_filter_test.cpp
  ${BROKKAN_SRC}/analysis/proxy_filter_test.h
  ${BROKKAN_SRC}/analysis/proxy_hit_analysis.cpp
  ${BROKKAN_SRC}/analysis/proxy_hit_analysis.h
  ${BROKKAN_SRC}/analysis/proxy_search_keywords.cpp
  ${BROKKAN_SRC}/analysis/proxy_search_keywords.h
)

# analysis: what the proxy's sections hang on the shared table items
set(BROKKAN_TABLE_SOURCES
  ${BROKKAN_SRC}/analysis/proxy_table_hooks.cpp
)

# analysis: the tables block of a run, its stored layouts, the user-site
# links, and the report order of the tables
list(APPEND BROKKAN_TABLE_SOURCES
  ${BROKKAN_SRC}/analysis/proxy_block_pool.cpp
  ${BROKKAN_SRC}/analysis/proxy_block_pool.h
  ${BROKKAN_SRC}/analysis/proxy_table_order.cpp
  ${BROKKAN_SRC}/analysis/proxy_table_labels.cpp
  ${BROKKAN_SRC}/analysis/proxy_tables.cpp
  ${BROKKAN_SRC}/analysis/proxy_tables.h
  ${BROKKAN_SRC}/analysis/proxy_user_links.cpp
)

# analysis: the report language's keys, the report sections and their
# selection from the template, the analysis settings of a run
set(BROKKAN_SETTINGS_SOURCES
  ${BROKKAN_SRC}/analysis/proxy_analysis_settings.cpp
  ${BROKKAN_SRC}/analysis/proxy_analysis_settings.h
  ${BROKKAN_SRC}/analysis/proxy_language_keys.cpp
  ${BROKKAN_SRC}/analysis/proxy_sections.cpp
  ${BROKKAN_SRC}/analysis/proxy_sections.h
)

# session: the report session and its exports, the run it owns, the
# record dispatch to the filters and the analysis, the summary step
set(BROKKAN_SESSION_SOURCES
  ${BROKKAN_SRC}/session/proxy_dispatch.cpp
  ${BROKKAN_SRC}/session/proxy_hit_dispatch.cpp
  ${BROKKAN_SRC}/session/proxy_hit_dispatch.h
  ${BROKKAN_SRC}/session/proxy_run.cpp
  ${BROKKAN_SRC}/session/proxy_run.h
  ${BROKKAN_SRC}/session/proxy_session.cpp
  ${BROKKAN_SRC}/session/proxy_session.h
  ${BROKKAN_SRC}/session/proxy_session_sources.cpp
  ${BROKKAN_SRC}/session/proxy_summary.cpp
)

# lookup: the pages whose titles a report may fetch
set(BROKKAN_LOOKUP_SOURCES
  ${BROKKAN_SRC}/lookup/proxy_page_titles.cpp
)

# report: the page frame, the header, statistics and section variables,
# and the section charts of a proxy report
set(BROKKAN_REPORT_SOURCES
  ${BROKKAN_SRC}/report/proxy_report_charts.cpp
  ${BROKKAN_SRC}/report/proxy_report_charts.h
  ${BROKKAN_SRC}/report/proxy_report_pages.cpp
  ${BROKKAN_SRC}/report/proxy_report_run.h
  ${BROKKAN_SRC}/report/proxy_report_sections.cpp
  ${BROKKAN_SRC}/report/proxy_report_sections.h
  ${BROKKAN_SRC}/report/proxy_report_style.cpp
  ${BROKKAN_SRC}/report/proxy_report_vars.cpp
  ${BROKKAN_SRC}/report/proxy_report_vars.h
)

# database: the profile's database folders, opening, span and deletion over
# the common master file, and a day's interval file, written and read back
set(BROKKAN_DATABASE_SOURCES
  ${BROKKAN_SRC}/database/proxy_database.cpp
  ${BROKKAN_SRC}/database/proxy_database.h
  ${BROKKAN_SRC}/database/proxy_database_days.cpp
  ${BROKKAN_SRC}/database/proxy_day_merge.cpp
  ${BROKKAN_SRC}/database/proxy_day_merge.h
  ${BROKKAN_SRC}/database/proxy_interval_file.h
  ${BROKKAN_SRC}/database/proxy_interval_read.cpp
  ${BROKKAN_SRC}/database/proxy_interval_write.cpp
  ${BROKKAN_SRC}/database/proxy_kept_day.cpp
  ${BROKKAN_SRC}/database/proxy_kept_day.h
  ${BROKKAN_SRC}/database/proxy_odbc.h
  ${BROKKAN_SRC}/database/proxy_odbc_read.cpp
  ${BROKKAN_SRC}/database/proxy_odbc_tables.cpp
  ${BROKKAN_SRC}/database/proxy_odbc_write.cpp
  ${BROKKAN_SRC}/database/proxy_realtime.cpp
  ${BROKKAN_SRC}/database/proxy_realtime.h
  ${BROKKAN_SRC}/database/proxy_realtime_exports.cpp
)

set(BROKKAN_SOURCES
  ${BROKKAN_TABLE_SOURCES}
  ${BROKKAN_SETTINGS_SOURCES}
  ${BROKKAN_CORE_SOURCES}
  ${BROKKAN_INPUT_SOURCES}
  ${BROKKAN_REMOTE_SOURCES}
  ${BROKKAN_FORMATS_SOURCES}
  ${BROKKAN_PROFILE_SOURCES}
  ${BROKKAN_HIT_SOURCES}
  ${BROKKAN_LOOKUP_SOURCES}
  ${BROKKAN_SESSION_SOURCES}
  ${BROKKAN_REPORT_SOURCES}
  ${BROKKAN_DATABASE_SOURCES}
)
set(BROKKAN_SOURCE_DIRS
  ${BROKKAN_SRC}/core
  ${BROKKAN_SRC}/input
  ${BROKKAN_SRC}/formats
  ${BROKKAN_SRC}/profile
  ${BROKKAN_SRC}/analysis
  ${BROKKAN_SRC}/lookup
  ${BROKKAN_SRC}/session
  ${BROKKAN_SRC}/report
  ${BROKKAN_SRC}/database)

# Exports Brokkan shares with the web engine, under the same names. Their
# files come from engine_common; naming them here makes the link take them.
set(BROKKAN_SHARED_EXPORTS
  ADT_GetErrorTxtMsg FormatIntlDateTime GetBaseProfileInt GetBaseProfileString GetGmTm GetLocalTm
  GetModuleProfileInt GetModuleProfileString LogFile_Close LogFile_Delete LogFile_GetHeaderFormat LogFile_GetKind
  LogFile_GetSize LogFile_Init LogFile_IsOpen LogFile_LineStartBefore LogFile_New LogFile_Open LogFile_ReadAt
  LogFile_ReadLine LogFile_Seek NormalizeLogPath RIR_GetDatfilesPath RIR_GetExePath RIR_GetMainPath
  RIR_GetReportsPath RIR_GetTemplatePath RIR_InitApplicationPath RIR_NotifyIniFileChanged WriteBaseProfileInt
  WriteBaseProfileString WriteModuleProfileInt WriteModuleProfileString Y2K_mkGMT Y2K_mktime Y2K_mktimeEx
  glpfnDisplayReportError
)

# The shared remote-log exports: the transfer's poll, progress, error text,
# window and upload, RIR_HTTP_Get with its window, and the unpack folder's
# clean-up.
list(APPEND BROKKAN_SHARED_EXPORTS
  HttpGetWndProc RIR_Cre8URL RIR_DeleteTempZIPFiles RIR_GetURLDonePercent RIR_GetURLErrMsg RIR_HTTP_Get
  RIR_PeekURL URLWndProc
)

# The title of a page a report lists, from the title cache or fetched, with
# the hidden window of the fetch.
list(APPEND BROKKAN_SHARED_EXPORTS HTML_URL_WndProc RIR_GetHTML_Title)

# The range step of a real-time report, with the month starts it leaves for
# the next run's intervals.
list(APPEND BROKKAN_SHARED_EXPORTS RIR_CalculateRealtimeReportRange)

# The report template's section list and the language variables, for the
# Content page of the module's Create Report.
list(APPEND BROKKAN_SHARED_EXPORTS RIR_ReadTemplateSectionList RIR_GetTemplateFilename fetchvar_ReadVarData
  fetchvar_GetVarData)
