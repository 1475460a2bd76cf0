// Result codes of the interchange imports and the project Save As dialog,
// beside results.h (which every file includes through the common headers):
// the codes are our own facility's, named once here.
#pragma once

#include "kernel/vocabulary/results.h"

// An import stopped at a line that does not parse: what came before it was kept.
constexpr HRESULT IMPORT_S_PARTIAL = QzSuccess(0x00);
// A project path too long once it has its extension.
constexpr HRESULT SAVEAS_E_PATHTOOLONG = QzFail(0x0D);
