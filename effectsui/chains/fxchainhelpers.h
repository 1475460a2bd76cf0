// Small services the effect chain windows and their callers share.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzAudioGraph;
class MixerChannel;
class SProjBusContext;
struct EnvelopeList;
struct QZTRACK;
struct QZEVENT;
struct QZPROJECT;

// Whether a graph is switched off (its enable property is 0); FALSE for null.
BOOL FxChain_GraphSwitchedOff(CQzAudioGraph* graph);
// Whether the list holds an FX envelope of the plug-in at the chain position.
BOOL FxChain_ListHasEnvelopesFor(const EnvelopeList* list, int32_t slot);
// The FX envelope list of the bus's bus-track component, or null.
EnvelopeList* Bus_GetFxEnvelopeList(MixerChannel* bus);
// The channel's component of the kind in the current project, made when asked.
SProjBusContext* FindChannelComponent(MixerChannel* channel, int32_t kind, BOOL create);
// Empties the buffer, then fetches the item's text; the length or CB_ERR.
LRESULT ComboBox_GetItemText(HWND combo, int index, wchar_t* buffer);

// The windows the chain windows tell of owners that go away (messages of the video FX window).
constexpr UINT kMsgVideoFxOwnerDeleted = 1877;
// Sends the owner-deleted message to the open video FX window of the kind; 0 without one.
LRESULT VideoFxWindow_Notify(int32_t kind, WPARAM first, LPARAM owner);
// The same for the video-effects panes, which are not built: 0.
LRESULT VideoFxPane_Notify(int32_t kind, WPARAM first, LPARAM owner);

