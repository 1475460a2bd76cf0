// The forms of a pixel row the tests hold against its plain reference: the
// one the processor is given and each instruction set's, with the processor
// feature a form needs (0 for none).
#pragma once

#include <windows.h>

#include "kernel/base/qzcpu.h"

template <class Row>
struct RowForm {
  const char* name;
  Row row;
  DWORD needs;
};

// Whether this processor runs the form.
template <class Row>
bool RowFormRuns(const RowForm<Row>& form) {
  return form.needs == 0 || (QzGetCPUSupport(form.needs) & form.needs) != 0;
}
