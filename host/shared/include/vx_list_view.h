// Helpers for the report-style list views of the panel and the dialogs:
// columns and rows from tab-separated texts, the selection, owner drawing,
// and the picture of a profile in the main list.
#pragma once

#include <windows.h>
#include <commctrl.h>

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

// The width that InsertListColumns gives the columns of `header`, summed,
// without a list window.
int ListColumnsWidth(const char* header);

// WM_MEASUREITEM of an owner-drawn list of `dialog` with the columns of
// `header`: the columns' width and the dialog's text height, at least 16.
// Nothing when the dialog has no control with the structure's id.
void ListView_MeasureItem(MEASUREITEMSTRUCT* item, HWND dialog, const char* header);

// Whether the cursor lies over the image of `icon_column` in the list (a
// check mark drawn by the owner, say): *row gets the row under the cursor
// or -1, *column the column whose span holds it or -1. Columns are walked
// from the client area's left edge; the image is as wide as the image
// list's images.
bool ListView_IsClickOnColumnIcon(HWND list, HIMAGELIST images, int icon_column, int* row, int* column);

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
