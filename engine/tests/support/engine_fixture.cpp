// Set-up shared by the engine tests that link the static library.
#include "engine_fixture.h"

#include "engine_text_cache.h"
#include "folders.h"
#include "log_handle.h"
#include "quillan_ini.h"
#include "quillan_report_files.h"

namespace enginetest {

// Cutting just after the last backslash keeps it, so "C:\t\a.exe" gives "C:\t\" and callers append
// a relative name directly.
std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

// The cache is emptied on both switches, since a text kept from one module would otherwise still
// be answered after the change to the other.
WithoutTexts::WithoutTexts() : module_(LoadLibraryA((ExeFolder() + "fake_ftp\\FTP4W32.DLL").c_str())) {
  Engine_ClearTextCache();
  Engine_SetResourceInstance(module_);
}

WithoutTexts::~WithoutTexts() {
  // The engine is pointed back at the executable before FreeLibrary, so it never holds the handle
  // of an unloaded module.
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  Engine_ClearTextCache();
  FreeLibrary(module_);
}

BOOL WINAPI Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return FALSE;
}

void WINAPI IgnoreError(HWND, const char*, const char*, UINT, UINT, BOOL) {}

std::string ClfLine(const std::string& host, time_t t, const std::string& url, int bytes) {
  struct tm tm;
  gmtime_s(&tm, &t);
  char when[64];
  // The literal +0000 is true because gmtime_s broke the time down as UTC; 1704067200 gives
  // 01/Jan/2024:00:00:00 +0000.
  strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", &tm);
  return host + " - - [" + when + "] \"GET " + url + " HTTP/1.0\" 200 " + std::to_string(bytes) + "\n";
}

std::string LoopbackName() {
  WSADATA data;
  WSAStartup(0x0101, &data);
  unsigned long a = inet_addr("127.0.0.1");
  hostent* h = gethostbyaddr(reinterpret_cast<const char*>(&a), 4, AF_INET);
  // The name is copied before WSACleanup because the hostent belongs to Winsock. A failed lookup
  // gives an empty string.
  std::string name = h && h->h_name ? h->h_name : "";
  WSACleanup();
  return name;
}

uint64_t FileIdentity(const std::string& path) {
  // Access 0 asks for the file's attributes only, and sharing everything lets this open succeed
  // beside other readers, writers and deleters.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // The two 32-bit halves make one number: high 1 and low 2 give 0x100000002.
  return ok ? (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

void CopyReportLanguage(const vxtest::TempFolder& program) {
  CreateDirectoryA(program.file("vxm_log").c_str(), nullptr);
  CreateDirectoryA(program.file("vxm_log\\template").c_str(), nullptr);
  for (const char* rel : {"vxm_log\\REPORT.INI", "vxm_log\\template\\english.rpl", "vxm_log\\template\\LANG.TRE"})
    CopyFileA(vxtest::product_file(rel).c_str(), program.file(rel).c_str(), FALSE);
}

ProgramFolder::ProgramFolder(FtpLibrary ftp) {
  const std::string library = ExeFolder() + "fake_ftp\\FTP4W32.DLL";
  const std::string anchor = file("anchor.dll");
  // The copy has its own path and name, so Windows loads it as a separate module whose file lies
  // in this folder; RIR_InitApplicationPath needs that.
  CopyFileA(library.c_str(), anchor.c_str(), FALSE);
  if (ftp == FtpLibrary::Copied) CopyFileA(library.c_str(), file("FTP4W32.DLL").c_str(), FALSE);
  anchor_ = LoadLibraryA(anchor.c_str());
  RIR_InitApplicationPath(anchor_);
  CreateDirectoryA(file("vxm_log").c_str(), nullptr);
}

ProgramFolder::~ProgramFolder() {
  // The engine is deregistered while the anchor is still loaded. The base class's destructor runs
  // after this body, when the anchor has been released.
  Deregister();
  FreeLibrary(anchor_);
}

std::string ProgramFolder::DataFolder() const {
  CreateDirectoryA(file("vxm_log\\datfiles").c_str(), nullptr);
  return file("vxm_log\\datfiles") + "\\";
}

short ProgramFolder::Register(RIR_PEEK_MESSAGE_PROC pump, RIR_DISPLAY_ERROR_PROC show, DWORD* network) {
  DWORD started = 0;
  // Set before the answer is known, so Deregister also calls RIR_DeRegister after a registration
  // that failed.
  registered_ = true;
  short answer = RIR_Register(DataFolder().c_str(), 60, 1, pump, &started, GetModuleHandleA(nullptr), nullptr, show);
  if (network) *network = started;
  return answer;
}

void ProgramFolder::Deregister() {
  if (registered_) RIR_DeRegister(0);
  registered_ = false;
}

HGLOBAL AllTemplateSections(const vxtest::TempFolder& program, uint16_t* count) {
  HGLOBAL sections = nullptr;
  char header[kTemplateHeaderSize];
  *count = 0;
  const std::string templ = program.file("vxm_log\\template\\template.var");
  if (RIR_ReadTemplateSectionList(templ.c_str(), count, &sections, header) != 1) return nullptr;
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  // A failed lock gives null entries; the loop is then skipped and the block is returned with its
  // selection unchanged.
  for (uint16_t k = 0; entries && k < *count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  return sections;
}

short RegisterInProductCopy(vxtest::TempFolder& program, RIR_PEEK_MESSAGE_PROC pump, RIR_DISPLAY_ERROR_PROC show) {
  program.copy_product();
  // The program folder is set after the copy and before registration, so the engine registers
  // against a folder that is already filled.
  Engine_SetProgramFolder(program.path());
  const std::string data = program.file("vxm_log\\datfiles\\");
  CreateDirectoryA(data.c_str(), nullptr);
  DWORD network = 0;
  return RIR_Register(data.c_str(), 60, 1, pump, &network, GetModuleHandleA(nullptr), nullptr, show);
}

namespace {
int64_t g_badSector = 0;
BOOL WINAPI ReadBeforeBadSector(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED overlapped) {
  LARGE_INTEGER zero{}, at{};
  // A zero move from FILE_CURRENT only asks for the position. With the bad sector at 1000, 512
  // bytes from 488 end at 1000 and are read; from 489 they would reach byte 1000 and fail whole,
  // with no partial data.
  if (SetFilePointerEx(file, zero, &at, FILE_CURRENT) && at.QuadPart + count <= g_badSector)
    return ReadFile(file, buffer, count, got, overlapped);
  if (got) *got = 0;
  SetLastError(ERROR_CRC);
  return FALSE;
}
}  // namespace

BadSectorFrom::BadSectorFrom(int64_t offset) {
  // The offset is stored before the hook goes in, so the first hooked read already sees it. It is
  // one value for the process, so two of these objects cannot overlap in time.
  g_badSector = offset;
  LogHandle_SetReadFunction(ReadBeforeBadSector);
}
BadSectorFrom::~BadSectorFrom() { LogHandle_SetReadFunction(nullptr); }

}  // namespace enginetest
