/*
 * Drives a serial line through overlapped Windows calls. The constructor opens the port and sets
 * speed, format, flow control, queues and timeouts; failures are kept in last_error_ instead of
 * being thrown. Reads and writes start a transfer and then wait in Finish, so callers see them as
 * blocking. ReadUntil builds on the same read step to collect a modem's reply until an expected
 * answer, a deadline, a full buffer or a cancel. A worker thread can watch line events and is
 * stopped before the port is closed.
 */
#include "serial_port.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "monitor_state.h"
#include "vx_program_folder.h"

namespace vxalrt {

namespace {

// Manual-reset and initially unsignaled, as overlapped calls expect: an auto-reset event could be
// used up by one wait and leave GetOverlappedResult waiting.
HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// Clearing the handle makes a second call harmless.
void CloseEvent(OVERLAPPED& ov) {
  if (ov.hEvent) CloseHandle(ov.hEvent);
  ov.hEvent = nullptr;
}

// The debug copy is for tracing a modem by hand; it stays off unless the
// module INI asks for it, since it records everything the line carries.
std::string DebugFolderFromIni() {
  std::string folder = vxh::GetProgramFolderPath() + "vxm_alrt\\";
  std::string ini = folder + "vxm_alrt.ini";
  UINT on = GetPrivateProfileIntA(kSerialDebugSection, kSerialDebugKey, 0, ini.c_str());
  // Just the value 1 turns the copy on. An empty folder means off, which is what AppendDebug
  // tests.
  return on == 1 ? folder : std::string();
}

}  // namespace

SerialPort::SerialPort(const char* port_name) {
  debug_folder_ = DebugFolderFromIni();
  // "\\.\" reaches COM10 and above too; a name that already holds a path
  // is used as given.
  std::string name = port_name ? port_name : "";
  // "COM12" becomes "\\.\COM12". A null name ends up as the bare prefix and fails to open, which
  // shows in last_error_.
  if (name.find('\\') == std::string::npos) name = "\\\\.\\" + name;
  // Share mode 0 and OPEN_EXISTING are required for a serial device. FILE_FLAG_OVERLAPPED means
  // that reads, writes and event waits on this handle must pass an OVERLAPPED.
  port_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                      nullptr);
  if (port_ == INVALID_HANDLE_VALUE) {
    last_error_ = ::GetLastError();
    return;
  }
  // Separate events let a read, a write and an event wait be pending at the same time without
  // signaling one another.
  read_ov_.hEvent = NewEvent();
  write_ov_.hEvent = NewEvent();
  event_ov_.hEvent = NewEvent();
  if (!read_ov_.hEvent || !write_ov_.hEvent || !event_ov_.hEvent) {
    last_error_ = ::GetLastError();
    return;
  }
  SetBaudRate(19200);
  SetLineFormat(NOPARITY, 8, ONESTOPBIT);
  SetFlowControl(kFlowDsrDtr | kFlowCtsRts, 100, 100, 17, 19);
  SetQueueSizes(4096, 4096);
  // These values make a read return at once with what is already queued. ReadUntil changes them
  // when it has to wait.
  SetReadTimeouts(MAXDWORD, 0, 0);
  // A write may take one second in total, whatever its length.
  SetWriteTimeouts(0, 1000);
  SetMask(EV_RXCHAR);
  // Drops what the line collected before the port was set up, so the first reply does not start
  // with stale bytes.
  Purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// The thread goes first, because it may still be using the port and the events closed below.
SerialPort::~SerialPort() {
  StopThread();
  // Every write has completed by now, so the transmit side holds nothing
  // to abort; purging it would drop what the line has not carried yet,
  // such as the hang-up.
  if (port_ != INVALID_HANDLE_VALUE) PurgeComm(port_, PURGE_RXABORT | PURGE_RXCLEAR);
  CloseEvent(read_ov_);
  CloseEvent(write_ov_);
  CloseEvent(event_ov_);
  if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
}

// Must follow the API call directly, before another call can replace the thread's error code. It
// leaves last_error_ alone on success, which is why the callers set it to 0 first.
bool SerialPort::Check(BOOL ok) {
  if (!ok) last_error_ = ::GetLastError();
  return ok != FALSE;
}

bool SerialPort::SetBaudRate(DWORD rate) {
  last_error_ = 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first, so that SetCommState changes the speed and leaves the other
  // line settings as they are.
  if (!Check(GetCommState(port_, &dcb))) return false;
  dcb.BaudRate = rate;
  return Check(SetCommState(port_, &dcb));
}

bool SerialPort::SetLineFormat(BYTE parity, BYTE data_bits, BYTE stop_bits) {
  last_error_ = 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!Check(GetCommState(port_, &dcb))) return false;
  dcb.Parity = parity;
  dcb.ByteSize = data_bits;
  dcb.StopBits = stop_bits;
  dcb.fParity = TRUE;
  return Check(SetCommState(port_, &dcb));
}

bool SerialPort::SetFlowControl(DWORD mask, WORD xon_limit, WORD xoff_limit, char xon, char xoff) {
  last_error_ = 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!Check(GetCommState(port_, &dcb))) return false;
  bool dsr_dtr = (mask & kFlowDsrDtr) != 0;
  bool cts_rts = (mask & kFlowCtsRts) != 0;
  bool xon_xoff = (mask & kFlowXonXoff) != 0;
  dcb.fOutxDsrFlow = dsr_dtr;
  // Without the handshake the line is held on, not dropped, so the device at the other end still
  // sees the port as ready.
  dcb.fDtrControl = dsr_dtr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = cts_rts;
  dcb.fRtsControl = cts_rts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fInX = dcb.fOutX = xon_xoff;
  dcb.XonLim = xon_limit;
  dcb.XoffLim = xoff_limit;
  dcb.XonChar = xon;
  dcb.XoffChar = xoff;
  // Windows supports binary mode alone. fNull stays off so that zero bytes are delivered instead
  // of discarded; ReadUntil is written to cope with them.
  dcb.fBinary = TRUE;
  dcb.fNull = FALSE;
  return Check(SetCommState(port_, &dcb));
}

bool SerialPort::SetQueueSizes(DWORD input, DWORD output) {
  last_error_ = 0;
  return Check(SetupComm(port_, input, output));
}

bool SerialPort::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
  last_error_ = 0;
  COMMTIMEOUTS t{};
  if (!Check(GetCommTimeouts(port_, &t))) return false;
  // The total time allowed is multiplier times the bytes asked for, plus constant, in
  // milliseconds. An interval of MAXDWORD with both others zero means no waiting at all.
  t.ReadIntervalTimeout = interval;
  t.ReadTotalTimeoutMultiplier = multiplier;
  t.ReadTotalTimeoutConstant = constant;
  return Check(SetCommTimeouts(port_, &t));
}

bool SerialPort::SetWriteTimeouts(DWORD multiplier, DWORD constant) {
  last_error_ = 0;
  COMMTIMEOUTS t{};
  if (!Check(GetCommTimeouts(port_, &t))) return false;
  t.WriteTotalTimeoutMultiplier = multiplier;
  t.WriteTotalTimeoutConstant = constant;
  return Check(SetCommTimeouts(port_, &t));
}

DWORD SerialPort::QueuedBytes() {
  COMSTAT stat{};
  DWORD errors = 0;
  // ClearCommError resets the error flags as it reports them, so they are saved in comm_errors_ or
  // they would be lost. A failed call gives 0, which looks like an empty queue.
  if (!ClearCommError(port_, &errors, &stat)) return 0;
  comm_errors_ = errors;
  return stat.cbInQue;
}

// Waits for an overlapped transfer that ReadFile or WriteFile started.
DWORD SerialPort::Finish(BOOL started, OVERLAPPED& ov) {
  DWORD done = 0;
  // Even a transfer that finished at once gets its byte count from GetOverlappedResult. A pending
  // one is waited for here, so its buffer may be released once this returns.
  if (started || ::GetLastError() == ERROR_IO_PENDING) {
    if (GetOverlappedResult(port_, &ov, &done, TRUE)) return done;
  }
  // Taken before ClearCommError, which could replace the code.
  last_error_ = ::GetLastError();
  DWORD errors = 0;
  ClearCommError(port_, &errors, nullptr);
  comm_errors_ = errors;
  return done;
}

DWORD SerialPort::Read(void* buffer, DWORD count, bool exact) {
  DWORD n = ReadChunk(buffer, count, exact);
  AppendDebug("in.txt", buffer, n);
  return n;
}

// Without exact the count is cut to what is queued, so the read does not wait: 64 asked with 10
// queued reads 10, and an empty queue returns 0. With exact the full count is requested and the
// port's read timeouts decide how long it takes.
DWORD SerialPort::ReadChunk(void* buffer, DWORD count, bool exact) {
  if (port_ == INVALID_HANDLE_VALUE) return 0;
  DWORD queued = QueuedBytes();
  if (!exact) count = std::min(count, queued);
  if (count < 1) return 0;
  DWORD n = 0;
  BOOL ok = ReadFile(port_, buffer, count, &n, &read_ov_);
  return Finish(ok, read_ov_);
}

DWORD SerialPort::Write(const void* buffer, DWORD count) {
  if (port_ == INVALID_HANDLE_VALUE) return 0;
  // Logged before the transfer, so the debug copy shows what was to be sent even if the write
  // fails.
  AppendDebug("out.txt", buffer, count);
  DWORD n = 0;
  BOOL ok = WriteFile(port_, buffer, count, &n, &write_ov_);
  return Finish(ok, write_ov_);
}

void SerialPort::AppendDebug(const char* file, const void* data, DWORD count) {
  if (debug_folder_.empty()) return;
  // Masking works on this copy; the bytes sent or returned to the caller are not changed.
  std::string chunk(static_cast<const char*>(data), count);
  if (!debug_secret_.empty()) {
    // The search goes on after the eight asterisks just written, so a secret that itself consists
    // of asterisks cannot loop forever.
    for (size_t at = chunk.find(debug_secret_); at != std::string::npos; at = chunk.find(debug_secret_, at + 8))
      chunk.replace(at, debug_secret_.size(), "********");
  }
  std::string path = debug_folder_ + file;
  FILE* f = fopen(path.c_str(), "ab");
  if (!f) return;
  fwrite(chunk.data(), 1, chunk.size(), f);
  fwrite("\r\n", 1, 2, f);
  fclose(f);
}

DWORD SerialPort::ReadUntil(char* buffer, size_t size, const char* const* answers, size_t answer_count,
                            DWORD timeout_ms, char* found, size_t found_size, DWORD* error) {
  if (error) *error = kSerialAnswered;
  if (buffer && size) memset(buffer, 0, size);
  if (found && found_size) found[0] = '\0';
  if (port_ == INVALID_HANDLE_VALUE || !buffer || size < 2) return 0;

  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  const size_t room = size - 1;  // the last byte stays the terminating zero
  size_t received = 0;
  bool answered = false, timed_out = false, stopped = false;
  // Set once the longer read timeout has been accepted, so it is not set again on each pass. The
  // timeout stays in force after this function returns; reads without exact are not slowed, since
  // they ask for queued bytes alone.
  bool short_waits = false;
  for (;;) {
    DWORD queued = QueuedBytes();
    if (queued == 0) {
      // A one-byte read that waits up to a second keeps the cancel checks
      // at least once a second.
      if (!short_waits) short_waits = SetReadTimeouts(MAXDWORD, 0, 1000);
      received += ReadChunk(buffer + received, 1, true);
    } else {
      // Limits the read to the space left: with a 256-byte buffer and 250 bytes received, 20
      // queued bytes are cut to 5. The rest stays in the queue for the next read.
      DWORD want = static_cast<DWORD>(std::min<size_t>(queued, room - received));
      received += ReadChunk(buffer + received, want, false);
    }
    // Bytes may hold zeros, so the answers are looked for in all of them.
    std::string_view text(buffer, received);
    // The whole reply is searched on each pass, so an answer split over two reads is still found.
    // The loop does not stop at a match: if several answers are present, the last one in the list
    // is reported.
    for (size_t i = 0; i < answer_count; ++i) {
      if (answers[i] && *answers[i] && text.find(answers[i]) != std::string_view::npos) {
        if (found && found_size) lstrcpynA(found, answers[i], static_cast<int>(found_size));
        answered = true;
      }
    }
    timed_out = GetTickCount64() >= deadline;
    // The monitor's abort flag and running state are checked after each read, so an answer that
    // came with the cancel still counts.
    stopped = TestAlertAbort != 0 || MonitorRunning.load() == 0;
    if (timed_out || received >= room || answered || stopped) break;
  }
  // One debug entry per reply, so that a password split over reads is
  // masked too.
  AppendDebug("in.txt", buffer, static_cast<DWORD>(received));
  // An answer takes precedence over a deadline passed in the same round. Without either, a reply
  // shorter than room can have ended by a cancel alone, so the stopped flag needs testing just for
  // a full buffer.
  if (!answered && error) {
    if (timed_out)
      *error = kSerialTimedOut;
    else if (received < room)
      *error = kSerialCancelled;
    else if (stopped)
      *error = kSerialFullAndCancelled;
    else
      *error = kSerialBufferFull;
  }
  return static_cast<DWORD>(received);
}

// One thread at a time: the handle stays set until StopThread, even if the routine has already
// returned. A null argument passes this object to the routine.
bool SerialPort::StartThread(LPTHREAD_START_ROUTINE routine, void* argument) {
  last_error_ = 0;
  if (thread_) {
    last_error_ = ERROR_ALREADY_EXISTS;
    return false;
  }
  thread_ = CreateThread(nullptr, 0, routine, argument ? argument : this, 0, &thread_id_);
  if (!thread_) {
    last_error_ = ::GetLastError();
    thread_id_ = 0;
    return false;
  }
  return true;
}

// Waits without limit for the routine to return, so the routine must leave when its event wait
// ends, and it must not call this itself. Returns the thread's exit code, or 0 when there was no
// thread.
DWORD SerialPort::StopThread() {
  if (!thread_) return 0;
  // An empty mask ends a pending WaitCommEvent, so the thread can leave.
  SetCommMask(port_, 0);
  while (WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) SwitchToThread();
  DWORD code = 0;
  GetExitCodeThread(thread_, &code);
  CloseHandle(thread_);
  thread_ = nullptr;
  thread_id_ = 0;
  return code;
}

bool SerialPort::WaitEvent() {
  last_error_ = 0;
  // A pending wait counts as success. The system fills event_mask_ later, when an event arrives,
  // so the mask and the OVERLAPPED are members and not locals.
  if (WaitCommEvent(port_, &event_mask_, &event_ov_)) return true;
  DWORD e = ::GetLastError();
  if (e == ERROR_IO_PENDING) return true;
  last_error_ = e;
  return false;
}

DWORD SerialPort::GetEventResult(bool wait) {
  DWORD ignored = 0;
  if (GetOverlappedResult(port_, &event_ov_, &ignored, wait ? TRUE : FALSE)) return event_mask_;
  if (::GetLastError() == ERROR_IO_INCOMPLETE) {
    ClearError();
    WaitEvent();
  }
  return 0;
}

// A refusal because of a handshake returns false with last_error_ at 0, which tells it apart from
// a failed system call.
bool SerialPort::EscapeFunction(DWORD function) {
  last_error_ = 0;
  // The line and flow codes (any of the three low bits) would fight a
  // handshake that drives those lines itself.
  if (function & 7) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(port_, &dcb) && (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE || dcb.fRtsControl != 0)) return false;
  }
  return Check(EscapeCommFunction(port_, function));
}

// From here on the methods are thin wrappers: each clears last_error_, makes one call and lets
// Check record a failure.
bool SerialPort::ClearBreak() {
  last_error_ = 0;
  return Check(ClearCommBreak(port_));
}
bool SerialPort::SetBreak() {
  last_error_ = 0;
  return Check(SetCommBreak(port_));
}
// The flags are kept in comm_errors_ as well, since the call resets them in the driver; errors may
// be null.
bool SerialPort::ClearError(DWORD* errors) {
  last_error_ = 0;
  DWORD e = 0;
  bool ok = Check(ClearCommError(port_, &e, nullptr));
  comm_errors_ = e;
  if (errors) *errors = e;
  return ok;
}
// On entry size must hold the size of the buffer behind config; on return it holds the number of
// bytes needed or written.
bool SerialPort::GetConfig(COMMCONFIG* config, DWORD* size) {
  last_error_ = 0;
  return Check(GetCommConfig(port_, config, size));
}
bool SerialPort::SetConfig(COMMCONFIG* config, DWORD size) {
  last_error_ = 0;
  return Check(SetCommConfig(port_, config, size));
}
bool SerialPort::GetMask(DWORD* mask) {
  last_error_ = 0;
  return Check(GetCommMask(port_, mask));
}
// Setting a mask ends a WaitCommEvent that is pending on the port, so a thread waiting there wakes
// up.
bool SerialPort::SetMask(DWORD mask) {
  last_error_ = 0;
  return Check(SetCommMask(port_, mask));
}
bool SerialPort::GetModemStatus(DWORD* status) {
  last_error_ = 0;
  return Check(GetCommModemStatus(port_, status));
}
bool SerialPort::GetProperties(COMMPROP* properties) {
  last_error_ = 0;
  return Check(GetCommProperties(port_, properties));
}
// The abort flags also end reads or writes still pending on the port, not just the queued bytes.
bool SerialPort::Purge(DWORD flags) {
  last_error_ = 0;
  return Check(PurgeComm(port_, flags));
}
// The character goes ahead of the data waiting in the output queue.
bool SerialPort::TransmitChar(char c) {
  last_error_ = 0;
  return Check(TransmitCommChar(port_, c));
}
bool SerialPort::GetState(DCB* dcb) {
  last_error_ = 0;
  return Check(GetCommState(port_, dcb));
}
// Replaces all line settings at once, so start from a DCB filled by GetState and change the
// members you need.
bool SerialPort::SetState(DCB* dcb) {
  last_error_ = 0;
  return Check(SetCommState(port_, dcb));
}
bool SerialPort::GetTimeouts(COMMTIMEOUTS* timeouts) {
  last_error_ = 0;
  return Check(GetCommTimeouts(port_, timeouts));
}
// Replaces the read and write timeouts together, including the one-second read wait that ReadUntil
// may have set.
bool SerialPort::SetTimeouts(COMMTIMEOUTS* timeouts) {
  last_error_ = 0;
  return Check(SetCommTimeouts(port_, timeouts));
}

}  // namespace vxalrt
