// The media record of a file while it is being recorded: online, marked
// busy (no reader is opened on the growing file, nothing reopens it), with
// one audio stream of the file's format whose peaks are the recorder's own
// peak object. The timeline draws a take of it as the take grows; once the
// take ends its takes go and the file is opened as any other media.
#pragma once

#include <windows.h>
#include <mmreg.h>

struct IQzAudioPeak;
struct QZMEDIA;

// A bare record for the path (not listed anywhere); its stream holds a
// reference on `peak`. Null when memory runs out or an argument is missing.
QZMEDIA* Media_CreateBeingRecorded(const wchar_t* path, const WAVEFORMATEX* format, IQzAudioPeak* peak);
// True for a busy record: a file whose take still runs.
bool Media_IsBeingRecorded(const QZMEDIA* media);
