# The engine's sources by stage, listed by hand. The stage lists are the
# code both engines share (ENGINE_COMMON_SOURCES, built once as engine_common);
# QUILLAN_WEB_SOURCES are the web engine's own files, which the proxy engine
# replaces with its own (proxy_engine/sources.cmake). What a shared file asks
# of its engine is in core/engine_hooks.h. QUILLAN_SOURCES holds the whole web
# engine; QUILLAN_SOURCE_DIRS are the include folders (engine sources include
# each other by bare file name).
set(QUILLAN_SRC ${CMAKE_CURRENT_LIST_DIR}/src)


# core: the hit record, text scanning, settings, registration, errors, progress
set(QUILLAN_CORE_SOURCES
  ${QUILLAN_SRC}/core/ascii_case.h
  ${QUILLAN_SRC}/core/checked_format.cpp
  ${QUILLAN_SRC}/core/checked_format.h
  ${QUILLAN_SRC}/core/common_parsing_functions.cpp
  ${QUILLAN_SRC}/core/common_parsing_functions.h
  ${QUILLAN_SRC}/core/engine_instance.cpp
  ${QUILLAN_SRC}/core/engine_clients.cpp
  ${QUILLAN_SRC}/core/engine_hooks.h
  ${QUILLAN_SRC}/core/engine_instance.h
  ${QUILLAN_SRC}/core/engine_register.h
  ${QUILLAN_SRC}/core/engine_settings.cpp
  ${QUILLAN_SRC}/core/engine_settings.h
  ${QUILLAN_SRC}/core/engine_text_cache.cpp
  ${QUILLAN_SRC}/core/engine_text_cache.h
  ${QUILLAN_SRC}/core/engine_text_defaults.cpp
  ${QUILLAN_SRC}/core/engine_texts.cpp
  ${QUILLAN_SRC}/core/engine_texts.h
  ${QUILLAN_SRC}/core/error_display.cpp
  ${QUILLAN_SRC}/core/error_display.h
  ${QUILLAN_SRC}/core/export_barrier.cpp
  ${QUILLAN_SRC}/core/export_barrier.h
  ${QUILLAN_SRC}/core/file64.cpp
  ${QUILLAN_SRC}/core/file64.h
  ${QUILLAN_SRC}/core/file_text.cpp
  ${QUILLAN_SRC}/core/file_text.h
  ${QUILLAN_SRC}/core/folders.cpp
  ${QUILLAN_SRC}/core/folders.h
  ${QUILLAN_SRC}/core/base64.cpp
  ${QUILLAN_SRC}/core/base64.h
  ${QUILLAN_SRC}/core/http_client.cpp
  ${QUILLAN_SRC}/core/http_client.h
  ${QUILLAN_SRC}/core/http_get.cpp
  ${QUILLAN_SRC}/core/ini_access.cpp
  ${QUILLAN_SRC}/core/ini_sections.cpp
  ${QUILLAN_SRC}/core/ini_sections.h
  ${QUILLAN_SRC}/core/network_libs.cpp
  ${QUILLAN_SRC}/core/network_libs.h
  ${QUILLAN_SRC}/core/odbc_api.cpp
  ${QUILLAN_SRC}/core/odbc_api.h
  ${QUILLAN_SRC}/core/page_prefault.cpp
  ${QUILLAN_SRC}/core/page_prefault.h
  ${QUILLAN_SRC}/core/progress_hub.cpp
  ${QUILLAN_SRC}/core/progress_hub.h
  ${QUILLAN_SRC}/core/record_blocks.cpp
  ${QUILLAN_SRC}/core/record_blocks.h
  ${QUILLAN_SRC}/core/run_progress.cpp
  ${QUILLAN_SRC}/core/run_progress.h
  ${QUILLAN_SRC}/core/safe_numbers.cpp
  ${QUILLAN_SRC}/core/safe_numbers.h
  ${QUILLAN_SRC}/core/settings_reader.cpp
  ${QUILLAN_SRC}/core/settings_reader.h
  ${QUILLAN_SRC}/core/short_copy.h
  ${QUILLAN_SRC}/core/summary_error.cpp
  ${QUILLAN_SRC}/core/summary_error.h
  ${QUILLAN_SRC}/core/system_info.cpp
  ${QUILLAN_SRC}/core/system_info.h
  ${QUILLAN_SRC}/core/text_scan.h
  ${QUILLAN_SRC}/core/text_field.h
  ${QUILLAN_SRC}/core/text_keyed_map.h
  ${QUILLAN_SRC}/core/y2k_time.cpp
  ${QUILLAN_SRC}/core/y2k_time.h
)

# input: log files, log sources, server lists, paths, time search, compressed logs, the record reader
set(QUILLAN_INPUT_SOURCES
  ${QUILLAN_SRC}/input/compressed_logs.cpp
  ${QUILLAN_SRC}/input/compressed_logs.h
  ${QUILLAN_SRC}/input/download_folders.cpp
  ${QUILLAN_SRC}/input/download_folders.h
  ${QUILLAN_SRC}/input/download_list.cpp
  ${QUILLAN_SRC}/input/download_list.h
  ${QUILLAN_SRC}/input/dunzip_library.cpp
  ${QUILLAN_SRC}/input/file_info.cpp
  ${QUILLAN_SRC}/input/file_info.h
  ${QUILLAN_SRC}/input/log_file.cpp
  ${QUILLAN_SRC}/input/log_file.h
  ${QUILLAN_SRC}/input/log_handle.cpp
  ${QUILLAN_SRC}/input/log_handle.h
  ${QUILLAN_SRC}/input/log_paths.cpp
  ${QUILLAN_SRC}/input/log_paths.h
  ${QUILLAN_SRC}/input/log_time_order.h
  ${QUILLAN_SRC}/input/log_time_search.cpp
  ${QUILLAN_SRC}/input/log_timespan.cpp
  ${QUILLAN_SRC}/input/log_timespan.h
  ${QUILLAN_SRC}/input/odbc_log_source.cpp
  ${QUILLAN_SRC}/input/odbc_log_source.h
  ${QUILLAN_SRC}/input/record_reader.h
  ${QUILLAN_SRC}/input/server_list.cpp
  ${QUILLAN_SRC}/input/server_list.h
  ${QUILLAN_SRC}/input/unpack_index.cpp
  ${QUILLAN_SRC}/input/url_errors.cpp
  ${QUILLAN_SRC}/input/url_http_download.cpp
  ${QUILLAN_SRC}/input/url_transfer.cpp
  ${QUILLAN_SRC}/input/url_transfer.h
)

# formats: format detection, one parser per format family, log dates
set(QUILLAN_FORMATS_SOURCES
  ${QUILLAN_SRC}/formats/format_misc.cpp
  ${QUILLAN_SRC}/formats/format_misc.h
  ${QUILLAN_SRC}/formats/log_dates.cpp
  ${QUILLAN_SRC}/formats/log_dates.h
  ${QUILLAN_SRC}/formats/w3c_directives.cpp
  ${QUILLAN_SRC}/formats/w3c_directives.h
)

# profile: the analysis profile, profile files, sets, filters, file types
set(QUILLAN_PROFILE_SOURCES
  ${QUILLAN_SRC}/profile/file_types.cpp
  ${QUILLAN_SRC}/profile/file_types.h
  ${QUILLAN_SRC}/profile/filter_eval.cpp
  ${QUILLAN_SRC}/profile/filter_eval.h
  ${QUILLAN_SRC}/profile/filter_options.cpp
  ${QUILLAN_SRC}/profile/filters.h
  ${QUILLAN_SRC}/profile/password_scramble.cpp
  ${QUILLAN_SRC}/profile/password_scramble.h
  ${QUILLAN_SRC}/profile/profile_file.h
  ${QUILLAN_SRC}/profile/profile_file_enumeration.cpp
  ${QUILLAN_SRC}/profile/profile_file_enumeration.h
  ${QUILLAN_SRC}/profile/profile_file_names.cpp
  ${QUILLAN_SRC}/profile/profile_file_names.h
  ${QUILLAN_SRC}/profile/profile_file_text.cpp
  ${QUILLAN_SRC}/profile/profile_file_text.h
  ${QUILLAN_SRC}/profile/zazidiro_settings.cpp
  ${QUILLAN_SRC}/profile/zazidiro_settings.h
)

# lookup: the DNS queue, look-ups, the DNS cache, host names, page titles and
# their cache, Domino view names
set(QUILLAN_LOOKUP_SOURCES
  ${QUILLAN_SRC}/lookup/dns_cache.cpp
  ${QUILLAN_SRC}/lookup/dns_cache.h
  ${QUILLAN_SRC}/lookup/dns_lookup.cpp
  ${QUILLAN_SRC}/lookup/dns_lookup.h
  ${QUILLAN_SRC}/lookup/dns_queue.cpp
  ${QUILLAN_SRC}/lookup/dns_queue.h
  ${QUILLAN_SRC}/lookup/domino_views.cpp
  ${QUILLAN_SRC}/lookup/host_classify.cpp
  ${QUILLAN_SRC}/lookup/host_classify.h
  ${QUILLAN_SRC}/lookup/page_titles.cpp
  ${QUILLAN_SRC}/lookup/page_titles.h
  ${QUILLAN_SRC}/lookup/title_cache.cpp
  ${QUILLAN_SRC}/lookup/title_cache.h
  ${QUILLAN_SRC}/lookup/zazidiro_lookup.cpp
  ${QUILLAN_SRC}/lookup/zazidiro_lookup.h
)

# analysis: per-hit analysis, classification, search engines, companies, settings, tables, top lists, ordering
set(QUILLAN_ANALYSIS_SOURCES
  ${QUILLAN_SRC}/analysis/ad_views.cpp
  ${QUILLAN_SRC}/analysis/ad_views.h
  ${QUILLAN_SRC}/analysis/analysis_hook.cpp
  ${QUILLAN_SRC}/analysis/analysis_run_caches.cpp
  ${QUILLAN_SRC}/analysis/analysis_run_caches.h
  ${QUILLAN_SRC}/analysis/analysis_settings.cpp
  ${QUILLAN_SRC}/analysis/analysis_settings.h
  ${QUILLAN_SRC}/analysis/analysis_settings_language.cpp
  ${QUILLAN_SRC}/analysis/analysis_tables.cpp
  ${QUILLAN_SRC}/analysis/analysis_tables.h
  ${QUILLAN_SRC}/analysis/analysis_tables_counters.cpp
  ${QUILLAN_SRC}/analysis/analysis_tables_records.cpp
  ${QUILLAN_SRC}/analysis/analysis_tables_records.h
  ${QUILLAN_SRC}/analysis/analysis_tables_report.cpp
  ${QUILLAN_SRC}/analysis/analysis_tables_report.h
  ${QUILLAN_SRC}/analysis/company_names.cpp
  ${QUILLAN_SRC}/analysis/company_names.h
  ${QUILLAN_SRC}/analysis/day_summary.cpp
  ${QUILLAN_SRC}/analysis/day_summary.h
  ${QUILLAN_SRC}/analysis/hit_classify.cpp
  ${QUILLAN_SRC}/analysis/hit_classify.h
  ${QUILLAN_SRC}/analysis/page_cache.cpp
  ${QUILLAN_SRC}/analysis/page_cache.h
  ${QUILLAN_SRC}/analysis/per_hit_analysis.cpp
  ${QUILLAN_SRC}/analysis/per_hit_analysis.h
  ${QUILLAN_SRC}/analysis/per_hit_analysis_internal.h
  ${QUILLAN_SRC}/analysis/per_hit_analysis_search.cpp
  ${QUILLAN_SRC}/analysis/per_hit_analysis_sections.cpp
  ${QUILLAN_SRC}/analysis/release_entries.cpp
  ${QUILLAN_SRC}/analysis/release_entries.h
  ${QUILLAN_SRC}/analysis/report_language_cache.cpp
  ${QUILLAN_SRC}/analysis/report_language_cache.h
  ${QUILLAN_SRC}/analysis/report_period.h
  ${QUILLAN_SRC}/analysis/row_fetch.h
  ${QUILLAN_SRC}/analysis/row_hint.h
  ${QUILLAN_SRC}/analysis/search_engines.cpp
  ${QUILLAN_SRC}/analysis/search_engines.h
  ${QUILLAN_SRC}/analysis/settings_copy.cpp
  ${QUILLAN_SRC}/analysis/settings_copy.h
  ${QUILLAN_SRC}/analysis/table_items.cpp
  ${QUILLAN_SRC}/analysis/table_items.h
  ${QUILLAN_SRC}/analysis/table_memory.cpp
  ${QUILLAN_SRC}/analysis/table_memory.h
  ${QUILLAN_SRC}/analysis/table_side_state.h
  ${QUILLAN_SRC}/analysis/section_ordering.cpp
  ${QUILLAN_SRC}/analysis/section_ordering.h
  ${QUILLAN_SRC}/analysis/table_ordering.cpp
  ${QUILLAN_SRC}/analysis/table_ordering.h
  ${QUILLAN_SRC}/analysis/top_lists.cpp
  ${QUILLAN_SRC}/analysis/top_lists.h
  ${QUILLAN_SRC}/analysis/top_lists_index.cpp
  ${QUILLAN_SRC}/analysis/top_lists_index.h
  ${QUILLAN_SRC}/analysis/top_lists_keys.h
  ${QUILLAN_SRC}/analysis/visit_book.cpp
  ${QUILLAN_SRC}/analysis/visit_book.h
)

# store: the file database, day merge, real-time update and report
set(QUILLAN_STORE_SOURCES
  ${QUILLAN_SRC}/store/brisklane_db.h
  ${QUILLAN_SRC}/store/brisklane_db_days.cpp
  ${QUILLAN_SRC}/store/brisklane_master.h
  ${QUILLAN_SRC}/store/brisklane_db_master.cpp
  ${QUILLAN_SRC}/store/brisklane_db_maintain.cpp
  ${QUILLAN_SRC}/store/brisklane_db_read.cpp
  ${QUILLAN_SRC}/store/brisklane_db_tables.cpp
  ${QUILLAN_SRC}/store/brisklane_db_write.cpp
  ${QUILLAN_SRC}/store/day_merge.cpp
  ${QUILLAN_SRC}/store/day_merge.h
  ${QUILLAN_SRC}/store/label_translation.cpp
  ${QUILLAN_SRC}/store/label_translation.h
  ${QUILLAN_SRC}/store/odbc_day_read.cpp
  ${QUILLAN_SRC}/store/odbc_day_write.cpp
  ${QUILLAN_SRC}/store/odbc_master.cpp
  ${QUILLAN_SRC}/store/odbc_mirror.h
  ${QUILLAN_SRC}/store/odbc_mirror_core.h
  ${QUILLAN_SRC}/store/odbc_mirror_tables.cpp
  ${QUILLAN_SRC}/store/odbc_row_batch.h
  ${QUILLAN_SRC}/store/realtime_report.cpp
  ${QUILLAN_SRC}/store/realtime_report.h
  ${QUILLAN_SRC}/store/realtime_report_range.cpp
  ${QUILLAN_SRC}/store/realtime_slots.cpp
  ${QUILLAN_SRC}/store/realtime_slots.h
  ${QUILLAN_SRC}/store/realtime_update.cpp
  ${QUILLAN_SRC}/store/realtime_update.h
  ${QUILLAN_SRC}/store/realtime_update_day.cpp
)

# report: session, writer, frame, markers, templates, variables, sections, charts, language, activity detail
set(QUILLAN_REPORT_SOURCES
  ${QUILLAN_SRC}/report/activity_detail.cpp
  ${QUILLAN_SRC}/report/activity_detail.h
  ${QUILLAN_SRC}/report/activity_detail_files.cpp
  ${QUILLAN_SRC}/report/chart_drawing.cpp
  ${QUILLAN_SRC}/report/chart_drawing.h
  ${QUILLAN_SRC}/report/chart_server.cpp
  ${QUILLAN_SRC}/report/chart_server.h
  ${QUILLAN_SRC}/report/chart_spec.cpp
  ${QUILLAN_SRC}/report/chart_spec.h
  ${QUILLAN_SRC}/report/graph_files.cpp
  ${QUILLAN_SRC}/report/graph_files.h
  ${QUILLAN_SRC}/report/interval_texts.cpp
  ${QUILLAN_SRC}/report/interval_texts.h
  ${QUILLAN_SRC}/report/language_text.cpp
  ${QUILLAN_SRC}/report/language_text.h
  ${QUILLAN_SRC}/report/language_vars.cpp
  ${QUILLAN_SRC}/report/language_vars.h
  ${QUILLAN_SRC}/report/path_text.cpp
  ${QUILLAN_SRC}/report/path_text.h
  ${QUILLAN_SRC}/report/report_frame.cpp
  ${QUILLAN_SRC}/report/report_frame.h
  ${QUILLAN_SRC}/report/report_frame_fields.h
  ${QUILLAN_SRC}/report/report_frame_page.cpp
  ${QUILLAN_SRC}/report/report_frame_page.h
  ${QUILLAN_SRC}/report/report_frame_sections.cpp
  ${QUILLAN_SRC}/report/report_frame_toc.cpp
  ${QUILLAN_SRC}/report/report_style_keys.cpp
  ${QUILLAN_SRC}/report/report_style_keys.h
  ${QUILLAN_SRC}/report/report_header.cpp
  ${QUILLAN_SRC}/report/report_intervals.cpp
  ${QUILLAN_SRC}/report/report_intervals.h
  ${QUILLAN_SRC}/report/report_language.cpp
  ${QUILLAN_SRC}/report/report_language.h
  ${QUILLAN_SRC}/report/report_language_paths.cpp
  ${QUILLAN_SRC}/report/report_language_paths.h
  ${QUILLAN_SRC}/report/report_language_tree.cpp
  ${QUILLAN_SRC}/report/report_language_tree.h
  ${QUILLAN_SRC}/report/report_markers.cpp
  ${QUILLAN_SRC}/report/report_markers.h
  ${QUILLAN_SRC}/report/report_numbers.cpp
  ${QUILLAN_SRC}/report/report_numbers.h
  ${QUILLAN_SRC}/report/report_output.cpp
  ${QUILLAN_SRC}/report/report_output.h
  ${QUILLAN_SRC}/report/report_sections.cpp
  ${QUILLAN_SRC}/report/report_sections.h
  ${QUILLAN_SRC}/report/run_context.h
  ${QUILLAN_SRC}/report/report_session.cpp
  ${QUILLAN_SRC}/report/report_session.h
  ${QUILLAN_SRC}/report/report_session_sources.cpp
  ${QUILLAN_SRC}/report/report_temp_files.cpp
  ${QUILLAN_SRC}/report/report_temp_files.h
  ${QUILLAN_SRC}/report/report_templates.cpp
  ${QUILLAN_SRC}/report/report_templates.h
  ${QUILLAN_SRC}/report/report_vars.cpp
  ${QUILLAN_SRC}/report/report_vars.h
  ${QUILLAN_SRC}/report/report_writer.cpp
  ${QUILLAN_SRC}/report/report_writer.h
  ${QUILLAN_SRC}/report/report_writer_pending.cpp
  ${QUILLAN_SRC}/report/report_writer_pending.h
  ${QUILLAN_SRC}/report/section_access.cpp
  ${QUILLAN_SRC}/report/section_access.h
  ${QUILLAN_SRC}/report/section_charts.cpp
  ${QUILLAN_SRC}/report/section_charts.h
  ${QUILLAN_SRC}/report/section_driver.cpp
  ${QUILLAN_SRC}/report/section_driver.h
  ${QUILLAN_SRC}/report/section_rows.cpp
  ${QUILLAN_SRC}/report/summary_by_day.cpp
  ${QUILLAN_SRC}/report/summary_by_day.h
  ${QUILLAN_SRC}/report/table_access.cpp
  ${QUILLAN_SRC}/report/table_access.h
)

# The web engine's own files: its module identity and registration, the
# log-source and remote-log exports over its profile, its database's
# folders, opening, span and exports over its profile, the line of an ODBC log
# row, its record reader (a format fixed per source), its line formats and
# the W3C data lines with their name table, the pages whose titles its
# reports may fetch, what its sections hang on table items, and its analysis
# profile with the
# profile file, profile sets and filter records (the proxy engine has its own
# records and file under the same names).
set(QUILLAN_WEB_SOURCES
  ${QUILLAN_SRC}/core/engine_identity.cpp
  ${QUILLAN_SRC}/core/engine_register.cpp
  ${QUILLAN_SRC}/input/file_info_profile.cpp
  ${QUILLAN_SRC}/input/log_timespan_profile.cpp
  ${QUILLAN_SRC}/input/odbc_row_web.cpp
  ${QUILLAN_SRC}/input/record_reader.cpp
  ${QUILLAN_SRC}/input/url_exports_web.cpp
  ${QUILLAN_SRC}/lookup/page_titles_web.cpp
  ${QUILLAN_SRC}/analysis/web_table_hooks.cpp
  ${QUILLAN_SRC}/formats/format_clf.cpp
  ${QUILLAN_SRC}/formats/format_clf.h
  ${QUILLAN_SRC}/formats/format_detect.cpp
  ${QUILLAN_SRC}/formats/format_detect.h
  ${QUILLAN_SRC}/formats/format_iis.cpp
  ${QUILLAN_SRC}/formats/format_iis.h
  ${QUILLAN_SRC}/formats/format_parsers.h
  ${QUILLAN_SRC}/formats/format_refagent.cpp
  ${QUILLAN_SRC}/formats/format_refagent.h
  ${QUILLAN_SRC}/formats/format_w3c.cpp
  ${QUILLAN_SRC}/formats/format_w3c.h
  ${QUILLAN_SRC}/profile/analysis_profile.cpp
  ${QUILLAN_SRC}/profile/analysis_profile.h
  ${QUILLAN_SRC}/profile/filter_records.cpp
  ${QUILLAN_SRC}/profile/filter_text.cpp
  ${QUILLAN_SRC}/profile/profile_file_keys.cpp
  ${QUILLAN_SRC}/profile/profile_file_keys.h
  ${QUILLAN_SRC}/profile/profile_file_read.cpp
  ${QUILLAN_SRC}/profile/profile_file_write.cpp
  ${QUILLAN_SRC}/profile/profile_sets.cpp
  ${QUILLAN_SRC}/profile/profile_sets.h
  ${QUILLAN_SRC}/report/report_language_keys_web.cpp
  ${QUILLAN_SRC}/store/brisklane_db_profile.cpp
)

set(ENGINE_COMMON_SOURCES
  ${QUILLAN_CORE_SOURCES}
  ${QUILLAN_INPUT_SOURCES}
  ${QUILLAN_FORMATS_SOURCES}
  ${QUILLAN_PROFILE_SOURCES}
  ${QUILLAN_LOOKUP_SOURCES}
  ${QUILLAN_ANALYSIS_SOURCES}
  ${QUILLAN_STORE_SOURCES}
  ${QUILLAN_REPORT_SOURCES}
)
set(QUILLAN_SOURCES ${ENGINE_COMMON_SOURCES} ${QUILLAN_WEB_SOURCES})
set(QUILLAN_SOURCE_DIRS
  ${QUILLAN_SRC}/core
  ${QUILLAN_SRC}/input
  ${QUILLAN_SRC}/formats
  ${QUILLAN_SRC}/profile
  ${QUILLAN_SRC}/lookup
  ${QUILLAN_SRC}/analysis
  ${QUILLAN_SRC}/store
  ${QUILLAN_SRC}/report)
