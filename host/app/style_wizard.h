// The style wizard: six property-sheet pages in wizard mode over
// CurrentStyle, the rename dialog, and the page-level style operations.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// Runs the wizard modally (the panel's Style Editor command).
void RunStyleWizard(HWND owner);

INT_PTR CALLBACK StyleSelectPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK StyleColorsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK StyleFontsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK StyleTablePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK StyleLayoutPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK StyleSavePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK RenameStyleDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);

// Fill the style list box of the first page from Style.ini.
void LoadStyleNames(HWND page);
// Act on the entry at index of the first page's list box.
void DeleteStyle(HWND page, int index);
void RenameStyle(HWND page, int index);
// Finish: 1 when the style was saved, 0 when the user declined to
// overwrite or the name or the write failed.
int SaveStyleAs(HWND page);

// The image chooser of the colours and layout pages: 1 when a file was
// chosen and now lies in "Base\Images\" under the name it sets.
int BrowseStyleImage(HWND owner, std::string& image_name);
// What BrowseStyleImage does with the chosen file: a file already in the
// images folder is used in place, any other is copied there. False (with
// the name unchanged and a message in *error) when the copy failed.
bool AdoptStyleImage(const std::string& images_folder, const std::string& chosen, std::string& image_name,
                     std::string* error);

}  // namespace vxh
