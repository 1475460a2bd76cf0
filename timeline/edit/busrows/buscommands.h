// The one command handler of the bus rows: the buttons of the bus headers
// and of the video bus header, the bus rows' context menus and keys, the
// commands the timeline forwards, and the mixer window's bus strips all send
// their command ids here. The header buttons' ids are their hit parts
// (busrowsstate.h); menu and key commands are the vocabulary's.
#pragma once

#include <windows.h>

#include <cstdint>

class MixerChannel;
struct TrackViewContext;
struct TrackViewPane;

// Carries out `command` for `bus` (null: the video bus row when the last hit
// was on it, else the focused row's bus or the video bus). `flag` is the
// insert-or-remove flag of the envelope commands (set from menus; the Shift
// state for keys) and the slider slot of the multipurpose slider commands.
// Answers 0 when handled (or the failure), 1 when not handled: the caller may
// send the command on to the strip window.
int BusCommand_Execute(TrackViewContext* ctx, TrackViewPane* pane, UINT command, int32_t flag, MixerChannel* bus);

// The video bus's fade colours (3 the top colour, 4 the bottom one): the
// colour picker in one undo step that is marked modified only for a change.
HRESULT VideoBus_PickFadeColor(TrackViewContext* ctx, int which);
// Stores a fade colour: 1 when it is unchanged, 0 when stored.
int VideoBus_SetFadeColor(struct QZPROJECT* project, int which, const float colour[4]);
