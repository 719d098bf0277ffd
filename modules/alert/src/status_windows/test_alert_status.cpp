// The Test Alert Status window: one tree branch per alert kind under test,
// the sender's lines under it, and a done mark when the sender ends.
#include <windows.h>
#include <commctrl.h>

#include "alert_config.h"
#include "alert_page_ids.h"
#include "alert_windows.h"
#include "monitor_state.h"
#include "spool_queue.h"
#include "status_message.h"
#include "vx_ui.h"

namespace vxalrt {

namespace {

constexpr int kHelpContext = 8051;
// Slices of the close wait: long enough not to spin, short enough that a
// sender's last message is answered at once.
constexpr DWORD kCloseSliceMs = 20;

HINSTANCE g_instance = nullptr;
char g_help_file[MAX_PATH] = "";
AlertQueues* g_queues = nullptr;

// What the open window keeps; one test window at a time.
struct KindRow {
  AlertKind kind;
  const char* title;
  int pending_image, done_image;
};
constexpr KindRow kRows[] = {
    {kAudioKind, "Audio Alert", 1, 4},
    {kEmailKind, "E-Mail Alert", 2, 5},
    {kPagerKind, "Pager Alert", 3, 6},
    {kSnmpKind, "SNMP Alert", 3, 6},
};
HTREEITEM g_roots[5] = {};
HIMAGELIST g_images = nullptr;

const KindRow* RowOf(int kind) {
  for (const KindRow& r : kRows)
    if (r.kind == kind) return &r;
  return nullptr;
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char* text, int image) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.iImage = insert.item.iSelectedImage = image;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// A line under the kind's branch; a line of a kind without a branch (an
// ordinary alert's line while the window is open) is not shown.
void AddLine(HWND dialog, int kind, const char* text) {
  HTREEITEM root = kind > 0 && kind < 5 ? g_roots[kind] : nullptr;
  if (!root || !text) return;
  HWND tree = GetDlgItem(dialog, IDC_TEST_STATUS_TREE);
  AddItem(tree, root, text, 0);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
}

void MarkDone(HWND dialog, int kind) {
  const KindRow* row = RowOf(kind);
  if (!row) return;
  TestAlertPending[kind] = 0;
  if (!g_roots[kind]) return;
  TVITEMA item = {};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.hItem = g_roots[kind];
  item.iImage = item.iSelectedImage = row->done_image;
  SendDlgItemMessageA(dialog, IDC_TEST_STATUS_TREE, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

SpoolQueue* QueueOf(AlertQueues& queues, AlertKind kind) {
  switch (kind) {
    case kEmailKind: return &queues.GetEmailQueue();
    case kAudioKind: return &queues.GetAudioQueue();
    case kPagerKind: return &queues.GetPagerQueue();
    case kSnmpKind: return &queues.GetSnmpQueue();
  }
  return nullptr;
}

bool Requested(const AlertConfig& c, AlertKind kind) {
  switch (kind) {
    case kEmailKind: return c.IsEmailEnabled() && c.GetEmailAlert();
    case kAudioKind: return c.IsAudioEnabled() && c.GetAudioAlert();
    case kPagerKind: return c.IsPagerEnabled() && c.GetPagerAlert();
    case kSnmpKind: return c.IsSnmpEnabled() && c.GetSnmpAlert();
  }
  return false;
}

bool AnyPending() {
  for (const KindRow& r : kRows)
    if (TestAlertPending[r.kind].load()) return true;
  return false;
}

void OnInit(HWND dialog, const TestAlertRequest* request) {
  HWND tree = GetDlgItem(dialog, IDC_TEST_STATUS_TREE);
  g_images = ImageList_LoadImageA(g_instance, MAKEINTRESOURCEA(IDB_TEST_STATUS_IMAGES), 16, 0, RGB(255, 0, 255),
                                  IMAGE_BITMAP, LR_CREATEDIBSECTION);
  SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_images));
  for (HTREEITEM& root : g_roots) root = nullptr;
  // The window takes the lines before anything is sent: a sender that
  // starts at once finds it ready.
  TestStatusWindow = dialog;
  const bool sending = request && request->copy && request->queues;
  if (sending) request->copy->SendAlerts(true, *request->queues);
  for (const KindRow& r : kRows) {
    const bool wanted = sending && Requested(*request->copy, r.kind);
    if (TestAlertPending[r.kind].load() || wanted) g_roots[r.kind] = AddItem(tree, nullptr, r.title, r.pending_image);
  }
  // A kind whose sender does not run would wait for ever: say so and end it.
  if (sending) {
    for (const KindRow& r : kRows) {
      if (!g_roots[r.kind] || !Requested(*request->copy, r.kind)) continue;
      SpoolQueue* queue = QueueOf(*request->queues, r.kind);
      if (queue && !queue->IsSenderRunning()) {
        queue->WithdrawTest();
        AddLine(dialog, r.kind, kTestCannotRun);
        MarkDone(dialog, r.kind);
      }
    }
  }
  VXUI_CenterDialog(dialog);
  ShowWindow(dialog, SW_SHOW);
}

// Asks the senders to give up and lets their last messages in, for a
// bounded time.
void CloseWhenDone(HWND dialog) {
  InterlockedExchange(&TestAlertAbort, 1);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (!old) old = LoadCursorA(nullptr, IDC_ARROW);
  SetCapture(dialog);
  const DWORD start = GetTickCount();
  while (AnyPending() && GetTickCount() - start < kTestCloseWaitMs) {
    MSG msg;
    while (PeekMessageA(&msg, dialog, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kCloseSliceMs, QS_SENDMESSAGE | QS_POSTMESSAGE);
  }
  ReleaseCapture();
  SetCursor(old);
  EndDialog(dialog, 1);
}

}  // namespace

void SetAlertWindowsModule(HINSTANCE instance, const char* help_file) {
  g_instance = instance;
  lstrcpynA(g_help_file, help_file ? help_file : "", sizeof g_help_file);
}

HINSTANCE AlertWindowsInstance() { return g_instance; }
const char* AlertWindowsHelpFile() { return g_help_file; }

void SetTestAlertQueues(AlertQueues* queues) { g_queues = queues; }
AlertQueues* GetTestAlertQueues() { return g_queues; }

INT_PTR CALLBACK TestAlertStatusDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<const TestAlertRequest*>(lparam));
      return TRUE;
    case kEmailStatusMessage:
    case kAudioStatusMessage:
    case kPagerStatusMessage:
    case kSnmpStatusMessage: {
      const auto* line = reinterpret_cast<const StatusMessage*>(lparam);
      const int kind = message == kEmailStatusMessage   ? kEmailKind
                       : message == kAudioStatusMessage ? kAudioKind
                       : message == kPagerStatusMessage ? kPagerKind
                                                        : kSnmpKind;
      if (line) AddLine(dialog, kind, line->Text);
      return TRUE;
    }
    case 2123:  // a progress line of the mail library
      if (wparam == 0) AddLine(dialog, kEmailKind, reinterpret_cast<const char*>(lparam));
      return TRUE;
    case kTestCloseMessage:
      MarkDone(dialog, static_cast<int>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        CloseWhenDone(dialog);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_DIALOG_HELP) {
        WinHelpA(dialog, g_help_file, HELP_CONTEXT, kHelpContext);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        CloseWhenDone(dialog);
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (g_images) ImageList_Destroy(g_images);
      g_images = nullptr;
      for (HTREEITEM& root : g_roots) root = nullptr;
      if (TestStatusWindow.load() == dialog) TestStatusWindow = nullptr;
      return TRUE;
  }
  return FALSE;
}

INT_PTR RunTestAlert(HWND owner, AlertConfig& copy) {
  TestAlertRequest request{&copy, g_queues};
  if (!g_queues) request.copy = nullptr;
  return DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_TEST_ALERT_STATUS), owner, &TestAlertStatusDlg,
                         reinterpret_cast<LPARAM>(&request));
}

}  // namespace vxalrt
