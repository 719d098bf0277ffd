// What the report writer keeps in the analysis tables for one report: the
// style read from Style.ini, the column switches and the page fields of the
// page writer. Plain fields, no pointers: the block is zero-filled with the
// tables and filled when the report starts.
#pragma once

#include <cstdint>

constexpr int kStyleColourLen = 8;
constexpr int kStyleFileLen = 260;
constexpr int kStyleFontLen = 64;

enum StyleColour {
  kColourPageBackground,
  kColourPageText,
  kColourSectionBackground,
  kColourSectionText,
  kColourTitleBackground,
  kColourTitleText,
  kColourSubTitleBackground,
  kColourSubTitleText,
  kColourOddRowBackground,
  kColourOddRowText,
  kColourEvenRowBackground,
  kColourEvenRowText,
  kColourTableFrame,
  kStyleColourCount
};

enum StyleFont { kFontStandard, kFontSection, kFontTitle, kFontSubTitle, kFontTable, kStyleFontCount };

enum StyleColumn { kColumnHits, kColumnPercent, kColumnUsers, kColumnUsersPercent, kStyleColumnCount };

struct ReportStyle {
  char colours[kStyleColourCount][kStyleColourLen];  // "#" and at most six characters
  char backgroundPicture[kStyleFileLen];
  char logoPicture[kStyleFileLen];
  char fonts[kStyleFontCount][kStyleFontLen];
  uint32_t columns[kStyleColumnCount];
  uint32_t sortBy;
  char numberAlignment[8];
  uint32_t framePage;
  char separateFiles[32];
  uint32_t frameWidth;
  uint32_t tocWidth;
  uint32_t longDescription;
};

constexpr int kReportPathLen = 260;

struct ReportPageFields {
  uint16_t notHtml;                     // 1 for Word and Excel documents
  uint16_t chartCounter;                // next chart image of this report
  char topOfFileGroup[kReportPathLen];  // name of the marker that opened the current page
  char topOfFileName[kReportPathLen];   // name of the last "TopOfFile_" variable
  uint32_t titleFetchStop;              // nonzero: no more page titles this report
  void* titleCache[2];                  // the page-title fetcher's cache
};

struct ReportOutputFields {
  ReportStyle style;
  ReportPageFields page;
};
