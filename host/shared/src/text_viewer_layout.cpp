// The resizable viewer's layout: controls keep their distance to the edge
// they belong to.
#include "vx_text_viewer.h"

namespace vxh {
namespace {

// PlaceChild receives this through the LPARAM of EnumChildWindows. The frame and the sizes are in
// the dialog's client coordinates, and dx and dy are negative when the dialog shrinks.
struct Layout {
  HWND dialog;
  RECT frame;  // the frame's rectangle before the move
  int dx, dy;
  int old_width;
};

BOOL CALLBACK PlaceChild(HWND child, LPARAM p) {
  auto* l = reinterpret_cast<Layout*>(p);
  // EnumChildWindows also visits the children of controls, which move along with their parent, so
  // only direct children are placed.
  if (GetParent(child) != l->dialog) return TRUE;
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, l->dialog, reinterpret_cast<POINT*>(&r), 2);
  const int id = GetDlgCtrlID(child);
  int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  if (id == kViewerTextId || id == kViewerFrameId) {
    w += l->dx;
    h += l->dy;
  } else if (r.top >= l->frame.bottom) {
    y += l->dy;
    if (r.left > l->old_width / 2) x += l->dx;
    // With an old width of 400 and dx 50, a rule from 10 to 390 crosses the middle at 200, so its
    // width grows from 380 to 430.
    if (r.left <= l->old_width / 2 && r.right > l->old_width / 2) w += l->dx;  // a rule across the window
  } else if (r.bottom <= l->frame.top && r.left > l->old_width / 2) {
    x += l->dx;
  }
  SetWindowPos(child, nullptr, x, y, w > 0 ? w : 0, h > 0 ? h : 0, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

}  // namespace

void LayoutViewerDialog(HWND dialog, int, int, const RECT& old_client, const RECT& new_client) {
  HWND frame = GetDlgItem(dialog, kViewerFrameId);
  if (!frame) frame = GetDlgItem(dialog, kViewerTextId);
  if (!frame) return;
  Layout l = {dialog, {}, (new_client.right - new_client.left) - (old_client.right - old_client.left),
              (new_client.bottom - new_client.top) - (old_client.bottom - old_client.top),
              old_client.right - old_client.left};
  if (l.dx == 0 && l.dy == 0) return;
  // Measured before the enumeration starts, because PlaceChild resizes the frame itself and still
  // compares the other controls with its old edges.
  GetWindowRect(frame, &l.frame);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&l.frame), 2);
  EnumChildWindows(dialog, PlaceChild, reinterpret_cast<LPARAM>(&l));
  InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace vxh
