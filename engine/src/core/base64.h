// Base64 of a text, for the Basic credentials of HTTP requests.
#pragma once

// Writes the Base64 form of text's bytes, NUL-terminated; out holds at least
// 4 * ((strlen(text) + 2) / 3) + 1 bytes. A null text encodes as "".
void Base64Encode(const char* text, char* out);
