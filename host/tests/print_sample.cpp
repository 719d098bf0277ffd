// Prints a sample report text on the default printer, the way a view that
// follows the first one prints (no dialog), for a picture of the printed
// page. Its one argument is a mark that the sample carries on its second
// line, so that the caller can tell this job's output from others.
#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <string>

#include "ctlkit4.h"
#include "vx_language_resources.h"
#include "vx_printing.h"
#include "vx_testkit.h"
#include "vx_text_viewer.h"

namespace {

std::string Sample(const std::string& mark) {
  // Tab stops at 20 and 40; slot 2 is bold, 5 red, 9 blue, 14 bold green.
  std::string text = "\x02\x14\x02\x28\r\n";
  text += "\x01\x02Vexlanes sample report\x01\x01\r\n";
  text += mark + "\r\n\r\n";
  text += "Colours: \x01\x05red\x01\x01, \x01\x09" "blue\x01\x01 and \x01\x0Egreen bold\x01\x01 runs\r\n\r\n";
  text += "\x01\x02Host\tHits\tShare\x01\x01\r\n";
  for (int k = 1; k <= 40; ++k) {
    char row[96];
    snprintf(row, sizeof row, "host%02d.example.com\t%d\t%d.%d%%\r\n", k, 5000 / k, 100 / k, k % 10);
    text += row;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: print_sample MARK\n");
    return 2;
  }
  HMODULE ctlkit = LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str());
  auto init = ctlkit ? reinterpret_cast<CtlKitInitializeProc>(reinterpret_cast<void*>(
                           GetProcAddress(ctlkit, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))))
                     : nullptr;
  if (!init || !init(GetModuleHandleA(nullptr))) {
    fprintf(stderr, "print_sample: the control library does not load\n");
    return 1;
  }
  HMODULE language = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  vxh::SetLanguageResources(language, 1033);
  vxtest::TempFolder folder;
  vxh::SetPrintSettingsFile(folder.file("print.ini"));  // the default margins and quality

  PRINTDLGA pd = {sizeof pd};
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgA(&pd) || !pd.hDevNames || !pd.hDevMode) {
    fprintf(stderr, "print_sample: no default printer\n");
    return 3;  // the caller may try again: see printed_page.sh
  }
  HWND parent = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND view = CreateWindowA(TEXTVIEW_CLASS, "", WS_CHILD, 0, 0, 380, 260, parent, nullptr, nullptr, nullptr);
  const std::string path = folder.write("sample.txt", Sample(argv[1]));
  SendMessageA(view, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));

  PrinterFontRecord records[16];
  vxh::MakeViewerFontSlots("Courier New", 10, FIXED_PITCH | FF_MODERN, records);
  vxh::FontSlot slots[17] = {};
  for (int s = 0; s < 16; ++s) slots[s + 1].record = records[s];
  const WORD tabs[] = {20, 40};
  const int started = PrintMegaViewerText(view, 16, slots, 2, tabs, 1, 0, &pd.hDevNames, &pd.hDevMode);
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
  DestroyWindow(parent);
  vxh::SetLanguageResources(nullptr, 0);
  if (!started) {
    fprintf(stderr, "print_sample: the job did not start\n");
    return 1;
  }
  return 0;
}
