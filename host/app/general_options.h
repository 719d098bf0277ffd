// The program's own option sheet ("General" in the options frame): its page
// table, chosen by the product's options mask, the state its pages share,
// and the step that applies what needs more than a settings write when the
// frame ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "vx_resource_cache.h"

namespace vxh {

// Bits of the options mask, one per page, in sheet order.
enum OptionPageBit : UINT {
  kPageLanguages = 0x01,
  kPageBrowser = 0x02,
  kPageServiceLogon = 0x04,
  kPageProxy = 0x08,
  kPageMail = 0x10,
  kPageWebServer = 0x20,
  kPageSnmp = 0x40,
  kPageReportLanguages = 0x80,
};

struct HostPageDescriptor {
  DLGPROC proc = nullptr;
  UINT32 template_id = 0;
  INT16 index = 0;     // position in the sheet
  UINT help = 0;       // help context
  ResourceCopy copy;   // the private template the sheet was built from
};

struct GeneralSheetState {
  std::vector<HostPageDescriptor> pages;
  int last_page = 0;
  bool accepted = false;
  HFONT bold_font = nullptr;
  bool service_wanted = false;
  bool logon_changed = false;
  bool agent_wanted = false;
  int snmp_agent_state = -1;
  std::string agent_key_path;
};
GeneralSheetState& general_sheet();

// PRD_GetOptionsTabs of the product library, or 0x7F without that entry.
UINT ReadOptionsMask();
// Fills the page table for the mask (the report-language page only with
// cartridges and a page procedure to show them).
void BuildOptionPageTable(UINT mask);

// The frame's page creator for the program's sheet: "General", "General
// Options", bitmap 26568 and its 32 x 32 part; the sheet, a child of the
// parent, or null when no page could be made.
HWND ShowGeneralOptions(HWND parent, HBITMAP* bitmap, RECT* part, char* title, char* heading);
// Called once when the frame ends; ok is 1 when it ended with OK.
void ApplyGeneralOptions(int ok);

// ---- for the pages ----------------------------------------------------------

// The notifications every page handles alike (help, set active, reset);
// apply is called on PSN_APPLY after the shared steps. Answers whether the
// notification was handled; the dialog result is set.
bool HandleOptionPageNotify(HWND page, const NMHDR* header, UINT help, void (*apply)(HWND page),
                            bool allow_reset);
// Heading in bold and the picture drawn; undone by EndOptionPage.
void StartOptionPage(HWND page);
void EndOptionPage(HWND page);
// A control's text, at most limit - 1 characters.
std::string DialogText(HWND page, int id, int limit = 260);
void EnableControls(HWND page, const int* ids, int count, bool enable);

// Splits "address:port" at its last colon; port is "" without one.
void SplitAddressPort(const std::string& value, std::string* address, std::string* port);

// The administrator entry of the web server page for the stored WebAdmin:
// "g" + name picks the first group ("[name...]") that begins with it, "u" +
// name the user of that name; else the user Administrator (any case), else
// the first entry.
int FindAdministratorEntry(const std::vector<std::string>& names, const std::string& stored);

// The bitmap of the "General" button and the pages' pictures.
inline constexpr UINT kGeneralBitmap = 26568;

}  // namespace vxh

extern "C" __declspec(dllexport) INT_PTR CALLBACK ConfigDefaultsDlg(HWND page, UINT message, WPARAM wp, LPARAM lp);
extern "C" __declspec(dllexport) INT_PTR CALLBACK SelectBrowserDlg(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK ServiceLogonPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK ProxyPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK EMailPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK RemoteServerPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK SnmpPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
