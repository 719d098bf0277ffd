// Bounded number readers for fields cut from log lines and files.
#pragma once

// Read at most 19 characters of the field as a decimal number (leading
// blanks and a sign allowed); 0 when it does not begin with a number.
extern "C" int SafeAtoi(const char* field);
extern "C" long SafeAtol(const char* field);
