// Alphanumeric paging: a Hayes modem dials the paging terminal, which takes
// one TAP block (logon ESC PG1, go-ahead ESC [p, STX id CR text CR ETX sum
// CR, logoff EOT).
#include <cstdint>

#include "monitor_state.h"
#include "pager_alert.h"
#include "pager_modem.h"

namespace vxalrt {

namespace {
// TAP answers: ACK accepts, NAK rejects, RS abandons the transaction and ESC EOT forces a
// disconnect, each closed by CR. The sender compares them by content with the answer Wait reports.
const char kAccepted[] = "\x06\r";
const char kRejected[] = "\x15\r";
const char kAbandoned[] = "\x1e\r";
const char kForcedDisconnect[] = "\x1b\x04\r";
const char kLogoff[] = "\x04\r";
const char kGoAhead[] = "\x1b[p";
constexpr size_t kReplySize = 2048;
constexpr size_t kBlockTextLimit = 220;  // STX through the end of the text

// How many leading characters of the go-ahead end the reply (0 to 2), so
// that the rest may follow in the next read.
size_t GoAheadPrefixAtEnd(const std::string& reply) {
  // `k` counts the go-ahead characters matched so far. A reply ending in ESC [ gives 2, so the
  // caller then needs only "p"; a reply ending in CR gives 0 and the whole go-ahead is awaited.
  size_t k = 0;
  size_t from = reply.size() > 3 ? reply.size() - 3 : 0;
  for (size_t i = from; i < reply.size(); ++i) {
    if (k < 3 && reply[i] == kGoAhead[k]) {
      ++k;
    } else {
      // A mismatch may itself be the ESC that begins a new go-ahead, so it restarts the match at 1
      // instead of 0.
      k = reply[i] == kGoAhead[0] ? 1 : 0;
    }
  }
  return k < 3 ? k : 0;
}
}  // namespace

// Sums the bytes and writes the low 12 bits as three characters, highest four bits first, each
// being '0' plus a value of 0 to 15. The bytes 02 "1" CR "A" CR 03 add up to 145, hex 091, and
// give "091"; a value of 15 gives "?", not "F". `out` needs room for the terminating zero.
bool PagerAlert::TapChecksum(const char* block, size_t length, char out[4]) {
  int16_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = static_cast<int16_t>(sum + static_cast<signed char>(block[i]));
  uint16_t bits = static_cast<uint16_t>(sum);
  out[0] = static_cast<char>('0' + ((bits >> 8) & 15));
  out[1] = static_cast<char>('0' + ((bits >> 4) & 15));
  out[2] = static_cast<char>('0' + (bits & 15));
  out[3] = '\0';
  return true;
}

// Edits the caller's string in place and returns the same string, so a field passed in stays
// reduced to dial characters afterwards.
std::string& PagerAlert::KeepDialDigits(std::string& text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '#' || c == '*' || c == ',') kept += c;
  text = kept;
  return text;
}

std::string& PagerAlert::StripLineBreaks(std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != '\r' && c != '\n') kept += c;
  text = kept;
  return text;
}

// Walks through dialling, logon, go-ahead, block and logoff, each step depending on the answer to
// the one before. True does not prove delivery: a cancelled page and a profile without number or
// dial string return it too, while failures on the line return false.
bool PagerAlert::SendTapPage() {
  PagerStatus status(*this, PagerStatus::kModemRoute);
  ModemSession modem(*this, status, kReplySize);
  std::string found;

  status.Progress(("Initializing " + std::string(GetPortName() ? GetPortName() : "") + ".").c_str());
  if (!modem.Open()) return false;
  if (modem.CancelCheck()) return true;

  status.Progress("Initializing Modem...");
  if (!modem.InitializeModem(true)) {
    status.Error("Error Initializing modem");
    status.Progress("Page Aborted");
    modem.Close();
    return false;
  }
  modem.WriteCrs(11);
  Sleep(100);
  if (modem.CancelCheck()) return true;

  status.Progress("Dialing Service Provider.");
  if (!Number || !DialString) {
    status.Progress("Invalid Profile Configuration. Page Aborted.");
    modem.HangUp();
    modem.Close();
    return true;
  }
  std::string dial = *DialString;
  if (PreDial) dial += *PreDial + ",";
  modem.Write(dial + *Number + "\r");
  // The reply is kept as well as the match, because the terminal's "ID=" may already have arrived
  // with CONNECT. A negative delay counts as 0.
  std::string reply =
      modem.Wait({"NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "BUSY", "CONNECT"},
                 static_cast<DWORD>(DialDelay > 0 ? DialDelay : 0) * 1000, &found);
  if (found != "CONNECT") {
    modem.Fail("Error Connecting to Service: " + found);
    return false;
  }

  if (modem.CancelCheck()) return true;
  status.Progress("Logging In...");
  if (reply.find("ID=") == std::string::npos) {
    // Up to seven waits of 2 s, with a CR after each miss to prompt the terminal again; after the
    // seventh the page fails.
    for (int wait = 1;; ++wait) {
      if (modem.CancelCheck()) return true;
      modem.Wait({"ID="}, 2000, &found);
      if (!found.empty()) break;
      modem.WriteCrs(1);
      if (wait == 7) {
        modem.Fail("Error Getting Login Prompt");
        return false;
      }
    }
  }

  if (modem.CancelCheck()) return true;
  std::string logon = "\x1bPG1";
  if (AlphaPassword) logon += *AlphaPassword;
  modem.Write(logon + "\r");
  SecureZeroMemory(&logon[0], logon.size());
  reply = modem.Wait({kAccepted, kRejected, kForcedDisconnect}, 5000, &found);
  if (found.empty() || found == kRejected || found == kForcedDisconnect) {
    modem.Fail("Login Refused");
    return false;
  }

  if (modem.CancelCheck("Page canceled by User!", "Page Aborted!")) return true;
  status.Progress("Preparing to send page.");
  if (reply.find(kGoAhead) == std::string::npos) {
    size_t k = GoAheadPrefixAtEnd(reply);
    // When part of the go-ahead ended the last reply, only the remainder is still to come.
    std::string rest = kGoAhead + k;
    std::string next = modem.Wait({kGoAhead, rest.c_str()}, 5000, &found);
    // A remainder such as "p" could occur in any text, so it counts only at the very start of the
    // new reply; the full go-ahead counts anywhere.
    bool received = !found.empty() && (found == kGoAhead || next.compare(0, found.size(), found) == 0);
    if (!received) {
      status.Error("Error getting Start Signal!");
      status.Progress("Page Aborted!");
      modem.HangUp();
      modem.Close();
      return false;
    }
  }

  if (modem.CancelCheck()) return true;
  status.Progress("Sending page...");
  if (PagerID) KeepDialDigits(*PagerID);
  std::string block = "\x02" + (PagerID ? *PagerID : std::string()) + "\r";
  if (Message) {
    StripLineBreaks(*Message);
    block += *Message;
  } else {
    block += "This message intentionally left blank.";
  }
  // The cut comes before CR, ETX and checksum are added, so a long text loses its end but never
  // the framing. The finished block is at most 220 + 2 + 3 + 1 = 226 bytes.
  if (block.size() > kBlockTextLimit) block.resize(kBlockTextLimit);
  block += "\r\x03";
  char sum[4];
  // The sum covers STX through ETX, so it has to be taken before anything more is appended.
  TapChecksum(block.data(), block.size(), sum);
  block += sum;
  block += "\r";
  modem.Write(block);

  status.Progress(TestMode ? "Waiting for Confimation.." : "Waiting for Confimation...");
  modem.Wait({kAccepted, kRejected, kAbandoned}, 5000, &found);
  if (found.empty() || found == kRejected || found == kAbandoned) {
    modem.Fail("Page Refused by Server");
    return false;
  }

  modem.Write(kLogoff);
  modem.Wait({kForcedDisconnect}, 5000, &found);
  if (found.empty()) {
    modem.HangUp();
    modem.Close();
    return false;
  }
  status.Progress("Page successfully sent");
  modem.HangUp();
  modem.Close();
  return true;
}

}  // namespace vxalrt
