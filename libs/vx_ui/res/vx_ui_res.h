// Resource ids of vx_ui.dll: picture n of the numbered pictures is bitmap
// VXUI_FANCY_BITMAP_BASE + n.
#pragma once
#define VXUI_FANCY_BITMAP_BASE 5000
#define VXUI_FANCY_BITMAP_COUNT 20

// The FTP folder browser.
#define VXUI_IDD_FTP_BROWSE 5100
#define VXUI_IDC_FTP_FOLDER 5101
#define VXUI_IDC_FTP_LIST 5102
#define VXUI_IDC_FTP_STATUS 5103
