#include "shell/startup/errortexts.h"

#include <iterator>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"

namespace {

// Resource strings of the program's string table (shell/resources/strings.rc).
constexpr UINT kNoCodecText = 45560;
constexpr UINT kNoReaderText = 45561;

// Only codes with one meaning wherever they are answered get a text.
constexpr QZERRORTABLEENTRY kProgramErrorTexts[] = {
    {QZ_E_NOCODEC, kNoCodecText},
    {QZ_E_NOREADER, kNoReaderText},
};

}  // namespace

void ProgramErrorTexts_Install() {
  QzErrorHandler_RemoveErrorTable(kProgramErrorTexts);
  QzErrorHandler_AddErrorTable(nullptr, kProgramErrorTexts, int(std::size(kProgramErrorTexts)));
}

void ProgramErrorTexts_Uninstall() { QzErrorHandler_RemoveErrorTable(kProgramErrorTexts); }
