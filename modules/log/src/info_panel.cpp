// The information panel of the selected web-log profile: the shared panel with
// this module's template, controls and texts.
#include "info_panel.h"
#include "profile_list.h"
#include "log_ids.h"

namespace {

constexpr vxlog::InfoPanelIds kPanelIds = {IDD_INFO_PANEL,       IDT_INFO_SIZE,       IDT_INFO_FIRST,
                                           IDT_INFO_LAST,        IDT_INFO_LABEL_FIRST, IDT_INFO_LABEL_LAST,
                                           IDS_KILOBYTES,        IDS_NOT_AVAILABLE};

}  // namespace

extern "C" INT_PTR WINAPI VXM_UpdatePanel(HWND parent, PROFILE* selected, PROFILE*, INT32 show) {
  return vxlog::UpdateInfoPanel(kPanelIds, MK_WebLog, parent, selected, show);
}
