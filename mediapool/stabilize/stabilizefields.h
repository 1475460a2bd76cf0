// The stabilisation layer's field code of a stream's field order: 8
// progressive, 6 upper field first, 5 lower field first; -1 for an order the
// layer does not know.
#pragma once

#include <cstdint>

#include "kernel/stabilizer/qzstabilizer.h"

inline int32_t Stabilize_FieldCode(int32_t fieldOrder) {
  switch (fieldOrder) {
    case 0: return kQzStabProgressive;
    case 1: return kQzStabFieldUpperFirst;
    case 2: return kQzStabFieldLowerFirst;
    default: return -1;
  }
}
