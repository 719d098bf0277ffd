// Where the link module's messages go: a message box captioned
// "Devu Veredari" in an attended run, a scheduler-log line in an unattended
// one, which has nobody to answer a box.
#pragma once

#include "vxla.h"

void LinkModule_ReportError(const LinkAnalysisDataStruct* data, const char* message);

namespace vxlink {

constexpr char kCaption[] = "Devu Veredari";

// A Yes/No question. An unattended run cannot answer: the question goes to
// the scheduler log and the answer is No, which keeps what exists.
bool AskYesNo(const LinkAnalysisDataStruct* data, const char* question);

}  // namespace vxlink
