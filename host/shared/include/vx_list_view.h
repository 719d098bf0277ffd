// Helpers for the report-style list views of the panel and the dialogs:
// columns and rows from tab-separated texts, the selection, owner drawing,
// and the picture of a profile in the main list.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "vx_protocol.h"

namespace vxh {

// One column per tab-separated field of the header. A field that starts
// with digits takes them as its width (a ',' after them is dropped too);
// others are 100 wide.
void InsertListColumns(HWND list, const char* header);
void InsertListColumnsFromArrays(HWND list, int count, const char* const* names, const int* widths);

// Appends a row: the first tab-separated field is the item, the rest its
// sub-items. Answers the new item's index (-1 when it was not added).
int AddListRow(HWND list, const char* row);

// Items that are selected or focused.
int GetFirstSelectedListItem(HWND list);
int CountSelectedListItems(HWND list);
int GetSelectedListItems(HWND list, int maximum, int* indexes);
std::vector<int> GetSelectedListItems(HWND list);
int EnsureListItemVisible(HWND list, int index);

// WM_DRAWITEM of an owner-drawn report-style list view.
void DrawListViewItem(const DRAWITEMSTRUCT* item);
// The same for a list view with a state image list (check marks and the
// like): the row's state picture in place of the icon. False when the
// action asked for no drawing.
bool DrawListViewStateItem(const DRAWITEMSTRUCT* item);

// The module kind kept with the selected tab of the panel's tab control,
// -1 when no tab is selected.
int GetSelectedPanelTab();

// Image index of the profile in the main list: its still picture, or with
// `animate` the next frame of a running profile's animation (0: none).
int GetProfileIconIndex(const PROFILE* profile, bool animate);
// Asks the profile's module whether it is a cluster profile (module
// function 37); without it no profile is one.
void SetClusterProfileQuery(std::function<bool(PROFILE*)> query);

// Turns the first "&&" of the text into "&"; answers 1.
int RemoveDoubleAmpersand(char* text);

}  // namespace vxh
