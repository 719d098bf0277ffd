// The engine's last error text of report output.
#pragma once

#include <windows.h>

#include <string>

void SetSummaryError(const std::string& text);
// The client module's string id formatted with one text argument.
void SetSummaryErrorId(UINT id, const char* argument = nullptr);
const std::string& SummaryError();
