// A window that records the status lines the alert senders send it, for
// standing in as the Test Alert Status or Alert Errors window. It lives on
// the creating thread: a sender on another thread reaches it only while
// that thread pumps messages.
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "status_message.h"

namespace alerttest {

struct StatusLine {
  UINT message;
  uint32_t code;
  std::string text, title;
};

class StatusRecorder {
 public:
  StatusRecorder() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AlertStatusRecorder";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
  }
  ~StatusRecorder() { DestroyWindow(window_); }
  StatusRecorder(const StatusRecorder&) = delete;
  StatusRecorder& operator=(const StatusRecorder&) = delete;

  HWND window() const { return window_; }
  std::vector<StatusLine> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // The texts only, in order; brackets 5034/5035 as "<open N>" and "<close N>".
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const StatusLine& l : lines()) out.push_back(l.text);
    return out;
  }
  // Called on the window's thread for each progress line of the mail
  // function (message 2123), while the send is under way.
  std::function<void()> on_progress;

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<StatusRecorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (self && m >= 5000 && m < 6000) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (m == 5034 || m == 5035) {
        self->lines_.push_back({m, 0, (m == 5034 ? "<open " : "<close ") + std::to_string(lp) + ">", ""});
      } else {
        const auto* s = reinterpret_cast<const vxalrt::StatusMessage*>(lp);
        self->lines_.push_back({m, s->code, s->Text, s->Title});
      }
      return 0;
    }
    if (self && m == 2123) {
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back({m, 0, reinterpret_cast<const char*>(lp), ""});
      }
      if (self->on_progress) self->on_progress();
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }

  HWND window_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<StatusLine> lines_;
};

}  // namespace alerttest
