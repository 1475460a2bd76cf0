// The input-port menu of a bus or an input bus: input off, then every input
// port in stereo and as its left and right channels (in stereo and mono
// submenus when there are more than two ports), the current input checked.
#pragma once

#include <windows.h>

#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

// The menu; with a parent it goes into the parent as a submenu titled with
// the device name and null is answered. Null without input ports.
HMENU BusInputMenu_Create(QZPROJECT* project, MixerChannel* channel, HMENU parent);
HMENU BusInputMenu_CreatePopup(QZPROJECT* project, MixerChannel* channel);
// A choice of the menu applied with an undo step: S_OK when the input
// changed, S_FALSE when it was so already or the id is not the menu's.
HRESULT BusInputMenu_Apply(QZPROJECT* project, MixerChannel* channel, UINT command);

// A soft synth's sub-bus menu: per output of its synthesizer "Insert" or,
// while the output has a sub-bus, "Remove" with the output's name (ids
// CMD_MIXER_SUBBUS_FIRST + output), then insert all (grayed while every output
// has one) and remove all (grayed while none has). Only for a soft synth whose
// synthesizer offers more than one output while the project holds fewer than
// 32 soft synths; null otherwise. With `withTitle` the menu's title
// ("Insert/Remove <synth> Outputs") goes to the buffer.
HMENU SoftSynthSubBusMenu_Create(QZPROJECT* project, MixerChannel* channel, wchar_t* title, int size, BOOL withTitle);
