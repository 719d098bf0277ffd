// The Real-Time page of the log modules' options sheets: template,
// controls and texts.
#pragma once

#define IDD_LOGOPT_REALTIME 31000
#define IDC_LOGOPT_CPU_FRAME 4080
#define IDT_LOGOPT_CPU_GROUP 4081
#define IDT_LOGOPT_RANGE_GROUP 4082
#define IDT_LOGOPT_MEMORIZED_GROUP 4083
#define IDC_LOGOPT_CPU_SLIDER 4084
#define IDC_LOGOPT_MEMORIZED 9973
// the range combo is IDC_RANGE_COMBO (9956), filled as Create Report fills it
#define IDS_LOGOPT_CPU_LABEL 10182
