// Activity-detail text: every hit that passes the filters written as
// readable text with the viewer's style marks, grouped by one field of the
// hit into view buffers, each with a text file of its own. At most five of
// those files are open at a time; a closed one is reopened at its end.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillan_record.h"
#include "report_session.h"

struct ViewReportBuffer {
  uint32_t openFlag = 0;        // its file handle is open
  uint32_t lastUse = 0;         // tick of the last use of its file
  uint32_t keySet = 0;
  uint32_t headerWritten = 0;
  char key[260] = {};           // the group key
  char title[50] = {};          // the key, or the view's text for an empty key
  uint32_t keyLength = 0;       // with its terminator
  HANDLE file = INVALID_HANDLE_VALUE;
  char fileName[260] = {};      // the path by which the file is reopened
  uint32_t lineCount = 0;
  uint32_t attached = 0;        // the viewer's value
  char lastAddress[60] = {};    // the last hit written (Standard layout)
  char lastProtocol[60] = {};
  char lastUser[60] = {};
  char lastBrowser[160] = {};
  char lastDate[60] = {};
};

constexpr uint16_t kMaxOpenViewFiles = 5;

// A new view buffer with a new text file, made the write buffer. 0, or
// 0xFFFF when the buffer or its file cannot be made.
WORD NewViewBuffer(ReportSession* session);
// Writes the report header once into the write buffer's file. 0, or 0x8008
// when the write fails.
WORD WriteViewHeader(ReportSession* session);
// The header text into header (kDetailTextLen bytes).
void FormatDetailHeader(ReportSession* session, uint32_t* length, char* header, uint32_t* lines);
// The text of one hit into text (kDetailTextLen bytes); chooses (and makes)
// the write buffer of the hit's group first. An empty text when no buffer
// could be had.
void FormatDetailRecord(ReportSession* session, const RirRecord* record, char* text, uint32_t* length,
                        uint32_t* lines);
// The dispatch step of an activity-detail session: formats the hit and
// writes it to the write buffer's file. 1, or 0 when the write failed.
int WriteDetailRecord(ReportSession* session, const RirRecord* record);

// The text files of the buffers. Each does nothing (Write answers 0) while
// the session has no buffers.
bool ViewFile_MakeRoom(ReportSession* session);
void ViewFile_Close(ReportSession* session, WORD index);
void ViewFile_EnsureOpen(ReportSession* session, WORD index);
void ViewFile_SeekEnd(ReportSession* session, WORD index);
// 1 when the whole block (at most 65535 bytes) was written, else 0.
int ViewFile_Write(ReportSession* session, WORD index, const void* data, DWORD size);
