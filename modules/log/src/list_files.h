// The ad-views list (ADVIEWS.TXT) and the intranet list (VXINTRA.TXT) of
// the program folder as the editors hold them: reading, sorted insertion,
// the written text, and the country and state lists with their name and
// code conversions.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vxlog {

constexpr size_t kAdViewLimit = 1000;
constexpr size_t kIntranetLimit = 2048;

struct AdViewRecord {
  char view[50];
  char click[256];
  char description[100];
};

struct IntranetRecord {
  char name[50];
  char description[100];
  char city[30];
  char state[20];    // code; a blank for none
  char country[40];  // code
  char pattern[50];
};

// What a read left out: the editor must not write the file back without
// asking, or those lines would be lost.
struct ListRead {
  bool over_limit = false;  // more entries followed the limit
  bool unread = false;      // a line or field that could not be taken whole
  bool incomplete() const { return over_limit || unread; }
};

// ADVIEWS.TXT through the engine's reader, in list order. A bad line ends
// the read (the engine says so) and counts as unread.
std::vector<AdViewRecord> ReadAdViews(ListRead* read);
// The file's text: three quoted fields a line, CR LF ended.
std::string AdViewsText(const std::vector<AdViewRecord>& list);
// Inserts before the first entry whose description compares greater
// (lstrcmp); the new entry's index.
size_t InsertAdView(std::vector<AdViewRecord>* list, const AdViewRecord& entry);

// VXINTRA.TXT's text parsed: six comma-separated fields a line, runs of
// commas counting as one; a line without a comma is skipped.
std::vector<IntranetRecord> ParseIntranet(const std::string& text, ListRead* read);
// The file's text: "Unknown" for an empty name, a blank for any other
// empty field, CR LF ended.
std::string IntranetText(const std::vector<IntranetRecord>& list);
size_t InsertIntranet(std::vector<IntranetRecord>* list, const IntranetRecord& entry);

// A country or state list: its lines after the heading, as (name, code).
using PlaceList = std::vector<std::pair<std::string, std::string>>;
// From the TEXT resource of the language library; false when missing.
bool LoadCountryList(PlaceList* list);
bool LoadStateList(PlaceList* list);
PlaceList ParsePlaceList(const char* text, size_t size);

std::string CountryNameToCode(const PlaceList& countries, const std::string& name);
std::string CountryCodeToName(const PlaceList& countries, const std::string& code);
std::string StateNameToCode(const PlaceList& states, const std::string& name);
std::string StateCodeToName(const PlaceList& states, const std::string& code);

// Writes a list file of the program folder whole. When the last read left
// lines out (*incomplete), asks first whether they may go; false when the
// user keeps them or the write failed (told to the user). A written file
// is complete again.
bool SaveListFile(HWND owner, const std::string& name, const std::string& text, bool* incomplete);

// The list file's full path in the program folder.
std::string ListFilePath(const std::string& name);

}  // namespace vxlog

extern "C" {
INT_PTR WINAPI VXM_EditIntranet(HWND owner);
INT_PTR WINAPI VXM_EditAdViews(HWND owner);
}
