// ADVIEWS.TXT, the advertisement definitions of the program folder: one line
// per ad of three quoted fields: view file name, click text, description.
#pragma once

#include "quillan_report_files.h"
