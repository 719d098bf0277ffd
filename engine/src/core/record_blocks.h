// Recycled blocks for hit records and their line buffers.
//
// Every log line becomes a fresh record and line buffer that live only until
// the record is counted. Handed straight back to the C heap, that churn mixes
// with the long-lived table items of an analysis, and a heap that searches
// its free lists gets slower with every item. Kept here instead, the next
// line reuses them. Blocks stay plain C-heap blocks, so code outside the
// engine that free()s a record's buffer stays right.
#ifndef VEXLANE_RECORD_BLOCKS_H
#define VEXLANE_RECORD_BLOCKS_H

#include <cstddef>

#include "quillan_record.h"

// A zeroed record block, or null.
RirRecord* RecordBlock_New();
// A record block for the reader to fill, or null: only its line buffer
// fields are cleared (RirRecord_Free may be called on it at once), the rest
// holds whatever an earlier record left. RirRecord_InitFromLine sets every
// field a reader's record is read by.
RirRecord* RecordBlock_Take();
// RecordBlock_Take, and in the same hold of the cache's lock the newest
// cached line buffer into *buffer with its room into *room (null and 0 when
// none is cached).
RirRecord* RecordBlock_TakeWithBuffer(char** buffer, size_t* room);
// Takes back a record block (null ignored); its line buffer is not touched.
void RecordBlock_Give(RirRecord* record);

// A C-heap block of at least `bytes` bytes with unspecified content, or null.
char* LineBuffer_Take(size_t bytes);
// Takes back a line buffer (null ignored).
void LineBuffer_Give(char* buffer);
// What LineBuffer_Take allocates for `bytes`: whole steps of 256, at least
// 512. Every line buffer of a record has at least LineBuffer_Room of its
// dwBufferSize + 1 bytes, so a record's buffer can be taken back without
// asking the heap (a locked call) for its size.
size_t LineBuffer_Room(size_t bytes);
void LineBuffer_GiveRoom(char* buffer, size_t capacity);
// RecordBlock_Give of the record and LineBuffer_GiveRoom of its buffer
// (either may be null) in one hold of the cache's lock.
void RecordBlock_GiveWithRoom(RirRecord* record, char* buffer, size_t capacity);

// Frees every cached block (deregistration).
void RecordBlocks_Release();

#endif
