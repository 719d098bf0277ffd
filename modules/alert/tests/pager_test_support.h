// The pager tests' peers (pager_servers.py, started by a ctest fixture): the
// fake modem on COM42 with its paging terminal, the web form, a silent
// server and tinyproxy; and a window that records the senders' status lines.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "monitor_state.h"
#include "status_message.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace pagertest {

inline std::string StateValue(const char* key) {
  char value[256] = "";
  GetPrivateProfileStringA("servers", key, "", value, sizeof value, PAGER_STATE_FILE);
  return value;
}
inline unsigned StatePort(const char* key) { return static_cast<unsigned>(atoi(StateValue(key).c_str())); }

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// One request to the peers' control port; the answer's text.
inline std::string Control(const std::string& line) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(StatePort("control_port")));
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  DWORD ms = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    std::string request = line + "\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buffer[4096];
    for (int i = 0; i < 10000; ++i) {
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      if (answer == "ok\n" || (answer.size() >= 3 && answer.compare(answer.size() - 3, 3, "\n.\n") == 0) ||
          answer == ".\n")
        break;
    }
  }
  closesocket(s);
  return answer;
}

inline void ResetPeers(const std::string& scenario = "") { ASSERT_EQ(Control("reset " + scenario), "ok\n"); }

// The events the modem and the form recorded, in order.
inline std::vector<std::string> Record() {
  std::vector<std::string> events;
  std::string text = Control("record");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line == ".") break;
    if (!line.empty()) events.push_back(Unhex(line));
  }
  return events;
}

// The record once its last event is `last`, or after 10 s: the peers may
// still be reading what a sender wrote just before it returned.
inline std::vector<std::string> RecordEndingWith(const std::string& last) {
  std::vector<std::string> events;
  for (int i = 0; i < 200; ++i) {
    events = Record();
    if (!events.empty() && events.back() == last) break;
    Sleep(50);
  }
  return events;
}

inline size_t CountEvents(const std::vector<std::string>& events, const std::string& e) {
  size_t n = 0;
  for (const auto& x : events) n += x == e;
  return n;
}

inline bool HasEvent(const std::vector<std::string>& events, const std::string& e) { return CountEvents(events, e) > 0; }

// A window on a thread of its own, so that a sender on any thread can send
// it lines synchronously. Lines read "1:text" (progress) or "3:text"
// (error); the test window's brackets "open:3" and "close:3".
class StatusRecorder {
 public:
  StatusRecorder() {
    thread_ = std::thread([this] { Run(); });
    while (!window_.load()) Sleep(1);
  }
  ~StatusRecorder() {
    PostMessageA(window_.load(), WM_CLOSE, 0, 0);
    thread_.join();
  }
  HWND Window() const { return window_.load(); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Titles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return titles_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<StatusRecorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (self && (m == vxalrt::kPagerStatusMessage || m == vxalrt::kTestOpenMessage ||
                 m == vxalrt::kTestCloseMessage)) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (m == vxalrt::kPagerStatusMessage) {
        auto* line = reinterpret_cast<const vxalrt::StatusMessage*>(lp);
        self->lines_.push_back(std::to_string(line->code) + ":" + line->Text);
        self->titles_.push_back(line->Title);
      } else {
        self->lines_.push_back(std::string(m == vxalrt::kTestOpenMessage ? "open:" : "close:") +
                               std::to_string(lp));
      }
      return 0;
    }
    if (m == WM_CLOSE) {
      DestroyWindow(w);
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }
  void Run() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PagerStatusRecorder";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("PagerStatusRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = w;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  }

  std::thread thread_;
  std::atomic<HWND> window_{nullptr};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> titles_;
};

// What every pager test starts from: monitoring on, flags clear, the status
// windows recorded, the program folder a temporary one with an empty
// module folder.
class PagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxalrt::MonitorRunning = 1;
    vxalrt::TestAlertAbort = 0;
    vxalrt::PagingCancel = 0;
    vxalrt::AlertErrorsWindow = errors_.Window();
    vxalrt::TestStatusWindow = test_window_.Window();
    CreateDirectoryA(folder_.file("vxm_alrt").c_str(), nullptr);
    vxh::SetProgramFolderForTest(folder_.path() + "\\");
  }
  void TearDown() override {
    vxalrt::AlertErrorsWindow = nullptr;
    vxalrt::TestStatusWindow = nullptr;
    vxalrt::MonitorRunning = 0;
  }

  vxtest::TempFolder folder_;
  StatusRecorder errors_;
  StatusRecorder test_window_;
};

}  // namespace pagertest
