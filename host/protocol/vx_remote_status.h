/*
 * status.rep: the status file of a report that a remote user submitted
 * through the web server. It lies in the report's own folder
 * ("<users root>\<user>\<number>\status.rep") beside the report's output.
 * The module that runs the report writes it (whole at submission and at the
 * end of the run, the status word alone while it runs); the host's web
 * pages read it. Both sides use this one declaration.
 *
 * Byte-packed, little-endian, 1971 bytes; bytes no field covers are zero.
 *
 * offset size field
 *      0  100 Description   "<profile> [<user> m/d/y hh:mm:ss]\r\n", NUL-terminated
 *    100    1 Kind          'R'
 *    101    2 Status        0 submitted, 1..99 percent while running, 100 done, 110 failed
 *    103  300 Message       the run's last error text, NUL-terminated (at most 299 characters)
 *    403    4 ReportNumber  the number that names the report's folder (below 100,000,000)
 *    407    8 Submitted     FILETIME of the submission, local time
 *    415  100 Format        decimal text of the document format: "0" htm .. "4" txt
 *    515  100 EMail         where the finished report is mailed; empty for none
 *    615  260 OutputPath    full path of the report's output file
 *    875   36 UserName      the submitting user
 *    911 1060 Password      always zero: no password is kept here
 */
#ifndef VX_REMOTE_STATUS_H
#define VX_REMOTE_STATUS_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#define VX_REMOTE_STATUS_FILE_NAME "status.rep"

#define VX_REMOTE_STATUS_SUBMITTED 0
#define VX_REMOTE_STATUS_RUNNING_MAX 99
#define VX_REMOTE_STATUS_DONE 100
#define VX_REMOTE_STATUS_FAILED 110

#pragma pack(push, 1)
typedef struct RemoteReportStatusFile {
  char Description[100];
  char Kind;
  uint16_t Status;
  char Message[300];
  uint32_t ReportNumber;
  FILETIME Submitted;
  char Format[100];
  char EMail[100];
  char OutputPath[260];
  char UserName[36];
  char Password[1060];
} RemoteReportStatusFile;
#pragma pack(pop)

#ifdef __cplusplus
#define VX_REMOTE_STATUS_ASSERT(condition, text) static_assert(condition, text)
#else
#define VX_REMOTE_STATUS_ASSERT(condition, text) _Static_assert(condition, text)
#endif
VX_REMOTE_STATUS_ASSERT(sizeof(RemoteReportStatusFile) == 1971, "status.rep is 1971 bytes");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, Status) == 101, "Status at 101");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, Message) == 103, "Message at 103");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, ReportNumber) == 403, "ReportNumber at 403");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, Submitted) == 407, "Submitted at 407");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, Format) == 415, "Format at 415");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, EMail) == 515, "EMail at 515");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, OutputPath) == 615, "OutputPath at 615");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, UserName) == 875, "UserName at 875");
VX_REMOTE_STATUS_ASSERT(offsetof(RemoteReportStatusFile, Password) == 911, "Password at 911");
#undef VX_REMOTE_STATUS_ASSERT

#endif /* VX_REMOTE_STATUS_H */
