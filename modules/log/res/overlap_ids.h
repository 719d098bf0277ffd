// The notice about log files whose times overlap.
#pragma once

#define IDD_OVERLAPPED_FILES 145
#define IDT_OVERLAP_INTRO 1235
#define IDT_OVERLAP_COMBINED 1236
#define IDT_OVERLAP_ICON 1237
#define IDX_OVERLAP_DONT_SHOW 1135

#define IDS_OVERLAP_SERVERS 32167
#define IDS_OVERLAP_ONE_SERVER 32168
