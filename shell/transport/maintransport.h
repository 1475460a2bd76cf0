// The main timeline's transport: its strip's play, stop, play-from and
// record slots carried out by the transport client, and the Transport
// commands of the frame on the main timeline's strip.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;

// Installs the slots in the main timeline (null: takes them back).
void MainTransport_Install(BOOL on);

void MainTransport_Play(TrackViewContext* ctx, int mode);
int MainTransport_Stop(TrackViewContext* ctx, int placeAtPlayPosition);
void MainTransport_PlayFrom(TrackViewContext* ctx, int64_t time);
void MainTransport_Record(TrackViewContext* ctx, int fromStart);
// Pause: a playing strip stops where it plays, a still one plays from the cursor.
void MainTransport_Pause(TrackViewContext* ctx);
// Where playback ends: the time selection's end, else the project's range end.
int64_t MainTransport_PlayEnd(const TrackViewContext* ctx);
// The rate playback starts at: the track list's normal rate (1.0 while recording or without one).
double MainTransport_PlayRate(const TrackViewContext* ctx);
// The transport table's playback-changed slot: the rate controls, the time
// display, the preview's status and the strip's transport buttons.
void MainTransport_OnStateChanged(TrackViewContext* ctx, int started);
