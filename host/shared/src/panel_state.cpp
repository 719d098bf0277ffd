/*
 * Holds the main panel's window and a busy flag in atomics, so threads can share them without a
 * lock.
 */
#include "vx_panel_state.h"

#include <atomic>

namespace vxh {
namespace {
std::atomic<HWND> g_panel{nullptr};
std::atomic<bool> g_command_busy{false};
}  // namespace

void SetMainPanelWindow(HWND panel) { g_panel = panel; }
HWND MainPanelWindow() { return g_panel; }

void SetPanelCommandBusy(bool busy) { g_command_busy = busy; }
bool PanelCommandBusy() { return g_command_busy; }

}  // namespace vxh
