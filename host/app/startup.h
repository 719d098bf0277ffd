// The ordered start of the application, its message loop and the ordered
// shutdown.
#pragma once

#include <windows.h>

namespace vxh {

// Messages of the hidden main window.
inline constexpr UINT kMsgOpenPanel = 2024;
inline constexpr UINT kMsgShowYourself = 2034;
// Commands of the main panel.
inline constexpr WORD kCmdExit = 5780;
inline constexpr WORD kCmdClose = 40001;

// Runs the program from start-up to shutdown; the exit code of the message
// loop, or -1 when start-up fails.
int RunApplication(HINSTANCE instance, HINSTANCE unused, const char* command_line, int show);

// Releases everything in order; safe after a partial start.
void ShutdownProgram();

// 1 on success, 0 after showing the failure message.
int RegisterMainWindowClass(HINSTANCE instance);

// A message of the program: a message box on the desktop; in service mode
// (nobody to answer a box) a line in the scheduler log.
void show_message(const char* text, const char* caption, UINT icon);

}  // namespace vxh

extern "C" __declspec(dllexport) LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
extern "C" __declspec(dllexport) void WINAPI PeekMessageCallback();
