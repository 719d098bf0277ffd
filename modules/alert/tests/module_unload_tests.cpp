// The module's whole life in one process, as the host lives it: loaded,
// monitoring a few profiles with the pane shown, told to shut down with
// function 14 and freed. Run by module_unload_test.sh under Wine's heap
// checks, which fail the run on any complaint in the program's output.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "alert_profile.h"
#include "alert_program_support.h"
#include "vx_protocol.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// Builds a folder laid out as the module expects, with its DLLs, settings and four monitor
// profiles, then drives the module through its exported function table. The thread count taken
// before loading is the measure for the rest: it has to be reached again once the module is told
// to shut down, while the library is still mapped. The module is therefore shut down before it is
// freed, and the host window is destroyed last. The snapshot lists the threads of the whole
// system, so the count keeps those owned by this process.
int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // Thread32First fails unless dwSize, the first member, holds the structure's size.
  THREADENTRY32 t{sizeof t};
  int n = 0;
  for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snap);
  return n;
}

// A missing export comes back as null, so the caller checks the result before calling through it.
template <class T>
T Bind(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(ModuleUnload, ShutDownEndsEveryThreadAndTheLibraryGoesCleanly) {
  alerttest::Listener listening;
  ASSERT_NE(listening.port(), 0);

  vxtest::TempFolder folder;
  for (const char* f : {"vxm_alrt.dll", "vx_logstat.dll"})
    ASSERT_TRUE(CopyFileA(vxtest::product_file(f).c_str(), folder.file(f).c_str(), FALSE));
  CreateDirectoryA(folder.file("vxm_alrt").c_str(), nullptr);
  CreateDirectoryA(folder.file("vxm_alrt\\datfiles").c_str(), nullptr);
  CopyFileA(alerttest::ShippedProtocolTable().c_str(), folder.file("vxm_alrt\\ipmon.ini").c_str(), FALSE);
  const std::string ini = folder.file("vxm_alrt\\vxm_alrt.ini");
  // The settings and profiles are in place before the library is loaded, so its start finds them.
  WritePrivateProfileStringA("General", "Thread", "4", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  alerttest::LoadShippedProtocols();
  struct Spec {
    const char* type;
    int port;
    bool disabled;
  } specs[] = {{"HTTP", listening.port(), false}, {"HTTP", 1, false}, {"SMTP", listening.port(), false},
               {"HTTP", 1, true}};
  int n = 0;
  for (const Spec& s : specs) {
    AlertProfile p;
    p.NewID();
    p.SetDescription(("Monitor " + std::to_string(n)).c_str());
    MonitorConfig* c = p.GetMonitorConfig();
    c->MonitorType = GetProtocolMonitorType(s.type);
    c->SetHostName("127.0.0.1");
    c->PortID = s.port;
    c->PollTime = 1;
    c->PollTimeUnit = 0;
    c->Disabled = s.disabled;
    char name[64];
    // The names run from lert0000.amp to lert0003.amp, one for each entry in specs.
    snprintf(name, sizeof name, "vxm_alrt\\datfiles\\lert%04d.amp", n++);
    ASSERT_TRUE(p.Write(folder.file(name).c_str()));
  }

  // Taken after the listener is set up, so any thread it runs is in this count as well as in the
  // later ones.
  const int threads_before = ThreadsOfThisProcess();
  HMODULE module = LoadLibraryA(folder.file("vxm_alrt.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto init = Bind<InitializeSupportLibraryProc>(module, "InitializeSupportLibrary");
  auto supported = Bind<IsFunctionSupportedProc>(module, "IsFunctionSupported");
  ASSERT_TRUE(init && supported);
  INT32 major = 0, minor = 0, kind = 0;
  char display[VX_MODULE_DISPLAY_NAME_LEN] = "";
  ASSERT_TRUE(init(nullptr, &major, &minor, &kind, display));
  // The function number selects both the address asked for and the type it is cast to, so the two
  // mentions on a line must agree.
  auto find = reinterpret_cast<ModuleFunctionType<FN_VXM_FindProfile>::type>(supported(FN_VXM_FindProfile));
  auto row = reinterpret_cast<ModuleFunctionType<FN_VXM_GetMainListText>::type>(supported(FN_VXM_GetMainListText));
  auto panel = reinterpret_cast<ModuleFunctionType<FN_VXM_UpdatePanel>::type>(supported(FN_VXM_UpdatePanel));
  auto start = reinterpret_cast<ModuleFunctionType<FN_VXM_StartService>::type>(supported(FN_VXM_StartService));
  auto shut = reinterpret_cast<ModuleFunctionType<FN_VXM_ShutDown>::type>(supported(FN_VXM_ShutDown));
  std::vector<PROFILE*> records;
  // Passing null asks for the first record and passing a record asks for the one after it. The
  // limit of 10 ends the loop even if the enumeration does not, and the count check below then
  // fails.
  for (PROFILE* previous = nullptr; records.size() < 10;) {
    PROFILE* out = nullptr;
    if (find(nullptr, previous, nullptr, &out) != MR_Done) break;
    records.push_back(previous = out);
  }
  ASSERT_EQ(records.size(), 4u);
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(panel(host, records[0], nullptr, 1), MR_Done);
  ASSERT_EQ(start(), MR_Done);
  // Every monitor has been polled at least twice.
  auto polled = [&] {
    // The disabled monitor is in the list too, so its row must also have lost the placeholders.
    for (PROFILE* r : records) {
      char text[600] = "";
      row(r, text, sizeof text);
      std::string line = text;
      if (line.find("\tn/a\tn/a") != std::string::npos || line.find("Initializing") != std::string::npos)
        return false;
    }
    return true;
  };
  vxtest::pump_messages(20000, polled);
  // The wait's own result is not used, so a timeout shows up here.
  ASSERT_TRUE(polled());
  vxtest::pump_messages(2500);
  ASSERT_EQ(panel(host, records[1], records[0], 3), MR_Done);
  vxtest::pump_messages(1500);

  EXPECT_EQ(shut(), MR_Done);
  // Counted before FreeLibrary, because a thread still inside the module would lose its code when
  // the library is unmapped.
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  EXPECT_TRUE(FreeLibrary(module));
  DestroyWindow(host);
  // The library and its own threads are gone, and nothing of it runs.
  EXPECT_EQ(GetModuleHandleA("vxm_alrt.dll"), nullptr);
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
}

}  // namespace
