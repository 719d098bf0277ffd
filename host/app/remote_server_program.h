// The main panel's side of the remote server's GUI-thread work.
#pragma once

#include <windows.h>

namespace vxh {
// Sent to the main panel with a job of the remote server in lParam.
inline constexpr UINT kMsgRemoteWork = 5040;
}  // namespace vxh

namespace vxh::remote {
// Runs the job that kMsgRemoteWork carries (GUI thread).
void RunRemoteGuiWork(LPARAM lp);
}  // namespace vxh::remote
