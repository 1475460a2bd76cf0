// View > Audio envelopes: the track envelope items checked from the shown
// envelopes, and one item per bus and per FX send of the project, rebuilt
// each time the popup opens.
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/commandids.h"
#include "model/mixer/audioproperties.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/menustate.h"

namespace {

constexpr UINT IDS_TRACK_PAN_ITEM = 18057;
constexpr UINT IDS_BUS_ENVELOPE_ITEM = 16514;      // "Bus &%c"
constexpr UINT IDS_FX_ENVELOPE_ITEM = 16515;       // "FX &%d", sends 1 to 9
constexpr UINT IDS_TENTH_FX_ENVELOPE_ITEM = 16516; // the tenth send
constexpr UINT IDS_LATER_FX_ENVELOPE_ITEM = 16517; // "FX %d" from the eleventh on
// In shownEnvelopeMask the track envelopes have fixed bits, volume 0, pan 1 and mute 31, and the
// buses fill the bits from 3 upwards, so bus A is bit 3 and bus C is bit 5.
constexpr uint32_t kVolumeBit = 1u << 0;
constexpr uint32_t kPanBit = 1u << 1;
constexpr uint32_t kMuteBit = 1u << 31;
constexpr int kFirstBusBit = 3;
// The command id ranges cap how many items can be added; a bus or send past its range gets no
// item.
constexpr int kMaxBusItems = CMD_VIEW_ENVELOPE_BUS_LAST - CMD_VIEW_ENVELOPE_BUS_A + 1;
constexpr int kMaxFxItems = CMD_VIEW_ENVELOPE_FX_SEND_LAST - CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 1;
constexpr int kTextCapacity = 64;

// True for the ids that Append hands out below, which is how the rebuild tells its own items from
// the fixed ones.
bool IsDynamicItem(UINT id) {
  return (id >= CMD_VIEW_ENVELOPE_FX_SEND_FIRST && id <= CMD_VIEW_ENVELOPE_FX_SEND_LAST) ||
         (id >= CMD_VIEW_ENVELOPE_BUS_A && id <= CMD_VIEW_ENVELOPE_BUS_LAST);
}

// The item is greyed here from the command table's state, so an added item starts out with the
// right look.
void Append(HMENU popup, UINT id, const wchar_t* text, bool newColumn, bool checked) {
  UINT flags = MF_STRING | (newColumn ? MF_MENUBARBREAK : 0) | (checked ? MF_CHECKED : 0);
  flags |= CommandTable_State(id) == COMMAND_ENABLED ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(popup, flags, id, text);
}

}  // namespace

// Sets the three fixed check marks first, then removes and rebuilds the added items. Without a
// project the old items still go and none are added.
void Menu_UpdateAudioEnvelopeMenu(FrameContext*, HMENU popup, const QZPROJECT* project) {
  if (!popup) return;
  const uint32_t shown = g_appPrefs.shownEnvelopeMask;
  MENUITEMINFOW info{sizeof(info)};
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<wchar_t*>(QzGetString(nullptr, IDS_TRACK_PAN_ITEM));
  // An empty string leaves the item's present text alone.
  if (info.dwTypeData[0]) SetMenuItemInfoW(popup, CMD_VIEW_ENVELOPE_AUDIO_FIRST + 1, FALSE, &info);
  CheckMenuItem(popup, CMD_VIEW_ENVELOPE_AUDIO_FIRST, MF_BYCOMMAND | ((shown & kVolumeBit) ? MF_CHECKED : 0));
  CheckMenuItem(popup, CMD_VIEW_ENVELOPE_AUDIO_FIRST + 1, MF_BYCOMMAND | ((shown & kPanBit) ? MF_CHECKED : 0));
  CheckMenuItem(popup, CMD_VIEW_ENVELOPE_AUDIO_LAST, MF_BYCOMMAND | ((shown & kMuteBit) ? MF_CHECKED : 0));

  // The items of the previous opening go first.
  for (int i = GetMenuItemCount(popup) - 1; i >= 0 && IsDynamicItem(GetMenuItemID(popup, i)); --i) {
    // Counting down keeps the positions still to be visited valid after a deletion. The loop ends
    // at the first item that is not dynamic, so the added items must stay at the end of the popup.
    DeleteMenu(popup, i, MF_BYPOSITION);
  }
  if (!project) return;
  wchar_t text[kTextCapacity];
  const int buses = Project_GetBusCount(project);
  for (int n = 0; n < buses && n < kMaxBusItems; ++n) {
    QzCchPrintF(text, kTextCapacity, 0, QzGetString(nullptr, IDS_BUS_ENVELOPE_ITEM), L'A' + n);
    // The first bus opens a new menu column, as the first FX send does below.
    Append(popup, CMD_VIEW_ENVELOPE_BUS_A + n, text, n == 0, (shown >> (kFirstBusBit + n)) & 1);
  }
  const int sends = Project_GetFxSendCount(project);
  const uint32_t sendMask = g_appPrefs.editing.shownFxSendEnvelopes;
  for (int i = 0; i < sends && i < kMaxFxItems; ++i) {
    // Sends count from 0 here and from 1 in the text: i = 0 gives "FX &1", i = 9 takes the tenth
    // send's own string, and i = 10 gives "FX 11" with no access key.
    const UINT format = i < 9 ? IDS_FX_ENVELOPE_ITEM : i == 9 ? IDS_TENTH_FX_ENVELOPE_ITEM : IDS_LATER_FX_ENVELOPE_ITEM;
    QzCchPrintF(text, kTextCapacity, 0, QzGetString(nullptr, format), i + 1);
    // The mask has 32 bits, and a shift by 32 or more is undefined in C++, so sends from the 33rd
    // on are shown unchecked.
    Append(popup, CMD_VIEW_ENVELOPE_FX_SEND_FIRST + i, text, i == 0, i < 32 && ((sendMask >> i) & 1));
  }
}
