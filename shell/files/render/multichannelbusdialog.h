// The Channel Mapping dialog (525), opened from Render As: the buses a
// multichannel render takes, each as a stereo or mono signal (the master of
// a 5.1 project also as its six speakers), with check boxes, the channels
// each checked row takes in the file (consecutive in list order, up to 32),
// and Up and Down to reorder them. OK keeps the choice in each bus's
// timeline row (per channel count, stored with the project); Cancel keeps
// nothing. A bus with no timeline row yet (the master until the timeline
// shows it) is given one to keep its choice. F1 asks for the dialog's help topic.
#pragma once

#include <windows.h>

struct QZPROJECT;

enum : int {
  IDD_MULTICHANNEL_BUSES = 525,
  IDC_MULTICHANNEL_LIST = 1983,
  IDC_MULTICHANNEL_UP = 1984,
  IDC_MULTICHANNEL_DOWN = 1985,
};

// True when closed with OK.
bool MultichannelBusDialog_Show(HWND owner, QZPROJECT* project);
