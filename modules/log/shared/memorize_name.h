// "Memorize Report...": the name a memorized report is kept under, with the
// checks every name passes.
#pragma once

#include <windows.h>

#include <string>

#include "shared_ids.h"

namespace vxlog {

// A name a memorized report can be stored, chosen and deleted under;
// false after telling the user why not.
bool MemorizedNameUsable(HWND owner, const char* name);
// The name "Memorize Report..." offers: the memorized report chosen in the
// combo, or empty while none is.
std::string ProposedMemorizeName(HWND combo);

// What is said of a scheduled run whose memorized report is gone: why it
// does not run, or (IDS_MEMORIZED_MISSING_DEFAULTS) that it runs on defaults.
std::string MissingMemorizedText(const char* name, UINT text_id = IDS_MEMORIZED_MISSING);

}  // namespace vxlog

// "Memorize Report...": lParam points to a MemorizeNameParam.
struct MemorizeNameParam {
  HWND owner;
  WORD combo_id;
  char* name;  // in: the proposed name; out: the chosen one (40 bytes)
};
extern "C" __declspec(dllexport) INT_PTR CALLBACK GetMemorizeNameDlg(HWND dialog, UINT message, WPARAM wparam,
                                                                     LPARAM lparam);
