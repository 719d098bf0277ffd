// The form in which the program keeps its MAPI password in [eMail]
// MAPIPassword: a 40-byte block, random printable padding after the
// password, each byte mixed with the next, written as 80 lower-case hex
// digits. The program's mail settings and the alerting module's delivery
// page both read and write it.
#pragma once

#include <string>

namespace vxh {

inline constexpr int kMailPasswordBlock = 40;
// The block holds the terminator: longer passwords are refused by the
// edits, and cut here.
inline constexpr int kMailPasswordMax = kMailPasswordBlock - 1;
// The sender address and mail server the program uses while none is set.
inline constexpr char kDefaultMailSender[] = "vexlane@example.com";
inline constexpr char kDefaultMailServer[] = "mail";

// Padding comes from the C library's generator, seeded with the time, so
// two scrambles of one password differ.
std::string scramble_mail_password(const std::string& password);
// The text up to the block's first NUL; empty when `hex` is not 80 hex
// digits.
std::string unscramble_mail_password(const std::string& hex);

}  // namespace vxh
