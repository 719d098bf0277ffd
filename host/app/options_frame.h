// The options frame: a column of big buttons down its left edge (the
// program's "General" sheet and one per module that offers option pages),
// a title strip across the top, and the sheet of the chosen button in the
// rest. It is modal over its owner; when it ends every module that asked
// to be told hears whether OK was pressed, and then the program's own
// sheet applies what needs more than a settings write.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "vx_ui.h"

namespace vxh {

class OptionPageButton;

// The strip above the pages that shows the chosen button's heading.
class TitleStrip : public CWindow {
 public:
  explicit TitleStrip(OptionPageButton* const* shown) : shown_(shown) {}
  void OnPaint() override;  // PaintTitleStrip

 private:
  OptionPageButton* const* shown_;
};

class OptionPageButton : public CBitmapButton {
 public:
  OptionPageButton(class OptionFrame* frame, int owner_kind) : owner_kind(owner_kind), frame_(frame) {}
  LRESULT OnCommand(WPARAM wparam, LPARAM lparam) override;  // ShowOptionPage

  HWND page = nullptr;         // the sheet this button shows
  HWND page_parent = nullptr;  // the sheet's parent, for placing it
  int owner_kind;              // the module's kind; -1 for the program's sheet

 private:
  class OptionFrame* frame_;
};

class OptionFrame : public CWindow {
 public:
  ~OptionFrame() override;
  LRESULT OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnClose() override;
  void OnWindowPosChanged(WINDOWPOS* pos) override;  // LayoutOptionFrame

  // 0 while open, 1 after OK (or the close box), 2 after Cancel.
  int result = 0;
  HWND owner = nullptr;
  TitleStrip* strip = nullptr;
  CCoolbar* coolbar = nullptr;  // owns the tool bar, which owns the buttons
  CToolbar* toolbar = nullptr;
  OptionPageButton* shown = nullptr;

  int button_count() const { return toolbar ? toolbar->GetButtonCount() : 0; }
  OptionPageButton* button(int index) const;
  void ShowPage(OptionPageButton* button);
  void LayoutOptionFrame();

 private:
  bool in_command_ = false;
};

// The window class of the frame.
inline constexpr char kOptionFrameClass[] = "WinAWT::OptionDlg";
// Width of the button column and height of the title strip, in pixels.
inline constexpr int kButtonColumnWidth = 77;
inline constexpr int kTitleStripHeight = 36;

// Builds the frame over the owner (not yet shown); null when its window
// cannot be made.
std::unique_ptr<OptionFrame> CreateOptionFrame(HWND owner);
// Runs the modal loop until the frame's result is set, tells the modules
// and the program's sheet, and destroys the window. Returns the result.
int RunOptionFrame(OptionFrame* frame);
// Sets the instance whose icon the frame shows, then builds, shows and
// runs the frame; returns when it has closed.
void ShowOptionsDialog(HINSTANCE instance, HWND owner);

}  // namespace vxh
