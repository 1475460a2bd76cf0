// The recorder: turns the armed input's blocks into record files on every
// armed audio track and, when the take ends, into events with takes.
//
// The transport's input hook copies each block into a preallocated buffer and
// queues it; the writer thread ("Audio5Record") keeps every device's stream
// gap-free (gaps become silence, overlaps are cut), feeds the take's peaks and
// appends the samples to each armed track's write buffer. A full half of the
// buffer is written and then the header is rewritten for the data so far and
// the file flushed, so a file left by a crash opens with everything up to the
// last flush. A failed write (a full disk) stops the recording; what was
// written is kept and the file finalised for it.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
class RecordPeak;

// Posted to the notification window for each new recorded media (lParam: a
// heap copy of the path the receiver frees with delete[]; freed here when the post fails).
constexpr UINT WM_RECORDER_NEW_MEDIA = 1866;

struct RecorderSettings {
  int64_t bufferTime;       // 100-ns units; sets the size of a write-buffer half (default 2 s)
  int32_t bufferCount;      // pool buffers per input (default 128)
  int64_t wavSizeLimit;     // data bytes above which a take becomes Wave64
  BOOL broadcastWave;       // write the "bext" chunk
  int32_t peaksWhileRecording;  // 0 never, 1 only with one recording track, 2 always
};
RecorderSettings RecorderSettings_Default();

// Writes to a record file; answers like WriteFile. Tests install a full disk
// in its place; with none installed the recorder calls WriteFile.
class IRecordFileWriter {
 public:
  virtual BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) = 0;

 protected:
  ~IRecordFileWriter() = default;
};

class CRecordInstance;

HRESULT Recorder_Create(const RecorderSettings& settings, CRecordInstance** recorder);
// Stops the writer and frees the recorder (its unfinished files are finalised).
HRESULT Recorder_Destroy(CRecordInstance* recorder);
// The program's recorder (null without one); every entry point below answers
// quietly without it.
void Recorder_SetCurrent(CRecordInstance* recorder);
CRecordInstance* Recorder_Current();

void Recorder_SetNotifyWindow(HWND window);
void Recorder_InstallWriter(IRecordFileWriter* writer);  // null: WriteFile

// Prepares an armed track: the record file "<track> - n.wav" in the project's
// recorded-files folder with an empty header, open for writing. E_UNEXPECTED
// without a recorder or for a track that cannot record.
HRESULT Recorder_PrepareTrack(QZPROJECT* project, QZTRACK* track);
// Prepares every armed audio track that has no open file.
HRESULT Recorder_PrepareArmedTracks(QZPROJECT* project);
// Closes a prepared track's file and deletes it when it holds no take.
HRESULT Recorder_ClosePendingFile(QZTRACK* track);
// The transport runs without writing (record monitoring or playback).
HRESULT Recorder_SetArmedStart(QZPROJECT* project, int64_t time);
// Starts a take from `start` (100-ns) to `end` (negative: open): record events
// are created on the armed tracks by Recorder_CreateRecordEvents. E_UNEXPECTED without a recorder;
// QZ_E_FILEMISSING when no armed track has an open file.
HRESULT Recorder_BeginRecording(QZPROJECT* project, int64_t start, int64_t end, BOOL loop);
// A take that starts where the input starts (a punch-in while playback runs):
// `startInput` switches the input on and answers the time of its first frame,
// which becomes the take's start (`start`, may be null). Results as above.
HRESULT Recorder_BeginRecordingAtInput(QZPROJECT* project, int64_t end, int64_t (*startInput)(void*), void* context,
                                       int64_t* start);
// GUI thread, once the start is reported: the events that receive the take.
void Recorder_CreateRecordEvents(QZPROJECT* project);
// The transport's input hook (context unused).
void Recorder_InputHook(void* context, int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                        int64_t position);
// Ends the take: drains the queue, finalises the files (Wave64 and ".w64"
// above the limit), gives the events their takes and writes the peak files.
// Answers the first write failure of the take (the recording was stopped by
// it), else the last file operation's result. S_FALSE when no take ran.
HRESULT Recorder_EndRecording(QZPROJECT* project, BOOL reprepare, BOOL statusFlag, int64_t position);
BOOL Recorder_IsRecording();
// The failure that stopped the take in hand, and the file it hit (S_OK when none).
HRESULT Recorder_GetWriteFailure(wchar_t* path, int capacity);
// Lengthens the events being recorded to the data received (GUI idle while recording).
void Recorder_UpdateGrowingEvents(QZPROJECT* project);

// Observations of a track's take in hand (tests and the status bar): bytes in
// the file after the header, and the path.
int64_t Recorder_GetBytesWritten(const QZTRACK* track);
HRESULT Recorder_GetFilePath(const QZTRACK* track, wchar_t* path, int capacity);
RecordPeak* Recorder_GetPeaks(const QZTRACK* track);
