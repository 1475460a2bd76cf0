// What a channel record holds for each class of channel, and what a written
// record changes in the project: the read rules fill the parts the request
// word names, the write rules apply them through the model's operations
// inside one undo step each and report the change to the change feed.
#pragma once

#include <windows.h>

#include <string>

#include "controlsurface/channels/channellist.h"

// Fills the record (the raw flag at state is kept); the project is locked
// for reading. `noOutput` is the handle of the no-output placeholder.
HRESULT ChannelRules_Fill(QZPROJECT* project, const SurfaceChannel& channel, const MasterPairEntry* pairs,
                          uint32_t noOutput, ChannelInfo* info, uint32_t request);
// Applies the record on the GUI thread; kSurfaceNotApplicable when the request
// names nothing the class takes. `name` is the written name for request 0x4000.
HRESULT ChannelRules_Write(QZPROJECT* project, const SurfaceChannel& channel, const MasterPairEntry* pairs,
                           const ChannelInfo& info, const std::wstring& name, uint32_t request);
// A CoTaskMemAlloc copy of the text (null when out of memory).
wchar_t* ChannelRules_CopyText(const std::wstring& text);
