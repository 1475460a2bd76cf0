// Audio proxies: plain PCM Wave64 copies of compressed audio streams, kept
// next to the media file ("<media path>.qzap<n>", n the audio stream's
// ordinal among the media's audio streams) or in the temporary-files folder,
// stamped with the source's last-write time and the audio format so that a
// stale or damaged proxy is never played.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"
#include "media/mediasettings.h"

#include "media/readers/audioproxystamp.h"


// The proxy's path at the first place (beside the media) or, with `second`,
// in the temporary-files folder (empty when that folder is not set).
HRESULT AudioProxy_Path(const wchar_t* mediaPath, int ordinal, bool second, wchar_t* path, int capacity);
// Creates the proxy empty at the first place, else the second: S_OK or the
// translated Win32 error (the path is then emptied).
HRESULT AudioProxy_CreateFile(wchar_t* path, int capacity, int ordinal, const wchar_t* mediaPath);
// Finds and checks the proxy of the stream: S_OK valid (path set), QZ_S_PROXYSTALE,
// QZ_E_NOTPROXY, or QZ_E_PROXYMISSING (path emptied).
HRESULT AudioProxy_Check(wchar_t* path, int capacity, int ordinal, const wchar_t* mediaPath, uint16_t channels,
                         uint32_t rate, uint16_t bits, const FILETIME& sourceWrite);
// Appends the stamp chunk to the proxy.
HRESULT AudioProxy_WriteStamp(const wchar_t* path, const AudioProxyStamp& stamp);
// Renders the audio stream into the proxy file as 16/24/32-bit PCM of the
// stream's rate and channels. The progress gets the percentage and answers
// QZ_E_CANCELLED to stop. On failure the half-written file is deleted.
typedef HRESULT (*AudioProxyProgress)(void* context, int percent);
HRESULT AudioProxy_Render(IQzReadAudioStream* audio, const wchar_t* path, uint16_t bits, AudioProxyProgress progress,
                          void* context);
// The stamp of the source file for the stream's format.
HRESULT AudioProxy_MakeStamp(const wchar_t* sourcePath, uint16_t channels, uint32_t rate, uint16_t bits,
                             AudioProxyStamp* stamp);

struct QZMEDIA;
struct MediaStream;

// Stream bits of the proxy's life (MediaStream::flags).
enum : uint32_t {
  AUDIOPROXY_F_NOTUSABLE = 0x1,
  AUDIOPROXY_F_FAILED = 0x2,
  AUDIOPROXY_F_ATTACHED = 0x4,   // reads from the proxy (the stream's side reader)
  AUDIOPROXY_F_BUSY = 0x8,       // a proxy job is queued or running
  AUDIOPROXY_F_CANCELLED = 0x10, // the user cancelled the proxy: not offered again
  AUDIOPROXY_F_NEEDED = 0x20,    // the reader's hints
  AUDIOPROXY_F_ADVISED = 0x40,
};

// The "Create Audio Proxy Files" preference: g_mediaSettings.createAudioProxies.

struct QZPROJECT;

// What a proxy swap touches beyond its media: the transport, held around
// every swap of a stream's reader, the project's modify lock around the
// stream bits, and the project's tracks that use the media. The project model
// installs it at start-up; without it the swap alone happens.
struct IAudioProxyProjectHost {
  // Suspends the transport when it is active: TRUE when it was suspended.
  virtual BOOL SuspendTransport() = 0;
  virtual void ResumeTransport() = 0;
  virtual void LockModify(QZPROJECT* project) = 0;
  virtual void UnlockModify(QZPROJECT* project) = 0;
  // The media's readers changed: its tracks are marked; with `attached` the
  // project's change word and length follow the new stream lengths.
  virtual void MediaReadersChanged(QZPROJECT* project, QZMEDIA* media, BOOL attached) = 0;
  // The audio engine drops every reader it holds of the stream, and waits
  // until none is in use, before the stream's reader is swapped.
  virtual void FlushStream(MediaStream* stream) = 0;

 protected:
  ~IAudioProxyProjectHost() = default;
};
void AudioProxy_SetProjectHost(IAudioProxyProjectHost* host);
IAudioProxyProjectHost* AudioProxy_GetProjectHost();

// Told on the GUI thread after each proxy job was queued, so that the frame
// can tell the user what is going on; the shell installs it.
class IAudioProxyNotice {
 public:
  virtual void ProxyQueued() = 0;

 protected:
  ~IAudioProxyNotice() = default;
};
// Installs the notice (null takes it back); without one proxies are built silently.
void AudioProxy_InstallNotice(IAudioProxyNotice* notice);

// Makes the stream read from the proxy: the proxy opens with the Wave reader
// and becomes the stream's side reader until the stream is closed.
HRESULT MediaStream_OpenFromSideFile(MediaStream* stream, const wchar_t* path);
// Attaches the proxy to the stream under the project's modify lock, the
// transport suspended around it unless the caller already holds it, and
// tells the project its media's readers changed.
HRESULT AudioProxy_Attach(QZPROJECT* project, MediaStream* stream, const wchar_t* path, BOOL transportHeld);
// Attaches valid proxies of the media's hinted audio streams and queues the
// jobs that build the missing or stale ones (a damaged or foreign file is
// overwritten). S_OK; 0 with the preference off or an offline media. The
// transport is suspended while streams change when it is active; the
// project (may be null) is the one whose tracks are marked.
HRESULT Media_BuildAudioProxies(QZMEDIA* media, QZPROJECT* project = nullptr);
