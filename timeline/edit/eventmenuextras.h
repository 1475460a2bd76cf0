// Parts of the event area's context menu beside its edit, take and switch
// items: the channel submenu of audio events with wide streams and their
// channel mappings, the envelope submenu of video events, red-eye reduction
// for still images, the zoom item over a time selection and the keys of the
// items appended to their texts.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

enum : UINT {
  kCmdRedEyeReduction = CMD_EVENT_RED_EYE_REDUCTION,
  kCmdChannelItemFirst = CMD_EVENT_CHANNEL_FIRST,      // channel k of a wide stream: first + k (from 0)
  kCmdChannelPairItemFirst = CMD_EVENT_CHANNEL_PAIR_FIRST_ITEM,  // channels k and k + 1
};

// Adds the submenus and items the clicked event asks for (audio: channels;
// video: envelopes, and red-eye for a still image).
void EventMenu_AddEventItems(TrackViewContext* ctx, HMENU menu, const QZEVENT* clicked);
// Adds the insert items (an empty event, once the program has installed the
// inserts) and, with a time selection, the zoom item: without selected
// events always, with them only when there is a time selection and the menu
// was opened near it.
void EventMenu_AddSelectionItems(TrackViewContext* ctx, HMENU menu);
// Enables, checks and radio-checks the added items for the selection.
void EventMenu_PrepareEventItems(TrackViewContext* ctx, HMENU menu, const QZEVENT* clicked);
// Appends the keys of the common, Global and timeline key maps to the texts.
void EventMenu_AddShortcutTexts(HMENU menu);
// True for a video event whose active take shows a still image (a video
// stream of no frame rate).
bool EventMenu_ShowsStill(const QZEVENT* event);
