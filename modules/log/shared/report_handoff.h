// Handing a finished report on by its document type: Word and Excel are
// started on the module's macro files, comma-delimited and text reports
// come from the table extraction, HTML goes to the browser; reports for
// e-mail and FTP destinations are sent with their files.
//
// The Office programs are found through their registry keys; they report
// back to the progress dialog, whose result word (1 while Word or Excel
// runs, 2 done, 3 cancelled or timed out) ends the wait. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxlog {

struct ReportRunContext;

// Document types by the output name's extension.
enum DocumentType : WORD { kDocHtml = 0, kDocWord = 1, kDocExcel = 2, kDocComma = 3, kDocText = 4, kDocOther = 6 };

WORD GetDocumentType(const char* name);

// Reads a string value (out starts empty); 1 when read.
int ReadRegistryString(HKEY root, const char* sub_key, const char* value, char* out, DWORD size);

// The Word program in double quotes (MAX_PATH bytes); *is_word97 says which
// version it is. 0 when neither is installed.
int FindWordProgram(char* out, int* is_word97);
// The local templates folder of that Word version (MAX_PATH bytes); 0 when
// the registry has none.
int FindWordTemplatesFolder(char* out, const int* is_word97);
// The Excel program without quotes (MAX_PATH bytes); 0 when not installed.
int FindExcelProgram(char* out);

// The dispatch after the engine wrote the report. *path may change (an
// e-mailed comma-delimited report is sent as its text version). Returns
// the new view flag: 1 when the caller is still to show the report.
int OpenReportByDocumentType(std::string* path, HWND progress, int view, WORD dest_kind, const char* text_extension);

// Shows the report in the browser: for an FTP destination its address on
// the server, else the local file.
int ShowReportInBrowser(HWND owner, WORD is_ftp, const char* path, const char* ftp_target,
                        const ReportRunContext* context);

// Before the engine writes a report named `output`: a type that Excel
// takes needs Excel, and files the hand-off would write beside the report
// under other names replace existing ones only when the user says so
// (an unattended run notes them in the scheduler log). False: nothing is
// to be written (the user has been told).
bool CheckHandOffBeforeRun(HWND owner, const std::string& output, const ReportRunContext* context);

// Sends the report to `address`: an HTML report with every file of the
// output list (entries "+name" kept, "-name" temporary, beside the
// report), other types as the one file. 1 sent, 0 failed (the reason shown
// or logged, every file kept).
int SendReportByMail(HWND owner, HWND progress, const char* path, const char* address,
                     std::vector<std::string>* output_list, const ReportRunContext* context);

// Uploads every existing file of the output list to the FTP folder
// `target` ("host[:port]/folder/"). 1 sent, 0 failed.
int UploadReportByFtp(HWND owner, HWND progress, std::vector<std::string>* output_list, const char* path,
                      const char* target, const ReportRunContext* context, const char* user, const char* password);

// Deletes the temporary files of the output list and empties it.
void SettleOutputList(const char* path, std::vector<std::string>* output_list);

// A destination's file and address fields by its kind (0 to 2 file, 3
// e-mail "address\file"), and the fields of a dialog filled so.
void SplitDestinationFields(const std::string& destination, WORD kind, std::string* file, std::string* address);
void SetDestinationFields(HWND dialog, int file_item, int address_item, const char* destination, WORD kind);

}  // namespace vxlog
