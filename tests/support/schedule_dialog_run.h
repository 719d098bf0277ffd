// "Schedule Report" as a report module's function 7 runs it, on a thread of
// its own so the test can drive its controls and answer its boxes. Shared
// by the log modules' schedule tests, each handing in its own function.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "vx_protocol.h"
#include "vx_testkit.h"

namespace vxtest {

class ScheduleDialogRun {
 public:
  using EditFunction = INT_PTR(WINAPI*)(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);

  ScheduleDialogRun(EditFunction edit, SCHEDULE_EVENT* event) {
    thread_ = std::thread([this, edit, event] { result_ = edit(nullptr, event, &out_); });
    dialog_ = wait_for_window({"#32770", "Schedule Report", GetCurrentProcessId(), true}, 10000);
    if (!dialog_) ADD_FAILURE() << "no dialog; function 7 answered " << result_.load() << " " << GetLastError();
  }
  ~ScheduleDialogRun() {
    if (thread_.joinable()) {
      if (IsWindow(dialog_)) PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
      thread_.join();
    }
  }
  ScheduleDialogRun(const ScheduleDialogRun&) = delete;
  ScheduleDialogRun& operator=(const ScheduleDialogRun&) = delete;

  HWND dialog() const { return dialog_; }
  std::string text(int id) const {
    char text[300] = "";
    GetDlgItemTextA(dialog_, id, text, sizeof text);
    return text;
  }
  void type(int id, const std::string& text) const { SetDlgItemTextA(dialog_, id, text.c_str()); }
  void choose(int id, int entry) const {
    SendDlgItemMessageA(dialog_, id, CB_SETCURSEL, entry, 0);
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
  }
  std::string chosen(int id) const {
    const LRESULT at = SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0);
    char text[300] = "";
    if (at >= 0) SendDlgItemMessageA(dialog_, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Presses a button and waits for the dialog to end; false when it stays.
  bool press_and_end(int id) {
    PostMessageA(dialog_, WM_COMMAND, id, 0);
    if (!wait_window_gone(dialog_, 5000)) return false;
    thread_.join();
    return true;
  }
  // Presses a button that answers with a message box: the box's text, after
  // its OK was pressed ("" when none came).
  std::string press_for_box(int id) {
    PostMessageA(dialog_, WM_COMMAND, id, 0);
    const DWORD thread = GetWindowThreadProcessId(dialog_, nullptr);
    struct Scan {
      HWND dialog, box;
    } scan{dialog_, nullptr};
    for (int i = 0; i < 250 && !scan.box; ++i) {
      Sleep(20);
      EnumThreadWindows(
          thread,
          [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Scan*>(lp);
            if (w != s->dialog && window_class(w) == "#32770" && IsWindowVisible(w)) s->box = w;
            return !s->box;
          },
          reinterpret_cast<LPARAM>(&scan));
    }
    if (!scan.box) return "";
    std::string text = message_box_text(scan.box);
    if (text.empty()) {
      text = "[" + window_text(scan.box) + "]";
      for (const auto& t : control_texts(scan.box)) text += "|" + t;
    }
    PostMessageA(scan.box, WM_COMMAND, IDOK, 0);
    wait_window_gone(scan.box, 5000);
    boxes_ += text + "\n";
    return text;
  }
  INT_PTR result() const { return result_; }
  SCHEDULE_EVENT* out() const { return out_; }
  const std::string& boxes() const { return boxes_; }

 private:
  std::thread thread_;
  HWND dialog_ = nullptr;
  std::atomic<INT_PTR> result_{-1};
  SCHEDULE_EVENT* out_ = nullptr;
  std::string boxes_;
};

}  // namespace vxtest
