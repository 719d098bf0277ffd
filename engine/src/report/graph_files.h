// The files of one report chart: the chart server saves a bitmap (or a
// metafile) into the temporary chart folder, the image library turns it
// into GIF or JPEG there, and the result is copied beside the report pages.
#pragma once

#include <cstdint>


// Graph formats ([Report] "Graph Type"; Word and Excel reports use 2).
enum GraphFormat { kGraphGif = 0, kGraphJpeg = 1, kGraphMetafile = 2 };

// Size of each of the three name buffers.
constexpr int kGraphPathSize = 260;

// What the report writer sets for the charts of a report before it copies
// the template; one report is written at a time.
struct ReportChartSettings {
  int graphFormat = kGraphGif;
  int fullPaths = 0;            // [Report] "Full Path": the chart variable yields the full path
  int debug = 0;                // [Main] "Debug": temporary chart bitmaps are kept
  int notHtml = 0;              // Word or Excel document
  uint16_t chartCounter = 0;    // number of the next chart image; 0 at the start of a report
  // Receives the report writer's last error text; null keeps it here only.
  void (*reportError)(const char* text) = nullptr;
  char lastError[512] = "";
};
ReportChartSettings& ReportCharts();

// Builds the temporary bitmap, temporary image and final image names of
// chart number `counter` of the report at reportPath (each buffer
// kGraphPathSize bytes) and advances the counter; makes the temporary folder
// when it is missing and deletes any old files of the three names.
void MakeGraphFileNames(const char* reportPath, uint16_t& counter, char* bitmap, char* image, char* final,
                        int format);

// Turns the saved chart into the final image (GIF or JPEG through VIC32;
// a metafile is copied as it is) and removes the temporary files, also on
// failure. 1 done, 0 failed.
int ConvertGraphImage(const char* bitmap, const char* image, const char* final, int format);
