// Set-up shared by engine tests that run the engine from a program folder of
// their own: the folder with its anchor module and report language,
// registration, the usual callbacks, and log lines in common log format.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "quillan_register.h"
#include "vx_testkit.h"

namespace enginetest {

// Folder of the running test executable, ending with a backslash.
std::string ExeFolder();

// A pump that dispatches this thread's messages; always FALSE.
BOOL WINAPI Pump();
// An error display that shows nothing.
void WINAPI IgnoreError(HWND, const char*, const char*, UINT, UINT, BOOL);

// One GET line in common log format at UTC time t, status 200.
std::string ClfLine(const std::string& host, time_t t, const std::string& url, int bytes = 100);

// REPORT.INI, english.rpl and LANG.TRE of the installed product, into
// vxm_log\ and vxm_log\template\ of a program folder.
void CopyReportLanguage(const vxtest::TempFolder& program);

// Copies the whole installed product into `program`, makes it the engine's
// program folder and registers client 1 on its vxm_log\datfiles\ with the
// network started; RIR_Register's answer.
short RegisterInProductCopy(vxtest::TempFolder& program, RIR_PEEK_MESSAGE_PROC pump, RIR_DISPLAY_ERROR_PROC show);
// Every section of the program folder's template.var, selected, as the
// report dialog hands them to RIR_Cre8Report: a movable block the caller
// frees, or null when the template cannot be read.
HGLOBAL AllTemplateSections(const vxtest::TempFolder& program, uint16_t* count);
// What the resolver itself says about 127.0.0.1.
std::string LoopbackName();
// The file's identity on its volume (0 when it cannot be opened): a file
// replaced whole through a temporary one has a new identity.
uint64_t FileIdentity(const std::string& path);

// While it lives, the engine takes its texts from a module that holds none
// (a client language library lacking them), with an empty text cache; the
// test executable's own texts come back after.
class WithoutTexts {
 public:
  WithoutTexts();
  ~WithoutTexts();
  WithoutTexts(const WithoutTexts&) = delete;
  WithoutTexts& operator=(const WithoutTexts&) = delete;
  bool loaded() const { return module_ != nullptr; }

 private:
  HMODULE module_;
};

// Whether the stand-in FTP library is copied into the program folder beside
// the anchor (registration with network start binds it from there).
enum class FtpLibrary { Copied, Absent };

// A temporary program folder the engine takes as its own: it learns the
// folder from a module's file, so a copy of the stand-in FTP library is
// loaded from there as anchor.dll. vxm_log\ is made. Registration through
// Register() is ended when the folder goes, before the anchor is freed.
class ProgramFolder : public vxtest::TempFolder {
 public:
  explicit ProgramFolder(FtpLibrary ftp = FtpLibrary::Copied);
  ~ProgramFolder();

  // Makes vxm_log\datfiles\; returns it with its trailing backslash.
  std::string DataFolder() const;
  // Registers client 1 on DataFolder() with the network started; returns
  // RIR_Register's answer. *network gets the network flag when asked.
  short Register(RIR_PEEK_MESSAGE_PROC pump, RIR_DISPLAY_ERROR_PROC show, DWORD* network = nullptr);
  // Ends the registration now rather than with the folder.
  void Deregister();

  HMODULE anchor() const { return anchor_; }

 private:
  HMODULE anchor_ = nullptr;
  bool registered_ = false;
};

// While it lives, log files read as a disk with a bad sector at `offset`
// would: a read that reaches that byte fails with a CRC error.
class BadSectorFrom {
 public:
  explicit BadSectorFrom(int64_t offset);
  ~BadSectorFrom();
  BadSectorFrom(const BadSectorFrom&) = delete;
  BadSectorFrom& operator=(const BadSectorFrom&) = delete;
};

}  // namespace enginetest
