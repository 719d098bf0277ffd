// Brokkan.dll as the proxy module has it: loaded from the product tree and
// registered, with a temporary folder as the program folder, its exports
// bound with GetProcAddress by the prototypes of the engine's headers.
#pragma once

#include <windows.h>

#include <string>

#include "brokkan_register.h"
#include "vx_testkit.h"

// A bound export, typed by the prototype its header declares.
#define BROKKAN_EXPORT(dll, fn) BindBrokkanExport<decltype(&::fn)>(dll, #fn)

template <typename F>
F BindBrokkanExport(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

class BrokkanDll {
 public:
  // The program folder is named through a small DLL placed in it (the
  // module handle the proxy module passes is its own).
  BrokkanDll() {
    char exe[MAX_PATH];
    std::string bin(exe, GetModuleFileNameA(nullptr, exe, MAX_PATH));
    bin.resize(bin.find_last_of('\\') + 1);
    const std::string anchor = folder.file("anchor.dll");
    CopyFileA((bin + "fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    dll_ = LoadLibraryExA(vxtest::product_file("Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    auto reg = BROKKAN_EXPORT(dll_, RIR_Register);
    DWORD network = 0;
    if (anchor_ && reg) slot_ = reg(60, 17742, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr,
                                    &ShowNothing);
  }
  ~BrokkanDll() {
    if (slot_ >= 0) {
      if (auto dereg = BROKKAN_EXPORT(dll_, RIR_DeRegister)) dereg(slot_);
    }
    if (dll_) FreeLibrary(dll_);
    if (anchor_) FreeLibrary(anchor_);
  }
  BrokkanDll(const BrokkanDll&) = delete;
  BrokkanDll& operator=(const BrokkanDll&) = delete;

  bool ready() const { return dll_ && slot_ >= 0; }
  HMODULE dll() const { return dll_; }
  // The engine's data folder, with its trailing backslash.
  std::string datfiles() const { return folder.path() + "\\vxm_prox\\datfiles\\"; }

  vxtest::TempFolder folder;

 private:
  static void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

  HMODULE anchor_ = nullptr;
  HMODULE dll_ = nullptr;
  short slot_ = -1;
};
