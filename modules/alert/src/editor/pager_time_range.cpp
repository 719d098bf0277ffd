// The pager dialogs' Time Range button. The time range dialog joins the
// module with the rest of the editor; until then the button keeps the
// range as it is.
#include "pager_dialogs_common.h"

namespace vxalrt::editor {

INT_PTR RunTimeRangeDialog(HWND, TimeRange&) { return 0; }

}  // namespace vxalrt::editor
