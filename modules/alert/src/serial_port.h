// A modem's COM port, opened for overlapped I/O. Every call waits for its
// own completion, so one thread uses it like a blocking port.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vxalrt {

// Errors of SerialPort::ReadUntil when no expected answer arrived.
enum SerialWaitResult : DWORD {
  kSerialAnswered = 0,
  kSerialTimedOut = ERROR_TIMEOUT,  // 1460
  kSerialBufferFull = 5000,
  kSerialCancelled = 5001,
  kSerialFullAndCancelled = 5002,
};

// Handshake bits of SerialPort::SetFlowControl.
constexpr DWORD kFlowDsrDtr = 1;
constexpr DWORD kFlowCtsRts = 2;
constexpr DWORD kFlowXonXoff = 16;

class SerialPort {
 public:
  // Opens "COM1" and the like (also COM10 and up) and applies the line
  // settings; a failure is kept in GetLastError and the object still exists.
  explicit SerialPort(const char* port_name);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool IsOpen() const { return port_ != INVALID_HANDLE_VALUE && last_error_ == 0; }
  DWORD GetLastError() const { return last_error_; }

  bool SetBaudRate(DWORD rate);
  // Parity 0 none .. 4 space; stop bits 0 one, 1 one and a half, 2 two.
  bool SetLineFormat(BYTE parity, BYTE data_bits, BYTE stop_bits);
  bool SetFlowControl(DWORD mask, WORD xon_limit, WORD xoff_limit, char xon, char xoff);
  bool SetQueueSizes(DWORD input, DWORD output);
  bool SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);
  bool SetWriteTimeouts(DWORD multiplier, DWORD constant);

  // Without `exact`, reads no more than what is queued.
  DWORD Read(void* buffer, DWORD count, bool exact);
  DWORD Write(const void* buffer, DWORD count);
  DWORD Write(const char* text) { return Write(text, static_cast<DWORD>(strlen(text))); }

  // Reads into `buffer` (kept zero-terminated, so at most size - 1 bytes)
  // until one of the answers occurs in what arrived, the time-out passes,
  // the buffer fills, delivery is cancelled or monitoring stops. The answer
  // found is the last of the list that occurs; it is copied to `found`
  // (found_size bytes). `error` receives a SerialWaitResult. Returns the
  // number of bytes received.
  DWORD ReadUntil(char* buffer, size_t size, const char* const* answers, size_t answer_count, DWORD timeout_ms,
                  char* found, size_t found_size, DWORD* error);

  // An optional thread watching the port's events; its argument is this
  // port when none is given.
  bool StartThread(LPTHREAD_START_ROUTINE routine, void* argument = nullptr);
  DWORD StopThread();
  bool WaitEvent();
  DWORD GetEventResult(bool wait);
  bool EscapeFunction(DWORD function);

  bool ClearBreak();
  bool SetBreak();
  bool ClearError(DWORD* errors = nullptr);
  bool GetConfig(COMMCONFIG* config, DWORD* size);
  bool SetConfig(COMMCONFIG* config, DWORD size);
  bool GetMask(DWORD* mask);
  bool SetMask(DWORD mask);
  bool GetModemStatus(DWORD* status);
  bool GetProperties(COMMPROP* properties);
  bool Purge(DWORD flags);
  bool TransmitChar(char c);
  bool GetState(DCB* dcb);
  bool SetState(DCB* dcb);
  bool GetTimeouts(COMMTIMEOUTS* timeouts);
  bool SetTimeouts(COMMTIMEOUTS* timeouts);

  // A text (the paging password) that the debug copy shows masked.
  void SetDebugSecret(const char* secret) { debug_secret_ = secret ? secret : ""; }
  // Where the debug copy goes when the module INI switches it on; empty
  // when it is off.
  const std::string& DebugFolder() const { return debug_folder_; }

 private:
  bool Check(BOOL ok);
  DWORD QueuedBytes();
  DWORD ReadChunk(void* buffer, DWORD count, bool exact);
  DWORD Finish(BOOL started, OVERLAPPED& ov);
  void AppendDebug(const char* file, const void* data, DWORD count);

  HANDLE thread_ = nullptr;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  DWORD thread_id_ = 0;
  DWORD last_error_ = 0;
  DWORD comm_errors_ = 0;
  OVERLAPPED read_ov_{};
  OVERLAPPED write_ov_{};
  DWORD event_mask_ = 0;
  OVERLAPPED event_ov_{};
  std::string debug_folder_;
  std::string debug_secret_;
};

// The module INI switch of the modem debug copy: [Pager] "SerialDebugLog" = 1
// writes in.txt and out.txt into the module folder.
constexpr char kSerialDebugSection[] = "Pager";
constexpr char kSerialDebugKey[] = "SerialDebugLog";

}  // namespace vxalrt
