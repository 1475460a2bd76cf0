// The audio proxy of a nested project: the project's master mix rendered
// through the audio engine's render callback into a Wave64 file in the
// nested stream's format, stamped with the project file's last-write time.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzwaveformat.h"

struct QZPROJECT;

// One render of a project's proxy, from its queuing to its end. The
// project's unload (NestedAudio_EndRenders) stops a render that has not
// started, so that it never touches the project, and waits for one that runs.
struct NestedAudioRender;
// E_POINTER, E_OUTOFMEMORY.
HRESULT NestedAudio_QueueRender(QZPROJECT* project, NestedAudioRender** render);
// Lets a render go once its job has ended (or was discarded); null does nothing.
void NestedAudio_FreeRender(NestedAudioRender* render);

// Renders the whole project into `path` (replaced) as integer PCM of the
// format's rate, channels and bits, then stamps it, reporting its progress
// to the running job. E_NOTIMPL without an installed audio engine,
// E_INVALIDARG for an empty format, QZ_E_CANCELLED when the project's unload
// stopped it or the user cancelled its job. On any failure no file remains,
// and every failure but the unload's stop sets the project's
// proxy-render-failed mark (a cancelled proxy is not rendered again until it
// is invalidated). Any thread; the project must not change meanwhile.
HRESULT NestedAudio_RenderProxy(NestedAudioRender* render, const wchar_t* path, const _qzwaveformat& format,
                                const FILETIME& sourceTime);
// Stops the renders of the project, queued or under way, and waits until
// those under way have left; called before the project is destroyed.
void NestedAudio_EndRenders(const QZPROJECT* project);
