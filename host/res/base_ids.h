// Ids of BASE.RSL, shared by its templates and the program's code.
#pragma once

#define IDD_MAIN_PANEL 100
#define IDS_PROGRESS_CLASS_FAILED 10061
