// The loop live playback goes round, as the engine last heard of it: from
// the playback graph's loop point at a start, a cue and a loop change
// (audiomixer.h), or, for a play through the transport's render hook (which
// sends no messages), from the transport at every block. The engine mixer of
// a played mix, its read-ahead and the metronome read it here; a render to a
// file has no loop.
#pragma once

#include "kernel/transport/qztransportclock.h"

// Copied in and out under a lock of its own; any thread.
void LiveLoop_Set(const QzTransportLoop& loop);
// True while the play loops (the record is on); *loop gets the record either way.
bool LiveLoop_Get(QzTransportLoop* loop);
// The transport's loop as it stands becomes the record (QZT_NO_LOOP without a transport).
void LiveLoop_TakeFromTransport();
