/*
 * Lists the compositor plug-ins, lets the user pick one and puts it into one of the track's two
 * compositing blocks. The choice travels as an index: the callback gives each row its position in
 * the items vector, and the selection list hands that number back. The vector therefore has to
 * outlive the chooser's run.
 */
#include "effectsui/compositorchooser.h"

#include <vector>

#include "effectsui/listchooser.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr UINT IDS_COMPOSITOR_CHOOSER_TITLE = 46996;
constexpr UINT IDS_COMPOSITOR_CHOOSER_LABEL = 46997;
constexpr int kOwnBlock = 0;
constexpr int kParentBlock = 1;

// A missing or empty string resource gives the built-in text.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && text[0] ? text : fallback;
}

std::vector<const VideoPlugInDescriptor*> Compositors() {
  std::vector<const VideoPlugInDescriptor*> found;
  const VideoPlugInList* list = VideoPlugInList_Get();
  for (int i = 0; list && i < list->Count(); ++i) {
    const VideoPlugInDescriptor* d = list->At(i);
    if (d && d->GetKind() == kVideoPlugInKindCompositor) found.push_back(d);
  }
  return found;
}

// Runs for the chooser with user pointing at the vector owned by CompositorChooser_Choose. For
// text, 1 reports a bad index or buffer and 0 success; names too long for the buffer are cut.
LRESULT ListCallback(LPARAM user, int operation, int index, wchar_t* text, int size) {
  const auto& items = *reinterpret_cast<const std::vector<const VideoPlugInDescriptor*>*>(user);
  switch (operation) {
    case kListChooserCount: return static_cast<LRESULT>(items.size());
    case kListChooserText:
      if (index < 0 || index >= static_cast<int>(items.size()) || !text || size <= 0) return 1;
      lstrcpynW(text, items[static_cast<size_t>(index)]->GetName(), size);
      return 0;
    case kListChooserData: return index;
    default: return 0;
  }
}

}  // namespace

BOOL CompositorChooser_HasCompositors() { return Compositors().empty() ? FALSE : TRUE; }

BOOL CompositorChooser_Choose(QZTRACK* track, HWND owner, BOOL child) {
  if (!track || track->type != QZTRACK_VIDEO) return FALSE;
  std::vector<const VideoPlugInDescriptor*> items = Compositors();
  if (items.empty()) return FALSE;
  tQZLIST* selection = nullptr;
  if (FAILED(QzList_CreateEx(&selection, sizeof(int32_t), 4, 4, 0))) return FALSE;
  ListChooserRequest request{};
  request.flags = kListChooserSingle | kListChooserAcceptOnDoubleClick;
  request.title = Text(IDS_COMPOSITOR_CHOOSER_TITLE, L"Compositor Chooser");
  request.label = Text(IDS_COMPOSITOR_CHOOSER_LABEL, L"&Compositors:");
  request.callback = &ListCallback;
  request.user = reinterpret_cast<LPARAM>(&items);
  request.selection = selection;
  request.owner = owner;
  RECT r{};
  if (owner) GetWindowRect(owner, &r);
  // An empty rectangle at the owner's centre: an owner from 100 to 500 gives 300 for both left and
  // right. Without an owner it is at 0, 0.
  request.anchor = RECT{(r.left + r.right) / 2, (r.top + r.bottom) / 2, (r.left + r.right) / 2, (r.top + r.bottom) / 2};
  BOOL chosen = ListChooser_Run(&request) && selection->count > 0;
  const int index = chosen ? *QzList_Item<int32_t>(selection, 0) : -1;
  QzList_Destroy(selection);
  // Covers a cancelled run, where index is -1, as well as an index outside the vector.
  if (index < 0 || index >= static_cast<int>(items.size())) return FALSE;
  // The block holds one compositor: the new one is made first, so that a
  // failure leaves the old one in place.
  QZCOMPOSITINGBLOCK& block = track->video.blocks[child ? kParentBlock : kOwnBlock];
  const int32_t ownerKind = child ? kVideoFxOwnerParentCompositor : kVideoFxOwnerCompositor;
  const int before = block.chain ? block.chain->Count() : 0;
  CVideoPluginInstance* instance = nullptr;
  if (FAILED(CVideoEffectChain::InsertCreating(&block.chain, items[static_cast<size_t>(index)], &instance, track,
                                               ownerKind, 0, -1, -1)) ||
      !instance)
    return FALSE;
  // The loop relies on the new instance standing behind the old entries. With one before, it
  // removes index 0 and the new one moves from 1 to 0. Counting down keeps the remaining indices
  // valid.
  for (int i = before - 1; i >= 0; --i) block.chain->RemoveAt(i);
  return TRUE;
}
