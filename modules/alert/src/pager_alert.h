// Settings of a profile's pager alert, section [Pager] with the pager's
// time range in [Pager_TimeRange].
#pragma once
#include <windows.h>

#include "alert_text.h"
#include "time_range.h"

namespace vxalrt {

class PagerAlert : public AlertBase {
 public:
  explicit PagerAlert(const char* path = nullptr);
  PagerAlert(const PagerAlert& other) = default;

  bool Read(const char* path = nullptr);
  bool ReadOlderLayout(const char* path = nullptr);
  bool Write(const char* path = nullptr);
  bool WriteTo(IniWriter& out) const;
  static bool IsFileComplete(const char* path);

  // Delivers the page now on the calling thread, by modem or web form as
  // the settings say. True when no further attempt is needed (sent,
  // cancelled, or settings that cannot work); false when a later attempt
  // may succeed.
  bool Generate();
  bool SendTapPage();
  bool SendNumericPage();
  bool SendWebPage();

  // The TAP checksum of `length` bytes: three characters "0".."?" and a NUL.
  static bool TapChecksum(const char* block, size_t length, char out[4]);
  // Keeps only "0"-"9", "#", "*" and ","; in place.
  static std::string& KeepDialDigits(std::string& text);
  // Drops every CR and LF; in place.
  static std::string& StripLineBreaks(std::string& text);

  bool IsAlphanumeric() const { return Mode == 0; }
  bool IsNumeric() const { return Mode == 1; }
  bool IsWebDelivery() const { return DeliveryMode == 0; }
  bool IsModemDelivery() const { return DeliveryMode == 1; }
  void SetAlphanumeric() { Mode = 0; }
  void SetNumeric() { Mode = 1; }
  void SetWebDelivery() { DeliveryMode = 0; }
  void SetModemDelivery() { DeliveryMode = 1; }
  const char* GetNumber() const { return CStr(Number); }
  void SetNumber(const char* t) { Number = Opt(t); }
  const char* GetActiveID() const { return CStr(ActiveID); }
  void SetActiveID(const char* t) { ActiveID = Opt(t); }
  const char* GetDownID() const { return CStr(DownID); }
  void SetDownID(const char* t) { DownID = Opt(t); }
  const char* GetPagerID() const { return CStr(PagerID); }
  void SetPagerID(const char* t) { PagerID = Opt(t); }
  const char* GetMessage() const { return CStr(Message); }
  void SetMessage(const char* t) { Message = Opt(t); }
  const char* GetAlphaPassword() const { return CStr(AlphaPassword); }
  void SetAlphaPassword(const char* t) { AlphaPassword = Opt(t); }
  void SetWebPassword(const char* t) { WebPassword = Opt(t); }
  const char* GetPIN() const { return CStr(PIN); }
  void SetPIN(const char* t) { PIN = Opt(t); }
  const char* GetPreDial() const { return CStr(PreDial); }
  void SetPreDial(const char* t) { PreDial = Opt(t); }
  const char* GetPostDial() const { return CStr(PostDial); }
  void SetPostDial(const char* t) { PostDial = Opt(t); }
  const char* GetDialString() const { return CStr(DialString); }
  void SetDialString(const char* t) { DialString = Opt(t); }
  const char* GetInitString() const { return CStr(InitString); }
  void SetInitString(const char* t) { InitString = Opt(t); }
  const char* GetPortName() const { return CStr(PortName); }
  void SetPortName(const char* t) { PortName = Opt(t); }
  void SetUserName(const char* t) { UserName = Opt(t); }
  void SetDescription(const char* t) { Description = Opt(t); }
  int32_t GetDialDelay() const { return DialDelay; }
  void SetDialDelay(int32_t v) { DialDelay = v; }
  int32_t GetConnectDelay() const { return ConnectDelay; }
  void SetConnectDelay(int32_t v) { ConnectDelay = v; }
  int32_t GetPINDelay() const { return PINDelay; }
  void SetPINDelay(int32_t v) { PINDelay = v; }
  int32_t GetBaudRate() const { return BaudRate; }
  void SetBaudRate(int32_t v) { BaudRate = v; }
  int32_t GetDataBits() const { return DataBits; }
  void SetDataBits(int32_t v) { DataBits = v; }
  int32_t GetStopBits() const { return StopBits; }
  void SetStopBits(int32_t v) { StopBits = v; }
  int32_t GetParity() const { return Parity; }
  void SetParity(int32_t v) { Parity = v; }
  const TimeRange& GetTimeRange() const { return Range; }
  void SetLineFormat(int32_t data_bits, int32_t stop_bits, int32_t parity) {
    DataBits = data_bits;
    StopBits = stop_bits;
    Parity = parity;
  }

  OptString PortName{"COM1"};
  int32_t BaudRate = 300;
  int32_t DataBits = 7;
  int32_t StopBits = 2;
  int32_t Parity = 2;
  int32_t Mode = 0;
  int32_t DeliveryMode = 0;
  OptString PreDial, PostDial, Number, AlphaPassword, WebPassword, Description;
  int32_t Priority = 1;
  OptString UserName, Message, PagerID, PIN;
  OptString InitString{"ATZ"};
  OptString DialString{"ATDT"};
  int32_t DialDelay = 60;
  int32_t ConnectDelay = 15;
  int32_t PINDelay = 15;
  OptString ActiveID{"9999"};
  OptString DownID{"0000"};
  char WebPageUrl[512] = "";
  char WebPagerId[100] = "";
  int32_t MaxMessageLength = 180;
  TimeRange Range;

 private:
  void ReadCommonKeys(const char* file);
};

// What the monitor does before it hands a pager alert to its queue: false
// outside the pager's hours at `when`; otherwise the message is set, the
// up or down code (at most 4 characters) for a numeric pager, `text` for
// the others.
bool PreparePagerAlert(PagerAlert& alert, time_t when, bool device_up, const char* text);

// The pager queue's sender: PagerAlert::Generate.
bool SendPagerAlert(PagerAlert& alert);

// The numeric pager's dial command (ending in CR) and how long to wait for
// the modem after it, from the record's strings, which are filtered in
// place. False when the command would not fit the modem's 260-byte area.
bool BuildNumericDial(PagerAlert& alert, std::string* command, DWORD* wait_ms);
constexpr size_t kNumericDialArea = 260;

// Limits of the web sender's connection; the defaults are the product's,
// tests shorten them.
struct WebPagingTimeouts {
  DWORD connect_ms = 30000;
  DWORD send_ms = 30000;
  DWORD receive_ms = 60000;  // for the whole answer
};
void SetWebPagingTimeouts(const WebPagingTimeouts& timeouts);

// A value put into the web request: unreserved characters stay, a blank
// becomes "+", CR and LF are dropped and everything else is %XX.
std::string EncodeWebValue(const std::string& value);

}  // namespace vxalrt
