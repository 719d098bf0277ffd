// The General page of the log modules' options sheets (template 9100): the
// DNS cache, the panel's refresh rate, the session length, page titles and
// the report pictures. Each module's page procedure calls these and keeps
// its own notification rules (row, help, Cancel to Close).
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace vxlog {

// What a module shows for keys its INI lacks.
struct GeneralOptionsDefaults {
  int no_html_titles;
  int title_cache_size;
  int title_cache_lifespan;  // seconds
};

void GeneralOptions_Start(HWND page, const GeneralOptionsDefaults& defaults, HFONT bold_font);
// A button of the page; true when it was one.
bool GeneralOptions_Command(HWND page, WPARAM wparam);
// A spin step: the answer to UDN_DELTAPOS (nonzero refuses the step).
LRESULT GeneralOptions_Spin(HWND page, const NMUPDOWN* step);
// Writes the page's keys in order; a number out of range is put back to its
// default with a message, and the save is refused (PSNRET_INVALID_NOCHANGEPAGE).
LRESULT GeneralOptions_Apply(HWND page);

}  // namespace vxlog
