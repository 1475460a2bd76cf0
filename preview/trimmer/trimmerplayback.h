// Trimmer playback: the strip's transport table over the transport client's
// media preview (audio through the audio engine, video on preview output 1,
// which follows the preview's position), showing the frame at the trimmer
// cursor while nothing plays, and the transport commands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct TrimmerPane;

const TrackViewTransport* TrimmerPlayback_TransportTable();

void TrimmerPlayback_Play(TrimmerPane* pane, bool fromStart);
HRESULT TrimmerPlayback_PlayRange(TrimmerPane* pane, int64_t start, int64_t end, int64_t loopStart,
                                  int64_t loopLength, bool loop, double rate);
// Plays the media from the cursor at `rate` (negative: backwards towards its
// start), or gives the playing preview the new rate.
HRESULT TrimmerPlayback_PlayAtRate(TrimmerPane* pane, double rate);
// The rate of the trimmer's playing preview; 0 while it does not play.
double TrimmerPlayback_Rate(TrimmerPane* pane);
// Stops a preview of the trimmer; true when the strip was playing.
bool TrimmerPlayback_Stop(TrimmerPane* pane, bool keepPosition = false);
// The media preview's position while the strip plays, else 0.
int64_t TrimmerPlayback_Position(TrimmerPane* pane);
// Pushes the trimmer's video onto the preview window and shows the frame at the cursor.
void TrimmerPlayback_ShowCursorFrame(TrimmerPane* pane);
// When nothing plays, takes the trimmer's source off the preview window.
void TrimmerPlayback_PopSource(TrimmerPane* pane);
// Transport command ids (play, stop, pause, to start/end, loop); true when taken.
bool TrimmerPlayback_OnCommand(TrimmerPane* pane, UINT id);
// The engine ended the preview (or another started): the strip stops following.
void TrimmerPlayback_OnStopped(TrimmerPane* pane);
