// The select-computer dialogs: "Select a System" picks a machine with the
// account to reach it and tries the log-on; "Select a Computer" picks a
// computer of the Windows network or a NetWare server.
#pragma once
#include <windows.h>

#include <cstdint>

namespace vxalrt::editor {

#pragma pack(push, 1)
// The record "Select a System" fills; an empty system is this computer.
struct SystemLogonRecord {
  char system[256];
  char user[256];
  char password[256];
};
static_assert(sizeof(SystemLogonRecord) == 768, "SystemLogonRecord is 768 bytes");

// Network kind 1 NetWare, 2 or 3 Windows; the chosen name on success.
struct ComputerPickRecord {
  int32_t network_kind;
  char name[256];
};
static_assert(sizeof(ComputerPickRecord) == 260, "ComputerPickRecord is 260 bytes");
#pragma pack(pop)

INT_PTR CALLBACK SelectSystemDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SelectComputerDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Enables Select only while a server is selected in the tree.
void UpdateSelectButton(HWND dialog);
// The name as "Select a System" takes it: "Local System" and this
// computer's own name become empty, others "\\NAME" in capitals.
void NormalizeSystemName(const char* typed, char* out, int size);

}  // namespace vxalrt::editor
