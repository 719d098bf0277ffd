// The reversible scrambling of user names and passwords in profile files.
// The web-log and proxy engines both store this form, so both compile this
// one file and its key table.
#pragma once

// Scrambles a text in place. Each character is combined with the next byte
// of a 64-byte key table (restarting after 64); where the result would be
// NUL, CR or LF the character stays as it was, so the text keeps its length
// and stays on one line. Applying it again gives back any text without CR
// or LF, which are the only texts a profile line holds.
void ScrambleProfileString(char* text);

#include <string>

// A stored secret of a key that older files hold in the clear (the ODBC
// connection texts): written scrambled, read back from either form. A
// connection text begins with a keyword and "=" ("DSN=", "DRIVER="), which
// its scrambled form never does; a value that shows neither form counts as
// scrambled when scrambling it again leaves fewer bytes with the high bit
// set.
bool LooksScrambled(const std::string& stored);
std::string ReadScrambledOrClear(std::string stored);
