/*
 * Quillan.dll, the web-log engine: the whole exported interface.
 * Each area has its own header; this one includes them all.
 */
#ifndef QUILLAN_H
#define QUILLAN_H

#include "quillan_api.h"
#include "quillan_record.h"
#include "quillan_report_files.h"

#endif
