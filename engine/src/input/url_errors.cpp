// The error text of the last remote transfer, from FTP library result codes
// and the engine's own codes.
#include <cstdio>

#include "engine_text_cache.h"
#include "quillan_url.h"
#include "url_transfer.h"
#include "export_barrier.h"

namespace {

// A transfer result code with its English text and the id under which EngineTextOr is asked for
// it. Rows with id 0 are never looked up that way.
struct ErrorText {
  int code;
  UINT id;
  const char* text;
};

// The codes have gaps and a negative value, so the table is searched by code, not indexed. Each
// row's id belongs to its text and must move with it.
constexpr ErrorText kErrors[] = {
    {1, 5540, "User ID needs a password"},
    {2, 5541, "User or Password OK but account Expired."},
    {-1, 5542, "FTP Transfer aborted by user."},
    {1000, 5543, "Error in FTP parameters."},
    {1001, 5544, "User already has an FTP session established."},
    {1002, 5545, "FtpInit has not been called."},
    {1003, 5546, "User is not connected to a server."},
    {1004, 5547, "Can not open the specified file."},
    {1005, 5548, "Can't write to file (Is the disk full?)"},
    {1006, 5549, "FtpRelease without FtpInit."},
    {1007, 5550, "FtpRelease without any Close."},
    {1008, 5551, "FTP File action was not taken."},
    {1009, 5552, "Server rejected the username/password"},
    {1010, 5553, "Server can not open file."},
    {1011, 5554, "FTP Host refused the transfer."},
    {1012, 5555, "A winsock.DLL ver 1.1 is required."},
    {1013, 5556, "Close failed (cmd is in progress)."},
    {2001, 5557, "Cannot resolve host address."},
    {2002, 5558, "Host does not send an answer."},
    {2003, 5559, "Error during FTP connection."},
    {2004, 5560, "Host does not have a FTP server."},
    {2005, 5561, "Can not send data (Is the network down?)"},
    {2006, 5562, "Connection on FTP data-port failed."},
    {2007, 5563, "FTP Timeout occured."},
    {3001, 5564, "Answer from FTP server was not expected."},
    {3002, 5565, "FTP Host rejected the TYPE command."},
    {5002, 5566, "Insufficent free resources."},
    {5003, 5567, "Insufficent Heap memory."},
    {5004, 5568, "No more sockets available."},
    {5005, 5569, "Winsock bind is not succesful."},
};

// The engine's own texts: HTTP failures must not read as FTP ones.
constexpr ErrorText kOwnErrors[] = {
    {kUrlHttpRefused, 0, "HTTP server refused the connection."},
    {kUrlHttpCut, 0, "HTTP transfer was cut short."},
    {kUrlHttpBadRange, 0, "HTTP server sent a range that does not fit the file."},
    {kUrlHttpNoAnswer, 0, "HTTP server sent no usable answer."},
    {kUrlHttpTimeout, 0, "HTTP server stopped answering (time-out)."},
    {kUrlTooLong, 0, "The URL is too long."},
    {kUrlFtpCut, 0, "FTP transfer was cut short."},
    {kUrlHttpConnectTimeout, 0, "HTTP server did not accept the connection (time-out)."},
};

// Searches kErrors first, so a code present in both tables would take its text from there. Null
// means the code is in neither, and each caller decides what that means.
const char* TextOf(int code) {
  for (const ErrorText& e : kErrors)
    if (e.code == code) return EngineTextOr(e.id, e.text);
  for (const ErrorText& e : kOwnErrors)
    if (e.code == code) return e.text;
  return nullptr;
}

void SetErrorWithPlace(const char* text, const std::string& path) {
  UrlTransfer& t = Url();
  // With no place to name, the text stands alone, without the trailing space the format below
  // would leave.
  if (t.where.empty() && path.empty()) {
    snprintf(t.error, sizeof t.error, "%s", text);
    return;
  }
  snprintf(t.error, sizeof t.error, "%s %s%s", text, t.where.c_str(), path.c_str());
}

}  // namespace

// A code without a text leaves the earlier message standing, unlike SetURLErrorAt, which always
// writes one. No place is added here.
void SetURLErrorText(int code) {
  if (const char* text = TextOf(code)) snprintf(Url().error, sizeof Url().error, "%s", text);
}

void SetURLErrorAt(int code, const std::string& path) {
  const char* text = TextOf(code);
  // A code without a text still says that the transfer failed, and where.
  SetErrorWithPlace(text ? text : "Transfer failed.", path);
}

void SetURLHttpStatusError(int status, const std::string& path) {
  // Room for any int: 21 characters before the number, at most 11 for it, the full stop and the
  // terminator make 34.
  char text[40];
  snprintf(text, sizeof text, "HTTP server answered %d.", status);
  SetErrorWithPlace(text, path);
}

// The buffer must hold URL_ERROR_TEXT_LEN bytes. Reading does not clear the message, so a second
// call gives the same text until another error is set.
extern "C" QUILLAN_API void WINAPI RIR_GetURLErrMsg(char* buffer) try {
  if (buffer) snprintf(buffer, URL_ERROR_TEXT_LEN, "%s", Url().error);
} QUILLAN_BARRIER()
