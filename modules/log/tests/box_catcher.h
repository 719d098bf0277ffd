// Answers the message boxes of the constructing thread (the one running
// the module's dialogs) and records them, leaving every other dialog, a
// status window with a Cancel button too, to the test's driver.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "vx_testkit.h"

namespace logtest {

class BoxCatcher {
 public:
  struct Box {
    std::string caption, text;
  };
  explicit BoxCatcher(int answer = IDOK) : answer_(answer) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxCatcher() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  void set_answer(int answer) { answer_ = answer; }
  std::vector<Box> boxes() {
    std::lock_guard<std::mutex> hold(lock_);
    return boxes_;
  }
  std::string all() {
    std::string text;
    for (const Box& b : boxes()) text += b.caption + ": " + b.text + "\n";
    return text;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && current_) current_->OnActivate(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  void OnActivate(HWND w) {
    // A message box has its text in the static 0xFFFF.
    if (vxtest::window_class(w) != "#32770" || !GetDlgItem(w, 0xFFFF) || GetPropA(w, "vx_caught")) return;
    SetPropA(w, "vx_caught", reinterpret_cast<HANDLE>(1));
    {
      std::lock_guard<std::mutex> hold(lock_);
      boxes_.push_back({vxtest::window_text(w), vxtest::message_box_text(w)});
    }
    int id = GetDlgItem(w, answer_) ? answer_ : IDOK;
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
  }
  static inline BoxCatcher* current_ = nullptr;
  HHOOK hook_ = nullptr;
  int answer_;
  std::mutex lock_;
  std::vector<Box> boxes_;
};

}  // namespace logtest
