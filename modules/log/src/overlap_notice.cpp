// "Log File Times Overlap": tells the user that logs of the profile overlap
// and will be read as one, with a check box to stop telling.
#include "overlap_notice.h"

#include "language.h"
#include "log_ids.h"
#include "module_state.h"

namespace vxlog {

// Shows the overlap notice and stores the user's answer in the profile. ShowOverlappedFilesDlg
// passes the profile to the procedure, which keeps the pointer in DWLP_USER for the later OK. The
// caller's profile is used directly, without a copy, so it must outlive the modal dialog.
INT_PTR CALLBACK OverlappedFilesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* profile = reinterpret_cast<AnalysisProfile*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // The wording depends on whether the profile has more than one server.
      const bool several = ServerList_Count(&profile->Servers) > 1;
      SetDlgItemTextA(dialog, IDT_OVERLAP_INTRO, LoadLngString(several ? IDS_OVERLAP_SERVERS : IDS_OVERLAP_ONE_SERVER, 0));
      SendDlgItemMessageA(dialog, IDT_OVERLAP_ICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_EXCLAMATION)), 0);
      CheckDlgButton(dialog, IDX_OVERLAP_DONT_SHOW, profile->DontShowOverlapMsg ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        auto* profile = reinterpret_cast<AnalysisProfile*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // The field changes only on OK, and before the save below, which would otherwise store the
        // old choice.
        profile->DontShowOverlapMsg = IsDlgButtonChecked(dialog, IDX_OVERLAP_DONT_SHOW) == BST_CHECKED ? 1 : 0;
        RIR_UpdateCyberEntry(profile);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Closes without touching the profile, even if the box was changed.
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void ShowOverlappedFilesDlg(HWND owner, AnalysisProfile* profile) {
  // The dialog procedure reads the profile at once, so a null one must stop here.
  if (!profile) return;
  if (LPCDLGTEMPLATEA form = GetDialogTemplate(IDD_OVERLAPPED_FILES))
    DialogBoxIndirectParamA(module().language ? module().language : module().instance, form, owner,
                            OverlappedFilesDlgProc, reinterpret_cast<LPARAM>(profile));
}

}  // namespace vxlog
