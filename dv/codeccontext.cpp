/*
 * Creates and destroys the kernels' work contexts and fills the process-wide kernel table. Static
 * initialisation fills it from feature word 0; the first DVCodec_SelectKernels call, which context
 * setup makes, replaces that with what the processor's features select. A feature word becomes one
 * set per slot, and the slot's pointer then comes from the encoder's or decoder's kernels of that
 * set.
 */
#include "dv/codeccontext.h"

#include <cstring>
#include <mutex>

#include "kernel/base/qzcpu.h"

DVKernelTable DVCodec_Kernels;

namespace {

std::once_flag g_selectOnce;

// Portable kernels are in the table from the start.
struct PortableTableInit {
  PortableTableInit() {
    DVKernel t[DV_KERNEL_SLOTS];
    DVCodec_FillKernelTable(0, t);
    for (int i = 0; i < DV_KERNEL_SLOTS; ++i) DVCodec_Kernels[i].store(t[i], std::memory_order_relaxed);
  }
} g_portableInit;

bool IsEncodeSlot(int slot) {
  return slot == DV_SLOT_ENCODE525_24 || slot == DV_SLOT_ENCODE525_32 || slot == DV_SLOT_MERGEFIELDS525 ||
         slot == DV_SLOT_ENCODE625_24 || slot == DV_SLOT_ENCODE625_32;
}

}  // namespace

// Without 0x10 every slot stays portable, even if 0x20 is set. 0x36 gives SSE2 except in slot 6,
// which keeps MMX; 0x35 gives XMMX in slots 0-4 and leaves MMX in 5-12.
void DVCodec_SelectedSets(DWORD f, DVKernelSetId sets[DV_KERNEL_SLOTS]) {
  for (int i = 0; i < DV_KERNEL_SLOTS; ++i) sets[i] = DV_SET_PORTABLE;
  if (!(f & 0x10)) return;
  for (int i = 0; i < DV_KERNEL_SLOTS; ++i) sets[i] = DV_SET_MMX;
  if ((f & 0x20) && (f & 0x0F) == 6) {
    for (int i = 0; i < DV_KERNEL_SLOTS; ++i)
      if (i != DV_SLOT_MERGEFIELDS525) sets[i] = DV_SET_SSE2;
  } else if (f & 0x20) {
    for (int i = 0; i <= 4; ++i) sets[i] = DV_SET_XMMX;
  }
}

void DVCodec_FillKernelTable(DWORD features, DVKernel table[DV_KERNEL_SLOTS]) {
  DVKernelSetId sets[DV_KERNEL_SLOTS];
  DVCodec_SelectedSets(features, sets);
  for (int i = 0; i < DV_KERNEL_SLOTS; ++i) {
    const DVKernelSet& s = IsEncodeSlot(i) ? DV_EncodeKernelSet(sets[i]) : DV_DecodeKernelSet(sets[i]);
    table[i] = s.slot[i];
  }
}

void DVCodec_SelectKernels() {
  std::call_once(g_selectOnce, [] {
    DVKernel t[DV_KERNEL_SLOTS];
    DVCodec_FillKernelTable(QzGetCPUSupport(0xFFF), t);
    // Slots change one at a time, so a concurrent reader can find portable and selected kernels
    // side by side.
    for (int i = 0; i < DV_KERNEL_SLOTS; ++i) DVCodec_Kernels[i].store(t[i], std::memory_order_release);
  });
}

void DVCodec_InitContext(DVCodecContext* ctx) {
  // Macroblock 2, block 3 gets blocks[15]. The pointers lead into this same context, so a bytewise
  // copy would still use the original's blocks.
  for (int m = 0; m < 5; ++m)
    for (int k = 0; k < 6; ++k) ctx->mb[m].blocks[k] = &ctx->blocks[6 * m + k];
  DVCodec_SelectKernels();
}

HRESULT DVCodec_AllocEncoderArea(DVCodecContext* ctx) {
  if (!ctx) return E_POINTER;
  if (!ctx->encoderArea) {
    ctx->encoderArea = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, DV_ENCODER_AREA_BYTES, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!ctx->encoderArea) return E_OUTOFMEMORY;
  }
  // The area holds an address inside itself, so its bytes can't simply be copied elsewhere.
  uint8_t* self = ctx->encoderArea + 1536;
  std::memcpy(ctx->encoderArea + DV_ENCODER_AREA_SELF, &self, sizeof(self));
  return S_OK;
}

void DVCodec_FreeEncoderArea(DVCodecContext* ctx) {
  if (!ctx || !ctx->encoderArea) return;
  VirtualFree(ctx->encoderArea, 0, MEM_RELEASE);
  ctx->encoderArea = nullptr;
}

HRESULT DVCodec_Create(DVCodecContext** out, int withEncoderArea) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Fresh pages are zero, so encoderArea starts null, which DVCodec_AllocEncoderArea relies on.
  auto* ctx = static_cast<DVCodecContext*>(
      VirtualAlloc(nullptr, sizeof(DVCodecContext), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!ctx) return E_OUTOFMEMORY;
  if (withEncoderArea) {
    HRESULT hr = DVCodec_AllocEncoderArea(ctx);
    if (FAILED(hr)) {
      VirtualFree(ctx, 0, MEM_RELEASE);
      return hr;
    }
  }
  DVCodec_InitContext(ctx);
  *out = ctx;
  return S_OK;
}

void DVCodec_Destroy(DVCodecContext* ctx) {
  if (!ctx) return;
  DVCodec_FreeEncoderArea(ctx);
  VirtualFree(ctx, 0, MEM_RELEASE);
}
