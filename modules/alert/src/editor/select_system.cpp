// "Select a System" and "Select a Computer": the network as a tree.
#include "net_browse.h"  // winsock2.h before windows.h

#include "select_system.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "editor_page.h"
#include "editor_res.h"
#include "ini_utils.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Runs two modal dialogs that show the network as a tree: one fills a logon record with system,
// user and password, the other picks just a computer name. At WM_INITDIALOG Begin allocates a
// TreeDialog and hangs it on the dialog, and BuildTree adds the root and its first level. Domains
// are enumerated when first opened. Tree items carry raw pointers to resources that the TreeDialog
// owns, so these must stay until FreeState releases them at WM_DESTROY. Both dialogs end with 1
// for a choice and 0 for cancel.
constexpr char kLocalSystem[] = "Local System";
constexpr int IDC_TREE = 1245;
constexpr int IDC_NAME = 1027;
constexpr int IDC_USER_NAME = 1025;
constexpr int IDC_LOGON_PASSWORD = 1008;
constexpr int IDC_SYSTEM_PICTURE = 1101;
enum Image { kImageNetwork = 0, kImageDomain = 1, kImageComputer = 2 };

// What one dialog keeps: its record and the tree's resource copies.
struct TreeDialog {
  // Borrowed from the caller through lparam and not freed here. It is a SystemLogonRecord, or a
  // ComputerPickRecord when pick_computer is true, so every cast has to match that flag.
  void* record = nullptr;
  bool pick_computer = false;
  HIMAGELIST images = nullptr;
  // Owns the resources the tree items point to. The list stores pointers, so its growth does not
  // move the resources themselves.
  NetResourceList resources;
  // Stays null in the computer picker, which has no such item.
  HTREEITEM local = nullptr;
};

// Null before WM_INITDIALOG and again after FreeState. Dialogs get messages in both phases, hence
// the null checks in the handlers.
TreeDialog* StateOf(HWND dialog) { return reinterpret_cast<TreeDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Inserts behind the existing children of the parent. With children set, the item shows an expand
// button although nothing is below it yet, which is what lets a domain be filled on demand.
HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char* text, int image, NETRESOURCEA* resource, bool children) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(text);
  // Both images are set, or a selected item would switch to image 0, the network picture.
  insert.item.iImage = insert.item.iSelectedImage = image;
  insert.item.lParam = reinterpret_cast<LPARAM>(resource);
  insert.item.cChildren = children ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Returns a pointer into the argument, not a copy: "\\ALPHA" gives "ALPHA", a name without the
// prefix comes back unchanged, and null gives an empty string.
const char* WithoutBackslashes(const char* name) {
  return name && name[0] == '\\' && name[1] == '\\' ? name + 2 : name ? name : "";
}

// Adds one level below the parent, with servers as leaves and domains as expandable items. Each
// enumerated resource ends up either in state->resources or freed on the spot, so none is leaked
// or released twice.
void AddResources(TreeDialog* state, HWND tree, HTREEITEM parent, const NETRESOURCEA* container) {
  NetResourceList found;
  EnumNetResources(container, found);
  for (NETRESOURCEA* r : found) {
    if (r->dwDisplayType == kDisplayServer) {
      AddItem(tree, parent, WithoutBackslashes(r->lpRemoteName), kImageComputer, r, false);
    } else if (r->dwDisplayType == kDisplayDomain) {
      AddItem(tree, parent, r->lpRemoteName ? r->lpRemoteName : "", kImageDomain, r, true);
    } else {
      FreeNetResource(r);
      continue;
    }
    state->resources.push_back(r);
  }
}

// Stands in for the root when the network lookup finds nothing, so the tree has a container to
// enumerate from.
NETRESOURCEA* MadeUpRoot(bool netware, bool no_comment) {
  NETRESOURCEA r{};
  r.dwScope = RESOURCE_GLOBALNET;
  r.dwType = RESOURCETYPE_ANY;
  r.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
  r.dwUsage = RESOURCEUSAGE_CONTAINER;
  char name[64];
  lstrcpynA(name, netware ? "Netware or Compatible Network" : "Microsoft Windows Network", sizeof name);
  // These pointers refer to the local buffer, so the function has to return a copy instead of r.
  r.lpRemoteName = r.lpProvider = name;
  r.lpComment = no_comment ? nullptr : name;
  return CopyNetResource(r);
}

void BuildTree(HWND dialog, TreeDialog* state, int network_kind) {
  HWND tree = GetDlgItem(dialog, IDC_TREE);
  state->images = ImageList_LoadImageA(Context().instance, MAKEINTRESOURCEA(IDB_NETWORK_IMAGES), 16, 0,
                                       RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (state->images) SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(state->images));
  // Kind 1 means NetWare and every other value the Windows network. Kind 3 differs from 2 only
  // when the root is made up: its comment is then null.
  bool netware = network_kind == 1;
  NETRESOURCEA* network = netware ? FindNetwareNetwork() : FindWindowsNetwork();
  if (!network) network = MadeUpRoot(netware, network_kind == 3);
  state->resources.push_back(network);
  const char* label = network->lpRemoteName ? network->lpRemoteName : "";
  HTREEITEM root = AddItem(tree, TVI_ROOT, label, kImageNetwork, network, true);
  if (!state->pick_computer) {
    // Added before the enumerated resources, so it comes first under the root. Its resource is
    // null, and the handlers recognize it by item handle.
    state->local = AddItem(tree, root, kLocalSystem, kImageComputer, nullptr, false);
    auto* record = static_cast<SystemLogonRecord*>(state->record);
    // An empty system name in the record stands for the local machine, so that item is preselected
    // and its label shown in the name box.
    if (!record->system[0]) {
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(state->local));
      SetDlgItemTextA(dialog, IDC_NAME, kLocalSystem);
    }
  }
  AddResources(state, tree, root, network);
  // The root is expanded after its children are in, since an item without children has nothing to
  // expand.
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  VXUI_CenterDialog(dialog);
}

// Gives null for no item, for a failed query and for the "Local System" item, so callers need just
// one test before reading the resource.
NETRESOURCEA* ItemResource(HWND tree, HTREEITEM item) {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  return reinterpret_cast<NETRESOURCEA*>(tv.lParam);
}

// Called while the item is about to expand, so children inserted here appear in the same step.
// Items other than domains are left alone.
void ExpandDomain(HWND dialog, TreeDialog* state, NMTREEVIEWA* view) {
  HWND tree = GetDlgItem(dialog, IDC_TREE);
  NETRESOURCEA* r = reinterpret_cast<NETRESOURCEA*>(view->itemNew.lParam);
  if (!r || r->dwDisplayType != kDisplayDomain) return;
  // A domain that already has children was filled earlier. Without this check, opening or closing
  // it again would add every computer a second time.
  if (SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(view->itemNew.hItem))) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // While the mouse is captured, windows under it get no WM_SETCURSOR, so the wait cursor stays
  // during the slow enumeration.
  SetCapture(dialog);
  AddResources(state, tree, view->itemNew.hItem, r);
  // Nothing was found, so the expand button that AddItem promised is removed.
  if (!SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(view->itemNew.hItem))) {
    TVITEMA tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = view->itemNew.hItem;
    tv.cChildren = 0;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  }
  ReleaseCapture();
  SetCursor(old);
}

// Tries the entered account by connecting to the system. A failure brings a warning but does not
// stop Confirm from accepting the record.
void TryLogon(HWND dialog, const SystemLogonRecord& record) {
  char target[300];
  if (record.system[0]) {
    lstrcpynA(target, record.system, sizeof target);
  } else {
    // The local machine with no user name leaves nothing to try.
    if (!record.user[0]) return;
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof computer;
    GetComputerNameA(computer, &size);
    snprintf(target, sizeof target, "\\\\%s", computer);
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = target;
  // A null user name makes Windows use the current user's default, which an empty string would not
  // ask for.
  DWORD rc = WNetAddConnection2A(&resource, record.password, record.user[0] ? record.user : nullptr, 0);
  SetCursor(old);
  if (rc != NO_ERROR)
    MessageBoxA(dialog, "Warning! Unable to successfully connect to server.", "Warning Unable to Connect to Server",
                MB_OK);
  // The connection served only as a trial, so it is dropped even if something has it open.
  WNetCancelConnection2A(target, 0, TRUE);
}

// Shared by the OK button and a double-click, the latter passing the item's name in place of the
// box text. An invalid name leaves the dialog open and the record untouched, as it is written only
// after the check.
void Confirm(HWND dialog, TreeDialog* state, const char* typed) {
  auto* record = static_cast<SystemLogonRecord*>(state->record);
  const char* name = lstrcmpiA(typed, kLocalSystem) == 0 ? "" : typed;
  if (!IsValidComputerName(name)) {
    MessageBoxA(dialog, "You must enter a valid server name.", kInvalidProfileData, MB_OK);
    return;
  }
  NormalizeSystemName(name, record->system, sizeof record->system);
  GetItemText(dialog, IDC_USER_NAME, record->user, sizeof record->user);
  GetItemText(dialog, IDC_LOGON_PASSWORD, record->password, sizeof record->password);
  TryLogon(dialog, *record);
  EndDialog(dialog, 1);
}

void FreeState(HWND dialog) {
  TreeDialog* state = StateOf(dialog);
  if (!state) return;
  FreeNetResources(state->resources);
  // A tree control does not destroy the image list it was given, so the dialog has to.
  if (state->images) ImageList_Destroy(state->images);
  delete state;
  // The tree is destroyed after the dialog's own WM_DESTROY and may still send notifications. With
  // a null state the handlers drop them instead of using freed memory.
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

TreeDialog* Begin(HWND dialog, LPARAM lparam, bool pick_computer) {
  auto* state = new TreeDialog;
  state->record = reinterpret_cast<void*>(lparam);
  state->pick_computer = pick_computer;
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  SetControlBold(dialog, IDC_GROUP);
  return state;
}

}  // namespace

// Brings a name to one stored form: upper case with leading backslashes, or empty for this
// machine. On a computer named BETA, "alpha" becomes "\\ALPHA", while "beta", "\\Beta" and "Local
// System" all become empty. Null counts as empty, and the result is cut to fit size.
void NormalizeSystemName(const char* typed, char* out, int size) {
  std::string name = typed ? typed : "";
  if (lstrcmpiA(name.c_str(), kLocalSystem) == 0) name.clear();
  if (!name.empty() && name.compare(0, 2, "\\\\") != 0) name = "\\\\" + name;
  CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD length = sizeof computer;
  // The length test makes sure there is text behind the two backslashes before they are skipped
  // for the comparison.
  if (name.size() > 2 && GetComputerNameA(computer, &length) && lstrcmpiA(name.c_str() + 2, computer) == 0) name.clear();
  lstrcpynA(out, name.c_str(), size);
}

// Only a server can be picked. With the root, a domain or nothing selected, the button is
// disabled.
void UpdateSelectButton(HWND dialog) {
  HWND tree = GetDlgItem(dialog, IDC_TREE);
  auto selected = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  NETRESOURCEA* r = ItemResource(tree, selected);
  EnableWindow(GetDlgItem(dialog, IDOK), r && r->dwDisplayType == kDisplayServer);
}

INT_PTR CALLBACK SelectSystemDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  TreeDialog* state = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // The lookup at the top returned null for this message, so state has to be taken from Begin
      // before use.
      state = Begin(dialog, lparam, false);
      auto* record = static_cast<SystemLogonRecord*>(state->record);
      SetDlgItemTextA(dialog, IDC_NAME, record->system);
      SetDlgItemTextA(dialog, IDC_USER_NAME, record->user);
      SetDlgItemTextA(dialog, IDC_LOGON_PASSWORD, record->password);
      if (HWND picture = GetDlgItem(dialog, IDC_SYSTEM_PICTURE))
        VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(11), VXUI_GetBitmapInstance());
      BuildTree(dialog, state, 2);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!state || header->idFrom != IDC_TREE) return FALSE;
      HWND tree = header->hwndFrom;
      if (header->code == TVN_ITEMEXPANDINGA) {
        ExpandDomain(dialog, state, reinterpret_cast<NMTREEVIEWA*>(lparam));
        return FALSE;
      }
      if (header->code == TVN_SELCHANGEDA) {
        auto* view = reinterpret_cast<NMTREEVIEWA*>(lparam);
        // Selecting the root or a domain falls through both branches and keeps what the name box
        // holds.
        if (view->itemNew.hItem == state->local) {
          SetDlgItemTextA(dialog, IDC_NAME, kLocalSystem);
        } else if (auto* r = reinterpret_cast<NETRESOURCEA*>(view->itemNew.lParam); r && r->dwDisplayType == kDisplayServer) {
          SetDlgItemTextA(dialog, IDC_NAME, r->lpRemoteName ? r->lpRemoteName : "");
        }
        return TRUE;
      }
      if (header->code == NM_DBLCLK) {
        // NM_DBLCLK does not say which item was hit, so the current selection is asked for.
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (item == state->local) {
          Confirm(dialog, state, "");
        } else if (NETRESOURCEA* r = ItemResource(tree, item); r && r->dwDisplayType == kDisplayServer) {
          Confirm(dialog, state, r->lpRemoteName ? r->lpRemoteName : "");
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!state) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK: {
          char typed[256];
          // OK reads the box, not the tree, so a system that the network did not list can still be
          // typed in.
          GetItemText(dialog, IDC_NAME, typed, sizeof typed);
          Confirm(dialog, state, typed);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_HELP_BUTTON: ShowHelp(dialog, 8094); return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // The child controls still exist when the dialog gets WM_DESTROY, so the picture's
      // subclassing can be undone here.
      if (HWND picture = GetDlgItem(dialog, IDC_SYSTEM_PICTURE)) VXUI_UnsubclassWindow(picture);
      FreeState(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK SelectComputerDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  TreeDialog* state = StateOf(dialog);
  // Stores the server's name in the caller's record and closes the dialog. It captures state by
  // reference, and its callers run it only after their null check.
  auto take = [&](NETRESOURCEA* r) {
    auto* record = static_cast<ComputerPickRecord*>(state->record);
    const char* name = r->lpRemoteName ? r->lpRemoteName : "";
    // NetWare names are stored without the prefix, others as the network gives them: "\\ALPHA"
    // becomes "ALPHA" for kind 1 and stays whole for the rest.
    lstrcpynA(record->name, record->network_kind == 1 ? WithoutBackslashes(name) : name, sizeof record->name);
    EndDialog(dialog, 1);
  };
  switch (message) {
    case WM_INITDIALOG:
      state = Begin(dialog, lparam, true);
      BuildTree(dialog, state, static_cast<ComputerPickRecord*>(state->record)->network_kind);
      UpdateSelectButton(dialog);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!state || header->idFrom != IDC_TREE) return FALSE;
      if (header->code == TVN_ITEMEXPANDINGA) {
        ExpandDomain(dialog, state, reinterpret_cast<NMTREEVIEWA*>(lparam));
        return FALSE;
      }
      if (header->code == TVN_SELCHANGEDA) {
        UpdateSelectButton(dialog);
        return TRUE;
      }
      if (header->code == NM_DBLCLK) {
        HWND tree = header->hwndFrom;
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (NETRESOURCEA* r = ItemResource(tree, item); r && r->dwDisplayType == kDisplayServer) take(r);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!state) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK: {
          HWND tree = GetDlgItem(dialog, IDC_TREE);
          auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
          // With anything but a server selected, nothing is taken and the dialog stays open.
          if (NETRESOURCEA* r = ItemResource(tree, item); r && r->dwDisplayType == kDisplayServer) take(r);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_HELP_BUTTON: ShowHelp(dialog, 8101); return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      FreeState(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
