// A small pool of scratch DIBs (32-bit, pixel type 29) shared between threads:
// two slots under a critical section, each remembering the thread that made
// its DIB. A slot that someone else still holds is waited for (with a retry
// count) only when another thread made it, so a thread never waits on itself.
#pragma once

#include <windows.h>

#include "ui/images/dib.h"

struct tQZDIBSCRATCHCACHE {
  static constexpr int kSlots = 2;
  CQzPtr<CQzDib> slots[kSlots];
  DWORD creators[kSlots];
  CRITICAL_SECTION lock;
};

void DibScratchCache_Init(tQZDIBSCRATCHCACHE* cache);
// Releases the pool's references (a DIB still held elsewhere lives on).
void DibScratchCache_Free(tQZDIBSCRATCHCACHE* cache);
// A DIB of at least width × height in *result (null when none could be made);
// returns the retries left. A negative count waits without limit for a slot
// held by another thread; 0 never waits.
int DibScratchCache_Get(tQZDIBSCRATCHCACHE* cache, CQzPtr<CQzDib>* result, int width, int height, int retries);
// Copies source into destination, scaling with scaleFlags when the sizes
// differ, through scratch DIBs where a side is not 32-bit. E_INVALIDARG for a
// missing DIB, E_OUTOFMEMORY without a scratch DIB.
HRESULT DibScratchCache_CopyConvert(tQZDIBSCRATCHCACHE* cache, CQzDib* destination, const CQzDib* source,
                                    DWORD scaleFlags);

// The program's pool.
tQZDIBSCRATCHCACHE* DibScratchCache_Program();
