// The version of Windows the program runs on, read once.
#pragma once

#include <windows.h>

namespace vxh {

const OSVERSIONINFOA& WindowsVersion();
inline bool IsWindowsNtPlatform() { return WindowsVersion().dwPlatformId == VER_PLATFORM_WIN32_NT; }

}  // namespace vxh
