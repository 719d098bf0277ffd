// Settings of a profile's pager alert, section [Pager] with the pager's
// time range in [Pager_TimeRange].
#pragma once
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

}  // namespace vxalrt
