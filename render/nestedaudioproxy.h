// The audio proxy of a nested project: the project's master mix rendered
// through the audio engine's render callback into a Wave64 file in the
// nested stream's format, stamped with the project file's last-write time.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzwaveformat.h"

struct QZPROJECT;

// Renders the whole project into `path` (replaced) as integer PCM of the
// format's rate, channels and bits, then stamps it. E_NOTIMPL without an
// installed audio engine, E_INVALIDARG for an empty format,
// QZ_E_CANCELLED when NestedAudio_EndRenders stopped it; on any failure
// no file remains. Any thread; the project must not change meanwhile.
HRESULT NestedAudio_RenderProxy(QZPROJECT* project, const wchar_t* path, const _qzwaveformat& format,
                                const FILETIME& sourceTime);
// Stops the renders of the project that are under way and waits until they
// have left; called before the project is destroyed.
void NestedAudio_EndRenders(const QZPROJECT* project);
