// Worker threads for the report sections of an analysis session.
//
// Counting a hit is mostly table look-ups, one table after another. The
// visitor table, and every section that notes what a visitor saw, stay on
// the session's thread, which decides each hit's visit; the sections that
// need only the hit, its page name and whether it opened a visit are handed
// here, in two groups that share no table (CountSectionGroup), and each
// group is counted in hit order on a worker of its own, as are the exit,
// path and single-page counts of the visits that end. Every table is written
// by exactly one thread, so the counts are the same as when one thread does
// it all.
//
// While hits are in flight the section tables belong to the workers:
// anything else that reads the tables calls HitPipeline_Settle first.
#pragma once

#include <cstdint>
#include <string>

#include "per_hit_analysis.h"

class HitPipeline;

// Running workers, or null when no thread could be had (count in one thread
// then).
HitPipeline* HitPipeline_Start();
// Waits until every handed hit has been counted. False when a count ran out
// of memory (the run ends, as it would on one thread).
bool HitPipeline_Settle(HitPipeline* pipeline);
// Settles, ends the workers and frees the pipeline (null ignored).
void HitPipeline_Stop(HitPipeline* pipeline);

// What the session's thread found of a hit, for the section steps.
struct HitHandOff {
  uint16_t slot;
  uint32_t time;
  uint32_t newVisit;
  const char* page;  // null: the hit has no page steps
  int pathPos;
  const char* extension;
  int form, document, put;
};

// Where the session's thread notes the visits that end while it counts a
// hit; they go to a worker with the next handed hit.
std::string* HitPipeline_VisitEnds(HitPipeline* pipeline, AnalysisTables* tables);

// Hands a hit to the workers. The record's line buffer goes with it (the
// record keeps one of the worker's spent buffers in its place), so the
// record can be freed as usual. False when an earlier count failed.
bool HitPipeline_Post(HitPipeline* pipeline, const HitContext& context, AnalysisTables* tables,
                      RirRecord* record, const HitHandOff& hit);
