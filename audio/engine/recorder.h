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
#include <string>
#include <vector>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;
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
  BOOL preRecord;           // keep input while only armed (default on)
  int32_t preRecordMs;      // how much of it: the pre-record window (default 0: none)
  BOOL optionalKindRecording;  // accept input of kRecordInputKindOptional (default off)
};
RecorderSettings RecorderSettings_Default();
// The settings the preference block names (record buffering, the recorder's
// own rows, "Record files as broadcast wave").
struct AppPrefs;
RecorderSettings RecorderSettings_FromPrefs(const AppPrefs& prefs);
// Hands the program's recorder new settings between takes: S_FALSE without a
// recorder or while a take records or ends (it keeps its own until the next
// start).
HRESULT Recorder_ApplySettings(const RecorderSettings& settings);

// Writes to a record file; answers like WriteFile. Tests install a full disk
// in its place; with none installed the recorder calls WriteFile.
class IRecordFileWriter {
 public:
  virtual BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) = 0;

 protected:
  ~IRecordFileWriter() = default;
};

// A file a recording session made and kept: its media record in the
// project's media list and its path (".w64" when it grew past the WAV limit).
struct RecordedSessionFile {
  QZMEDIA* media;
  std::wstring path;
  QZTRACK* track;  // that recorded it
};

// What the program offers once a recording session ended (the recorded files
// dialog): called on the GUI thread after the takes were made, with no lock
// held, unless the stop asked for no offer. Without one installed nothing is offered.
class IRecordedFilesOffer {
 public:
  virtual void Offer(QZPROJECT* project, const std::vector<RecordedSessionFile>& files) = 0;

 protected:
  ~IRecordedFilesOffer() = default;
};
void Recorder_InstallRecordedFilesOffer(IRecordedFilesOffer* offer);  // null: none

// Told on the GUI thread once a recording session's takes are in (after the
// offer, whose renames keep each file in its folder), once for each folder
// that holds a file the session kept: the Explorer reads it again when it
// shows it. Without one installed nothing is told.
class IRecordedFolderNotice {
 public:
  virtual void FolderWritten(const wchar_t* folder) = 0;

 protected:
  ~IRecordedFolderNotice() = default;
};
void Recorder_InstallRecordedFolderNotice(IRecordedFolderNotice* notice);  // null: none

class CRecordInstance;

// The kinds of source input arrives from; each has its own queue. Device
// input (what the transport reads) is kRecordInputKindDevice. Input of
// kRecordInputKindDrained is taken and dropped, never written.
constexpr int32_t kRecordInputKindDevice = 8;
constexpr int32_t kRecordInputKindDrained = 3;
constexpr int32_t kRecordInputKindSecondary = 11;
constexpr int32_t kRecordInputKindOptional = 5;  // only with RecorderSettings::optionalKindRecording

// Input notification codes of Recorder_InputCallback and Recorder_SourceCallback.
constexpr uint32_t kRecordNotifyInputClosed = 0x36;
constexpr uint32_t kRecordNotifyInputStopped = 0x37;
constexpr uint32_t kRecordNotifyInputFormat = 0x38;
constexpr uint32_t kRecordNotifyIgnoredA = 0x3A;
constexpr uint32_t kRecordNotifyIgnoredB = 0x3B;
constexpr uint32_t kRecordNotifyInputData = 0x43;
// Monitoring of an input by the mixer: it starts (the packet's format and
// block frames), stops, and brings its blocks for the record monitor.
constexpr uint32_t kRecordNotifyMonitorStart = 0x40;
constexpr uint32_t kRecordNotifyMonitorStop = 0x41;
constexpr uint32_t kRecordNotifyMonitorData = 0x42;

// One input notification: a block of input of one device and kind.
struct RecordInputPacket {
  uint32_t size;         // sizeof(RecordInputPacket)
  uintptr_t sender[3];   // the source; sender[2] must be non-zero for a format announcement
  int32_t device;        // negative: ignored
  int32_t kind;          // kRecordInputKind*
  WAVEFORMATEX format;
  int64_t position;      // first frame, on the timeline's sample clock
  uint32_t frames;
  const void* data;
  uint32_t blockFrames;  // frames per input block (format announcements)
};

// A source's block handed to Recorder_SourceCallback. `fill` completes the
// packet's device part (sender, device, kind) and answers the block's
// position in 100-ns units.
struct RecordSourceRecord {
  uint32_t code;
  QZPROJECT* project;
  const WAVEFORMATEX* format;
  const void* data;
  uint32_t frames;
  uint32_t blockFrames;
  void* source;
  void (*fill)(void* source, RecordInputPacket* packet, int64_t* time);
};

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
// The transport runs without writing (record monitoring or playback): from
// now on the recorder keeps the last pre-record window of input, so a take
// begun later from a start inside the window holds the input from its start.
HRESULT Recorder_SetArmedStart(QZPROJECT* project, int64_t time);
// A notification of the mixer's inputs (the project may be null): answers 1
// for input not taken, else 0 or the flush's result.
HRESULT Recorder_InputCallback(const RecordInputPacket* packet, uint32_t code, QZPROJECT* project);
// Builds a packet from a source's block (its position converted to samples,
// rounded half up) and dispatches it as Recorder_InputCallback does. 0 without a recorder.
HRESULT Recorder_SourceCallback(const RecordSourceRecord* record);
// Punch-out while the transport may run on: the takes end at `position`
// (100-ns) as Recorder_EndRecording ends them, without a peak file. 0 without a recorder.
HRESULT Recorder_StopRecordingAt(QZPROJECT* project, BOOL flag, int64_t position);
// Starts a take from `start` (100-ns) to `end` (negative: open): record events
// are created on the armed tracks by Recorder_CreateRecordEvents. With `loop`
// and the transport's loop on (and the start not past the loop end) the take
// records over the loop: the event covers the loop (or with a start inside
// it, the start to the loop end, a punch) and gets one take per pass. E_UNEXPECTED without a recorder;
// QZ_E_FILEMISSING when no armed track has an open file.
HRESULT Recorder_BeginRecording(QZPROJECT* project, int64_t start, int64_t end, BOOL loop);
// A take that starts where the input starts (a punch-in while playback runs):
// `startInput` switches the input on and answers the time of its first frame,
// which becomes the take's start (`start`, may be null). Results as above.
HRESULT Recorder_BeginRecordingAtInput(QZPROJECT* project, int64_t end, int64_t (*startInput)(void*), void* context,
                                       int64_t* start);
// GUI thread, once the start is reported: the events that receive the take.
void Recorder_CreateRecordEvents(QZPROJECT* project);
// The track's record monitor while a take records on it: on, the track's
// input feeds its record monitor (the track render plays it through the
// track); off, it stops. Nothing for a track without a file in hand.
void Recorder_SetTrackMonitor(QZTRACK* track, BOOL on);
// The transport's input hook (context unused).
void Recorder_InputHook(void* context, int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                        int64_t position);
// Ends the take: drains the queue, finalises the files (Wave64 and ".w64"
// above the limit), gives the events their takes and writes the peak files,
// then offers the session's files (IRecordedFilesOffer) unless `statusFlag`
// asks for no offer. Answers the first write failure of the take (the
// recording was stopped by it), else the last file operation's result.
// S_FALSE when no take ran.
HRESULT Recorder_EndRecording(QZPROJECT* project, BOOL reprepare, BOOL statusFlag, int64_t position);
// The files the last session that ended kept, in track order (a punch-out's
// too), as the session left them: the offer may since have renamed or
// discarded them and let their records go.
std::vector<RecordedSessionFile> Recorder_GetLastSessionFiles();
BOOL Recorder_IsRecording();
// The failure that stopped the take in hand, and the file it hit (S_OK when none).
HRESULT Recorder_GetWriteFailure(wchar_t* path, int capacity);
// Lengthens the events being recorded to the data received (GUI idle while
// recording); TRUE when a take whose waveform is drawn received input since
// the last call (the events are to be painted again).
BOOL Recorder_UpdateGrowingEvents(QZPROJECT* project);

// Observations of a track's take in hand (tests and the status bar): bytes in
// the file after the header, and the path.
int64_t Recorder_GetBytesWritten(const QZTRACK* track);
HRESULT Recorder_GetFilePath(const QZTRACK* track, wchar_t* path, int capacity);
RecordPeak* Recorder_GetPeaks(const QZTRACK* track);
