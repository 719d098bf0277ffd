/*
 * Quillan.dll, the web-log engine: the whole exported interface.
 * Each area has its own header; this one includes them all.
 */
#ifndef QUILLAN_H
#define QUILLAN_H

#include "quillan_api.h"
#include "quillan_record.h"
#include "quillan_parsing.h"
#include "quillan_time.h"
#include "quillan_register.h"
#include "quillan_ini.h"
#include "quillan_serverlist.h"
#include "quillan_fileinfo.h"
#include "quillan_filter.h"
#include "quillan_profile.h"
#include "quillan_logfile.h"
#include "quillan_report_files.h"
#include "quillan_profile_file.h"
#include "quillan_parsing.h"
#include "quillan_time.h"
#include "quillan_dns.h"
#include "quillan_compressed.h"
#include "quillan_session.h"
#include "quillan_charts.h"
#include "quillan_db.h"
#include "quillan_realtime.h"
#include "quillan_realtime_report.h"
#include "quillan_report.h"
#include "quillan_http.h"
#include "quillan_url.h"

#endif
