// How a strip shows playback: the play line, following the play position
// (page or centred), and the transport calls of its owner.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

constexpr int32_t kPlayLineNone = -32767;
constexpr int32_t kPlayLineInitial = -32768;

void TrackView_OnPlaybackStarted(TrackViewContext* ctx, int64_t start);
void TrackView_SetPlayPosition(TrackViewContext* ctx, int64_t time);
void TrackView_OnPlaybackStopped(TrackViewContext* ctx);
void TrackView_StopFollowingPlayback(TrackViewContext* ctx);
void TrackView_ResumeFollowingPlayback(TrackViewContext* ctx);

void TrackView_HostPlay(TrackViewContext* ctx, int mode);
int TrackView_HostStop(TrackViewContext* ctx, int moveCursor);
void TrackView_TogglePlay(TrackViewContext* ctx, int mode);
void TrackView_PlayOrStop(TrackViewContext* ctx);
void TrackView_HostRecord(TrackViewContext* ctx, int arg);
int TrackView_IsPlaying(const TrackViewContext* ctx);
void TrackView_SetPlaying(TrackViewContext* ctx, int on);
void TrackView_SetLoop(TrackViewContext* ctx, int on);
