// The chart library GSWDLL32 and its server program, bound by ordinal from
// the program folder at first use.
#pragma once

#include "gsw.h"

struct ChartServerCalls {
  GswStartFn start;
  GswVoidFn stop;
  GswOpenFn open;
  GswIntFn close;
  GswIntFn frame;
  GswIntFn colours;
  GswScreenFn screenWidth;
  GswScreenFn screenHeight;
  GswSaveFn save;
  GswVoidFn attach;
  GswVoidFn detach;
  GswVoidFn refresh;
  GswDataFn data;
  GswTextsFn labels;
  GswTextsFn legends;
  GswTextFn title;
  GswTextFn bottomTitle;
  GswTextFn leftTitle;
  GswStyleFn style;
  GswTextStyleFn textStyle;
  GswLegendStyleFn legendStyle;
};

// The bound library, or null when GSWDLL32.DLL is missing from the program
// folder or lacks one of the ordinals (then every chart fails quietly).
const ChartServerCalls* ChartServer();

// Tests put a recording table in place of the library; null restores it.
void ChartServer_Override(const ChartServerCalls* calls);

// 1 while a start of the server (ordinal 1) succeeded and was not stopped.
int ChartServerStarted();
// The logon token that the module handed to InitGSWLibrary, kept for each
// report's own start.
HANDLE ChartServerLogonToken();
