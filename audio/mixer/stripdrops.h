// Effects dropped on the mixer: plug-ins dragged onto a strip join the bus's
// effect chain (one undo step), onto the empty pane or the header they make a
// new assignable effect. The pane is an OLE drop target for the plug-in list
// format below (a 32-bit count, then the class ids) and for the plug-in
// explorer's drags; other formats reach the same handlers through an
// installed decoder.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

class OutMix;
class MixerStrip;
struct MixerDropItems;

// The clipboard format of a plug-in list.
extern const wchar_t kMixerPlugInFormatName[];
UINT MixerDrop_PlugInFormat();
// A global block of the format for the classes (the caller frees it), null on failure.
HGLOBAL MixerDrop_MakePlugInData(const CLSID* classes, int count);

// Turns another window's drag data into drop items; FALSE when it is not one of its own.
class IMixerDropDecoder {
 public:
  virtual BOOL Decode(IDataObject* data, MixerDropItems* items) = 0;

 protected:
  ~IMixerDropDecoder() = default;
};
IMixerDropDecoder* MixerDrop_InstallDecoder(IMixerDropDecoder* decoder);
// The items the data carries: the installed decoder's, else the plug-in
// explorer's drag (its audio plug-ins, those of FX packages with their saved
// states), else the plug-in list; FALSE for none.
BOOL MixerDrop_Decode(IDataObject* data, MixerDropItems* items);

// The pane's window as a drop target; its target for in-process drags (referenced).
HRESULT MixerDrop_Register(OutMix* pane);
void MixerDrop_Revoke(OutMix* pane);
IDropTarget* MixerDrop_Target(OutMix* pane);

// The handlers, by phase: 0 asks (the cursor id, kCursorNo when refused), 2
// whether the drop is taken (1), 3 drops (nonzero when something was added).
LRESULT MixerDrop_PlugInsAsNewFx(OutMix* pane, const MixerDropItems* items, int phase);
LRESULT MixerDrop_PlugInsOnStrip(OutMix* pane, MixerStrip* strip, const MixerDropItems* items, int phase);
