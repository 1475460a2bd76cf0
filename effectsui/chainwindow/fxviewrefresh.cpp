// The plug-in chain window following changes made elsewhere: the frame's
// idle refresh hands it the four change words; the window checks that its
// target still exists and has plug-ins, and re-reads its chain. While a
// chooser started from the window runs, the words are collected and applied
// once it has closed.
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kValidateMask2 = 0x2000;
// A removed track takes its chain, and its events' chains, out of the window.
constexpr uint32_t kValidateMask0 = 0x8000;
constexpr uint32_t kRefreshMask2 = 0x10400800;
constexpr uint32_t kRefreshMask3 = 0x80;
constexpr uint32_t kShowAgainMask2 = 0x1000;
// The chain contexts' own change bits in the project word (track, bus and event chains).
constexpr uint32_t kChainChangeMask0 = 0x10000000 | 0x800 | 0x8;
// The bits of the third word an undo or redo job sets as it ends. A track's
// or event's chain undone or redone is a new graph made from the stored
// one, which no change bit names: the window looks for it then.
constexpr uint32_t kAfterUndoMask2 = 0x8001;

bool g_deferring = false;
uint32_t g_pending0 = 0, g_pending2 = 0;

}  // namespace

void FxView_DeferRefresh(BOOL defer) {
  g_deferring = defer != FALSE;
  if (defer) {
    g_pending0 = g_pending2 = 0;
    return;
  }
  const uint32_t m0 = g_pending0, m2 = g_pending2;
  g_pending0 = g_pending2 = 0;
  if (m0 || m2) FxView_OnProjectChange(m0, 0, m2, 0);
}

void FxView_ValidateTarget(FxViewRecord* v) {
  if (!v || v->closing || !v->context) return;
  v->context->Relocate();
  if (v->context->GetOwner() && v->context->HasEffects()) return;
  FxViewContext* lost = v->context;
  lost->AddRef();
  FxView_ShowNoContext(v);
  v->kept = lost;
}

void FxView_ShowKeptAgain(FxViewRecord* v) {
  if (!v || v->closing || v->context || !v->kept) return;
  v->kept->Relocate();
  if (!v->kept->GetOwner() || !v->kept->HasEffects()) return;
  FxViewContext* kept = v->kept;
  v->kept = nullptr;
  kept->ShowAgain();
  kept->Release();
}

void FxView_Refresh(FxViewRecord* v) {
  if (!v || v->closing) return;
  FxView_ValidateTarget(v);
  if (v->kind == kFxTargetNone || !v->context) return;
  FxView_Revalidate(v);
  v->changeCount = v->context->GetChangeCount();
  const int keep = v->current;
  FxView_FillStrip(v);
  v->current = -1;
  FxView_SelectPlugIn(v, v->entries > 0 ? (keep < v->entries ? keep : v->entries - 1) : -1);
  FxView_UpdateButtons(v);
  FxView_Layout(v);
}

void FxView_OnProjectChange(uint32_t mask0, uint32_t, uint32_t mask2, uint32_t mask3) {
  FxViewRecord* v = FxView_Record();
  if (!v) return;
  if (g_deferring) {
    g_pending0 |= mask0;
    g_pending2 |= mask2;
    return;
  }
  if (mask0 || mask2 || mask3) FxView_ShowKeptAgain(v);
  if ((mask2 & kValidateMask2) || (mask0 & kValidateMask0)) FxView_ValidateTarget(v);
  if ((mask2 & kAfterUndoMask2) == kAfterUndoMask2) FxView_Revalidate(v);
  if ((mask2 & kRefreshMask2) || (mask3 & kRefreshMask3) || (mask0 & kChainChangeMask0) || (mask2 & kShowAgainMask2))
    FxView_Refresh(v);
}
