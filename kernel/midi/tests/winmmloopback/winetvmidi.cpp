// Test support only, never shipped: a multimedia-system MIDI driver with one
// output device and one input device, both "Tavro Loopback 1", for a machine
// without MIDI hardware. Every message a program sends to the output is
// appended to the capture file named by TAVRO_MIDI_CAPTURE (one line per
// message: microseconds on the performance counter since the device was
// opened, then the bytes in hex), so that a test outside the program reads
// what the device received. While a program listens to the input (started),
// a feed file that appears under the name TAVRO_MIDI_FEED is read, deleted
// and played: each line (microseconds from the feed's start, then bytes in
// hex) arrives at its time, a line starting with 0xF0 through the program's
// buffers (cut across them when it does not fit one), any other as one
// packed short message of its bytes (at most three). With TAVRO_MIDI_PLAYED
// set, each feed once played is followed by the file it names (it appears
// whole): a line a feed line, its microseconds in the feed and those from the
// feed's start at which it really arrived (later on a busy machine). The
// audio endpoints the system asks a driver for are passed on to the stock
// ALSA driver, so that audio keeps working with this driver chosen; without
// it there are simply no audio endpoints. A program started with
// PULSE_SERVER set gets the stock PulseAudio driver's endpoints instead (the
// sound server that variable names). A program started with
// TAVRO_MIDI_NO_DEVICES set sees no MIDI device at all, as on a machine
// without this driver. Real MIDI hardware replaces it.
#include <windows.h>
// clang-format off
#include <mmsystem.h>
#include <mmddk.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kDeviceName[] = L"Tavro Loopback 1";

// What the system hands the driver when a program opens the device.
struct OpenDescription {
  HANDLE handle;
  DWORD_PTR callback;
  DWORD_PTR instance;
};

// The system's callback of its drivers to the program.
using DriverCallbackProc = BOOL(WINAPI*)(DWORD_PTR, DWORD, HDRVR, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR);

CRITICAL_SECTION g_lock;
bool g_open = false;
FILE* g_capture = nullptr;
LARGE_INTEGER g_openedAt = {}, g_frequency = {};
OpenDescription g_client = {};
DWORD g_flags = 0;

void NotifyClient(const OpenDescription& client, DWORD flags, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  static const auto callback = reinterpret_cast<DriverCallbackProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"winmm.dll"), "DriverCallback")));
  if (callback)
    callback(client.callback, HIWORD(flags), reinterpret_cast<HDRVR>(client.handle), message, client.instance, param1,
             param2);
}

void Notify(UINT message, DWORD_PTR param1) { NotifyClient(g_client, g_flags, message, param1, 0); }

void Capture(const BYTE* bytes, DWORD size) {
  if (!g_capture) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const long long micros = (now.QuadPart - g_openedAt.QuadPart) * 1000000 / g_frequency.QuadPart;
  fprintf(g_capture, "%lld", micros);
  for (DWORD i = 0; i < size; ++i) fprintf(g_capture, " %02X", bytes[i]);
  fputc('\n', g_capture);
  fflush(g_capture);
}

// The bytes of a packed short message (1 to 3 by its status).
DWORD ShortLength(BYTE status) {
  if (status >= 0xF8 || status == 0xF6 || status == 0xF7) return 1;
  if (status == 0xF1 || status == 0xF3 || (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) return 2;
  if (status == 0xF2 || status < 0xF0) return 3;
  return 1;
}

DWORD Open(OpenDescription* desc, DWORD flags) {
  if (!desc) return MMSYSERR_INVALPARAM;
  EnterCriticalSection(&g_lock);
  if (g_open) {
    LeaveCriticalSection(&g_lock);
    return MMSYSERR_ALLOCATED;
  }
  g_open = true;
  g_client = *desc;
  g_flags = flags;
  QueryPerformanceFrequency(&g_frequency);
  QueryPerformanceCounter(&g_openedAt);
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", path, MAX_PATH);
  if (length && length < MAX_PATH) g_capture = _wfopen(path, L"ab");
  LeaveCriticalSection(&g_lock);
  Notify(MOM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

DWORD Close() {
  EnterCriticalSection(&g_lock);
  if (!g_open) {
    LeaveCriticalSection(&g_lock);
    return MMSYSERR_INVALHANDLE;
  }
  if (g_capture) fclose(g_capture);
  g_capture = nullptr;
  g_open = false;
  LeaveCriticalSection(&g_lock);
  Notify(MOM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

DWORD Data(DWORD message) {
  const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
  EnterCriticalSection(&g_lock);
  const bool open = g_open;
  if (open) Capture(bytes, ShortLength(bytes[0]));
  LeaveCriticalSection(&g_lock);
  return open ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

DWORD LongData(MIDIHDR* header, DWORD size) {
  if (!header || size < offsetof(MIDIHDR, dwOffset) || !header->lpData) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  EnterCriticalSection(&g_lock);
  const bool open = g_open;
  if (open) Capture(reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength);
  LeaveCriticalSection(&g_lock);
  if (!open) return MMSYSERR_INVALHANDLE;
  header->dwFlags &= ~MHDR_INQUEUE;
  header->dwFlags |= MHDR_DONE;
  Notify(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
  return MMSYSERR_NOERROR;
}

// The input device: its client, the buffers the client gave it (in order),
// and the thread that plays feed files while the client listens.
struct Input {
  CRITICAL_SECTION lock;
  bool open = false;
  OpenDescription client = {};
  DWORD flags = 0;
  MIDIHDR* queue[64] = {};
  int queued = 0;
  HANDLE thread = nullptr, stop = nullptr;
  LARGE_INTEGER startedAt = {};
};
Input g_in;

constexpr DWORD kFeedPollMs = 5;

void NotifyInput(UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  NotifyClient(g_in.client, g_in.flags, message, param1, param2);
}

DWORD MillisSinceStart() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return DWORD((now.QuadPart - g_in.startedAt.QuadPart) * 1000 / frequency.QuadPart);
}

// Hands a system-exclusive line to the client's buffers, as many as it takes.
void ArriveLong(const BYTE* bytes, DWORD size) {
  DWORD done = 0;
  while (done < size) {
    EnterCriticalSection(&g_in.lock);
    MIDIHDR* header = g_in.queued ? g_in.queue[0] : nullptr;
    if (header) {
      memmove(g_in.queue, g_in.queue + 1, sizeof(MIDIHDR*) * size_t(--g_in.queued));
      const DWORD n = size - done < header->dwBufferLength ? size - done : header->dwBufferLength;
      memcpy(header->lpData, bytes + done, n);
      header->dwBytesRecorded = n;
      header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
      done += n;
    }
    LeaveCriticalSection(&g_in.lock);
    if (!header) return;  // no buffer to take the rest: it is lost, as on a cable
    NotifyInput(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), MillisSinceStart());
  }
}

void Arrive(const BYTE* bytes, DWORD size) {
  if (!size) return;
  if (bytes[0] == 0xF0) return ArriveLong(bytes, size);
  DWORD packed = 0;
  for (DWORD i = 0; i < size && i < 3; ++i) packed |= DWORD(bytes[i]) << (8 * i);
  NotifyInput(MIM_DATA, packed, MillisSinceStart());
}

// Writes what a feed played to the file TAVRO_MIDI_PLAYED names, if any.
void WritePlayed(const std::string& played) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"TAVRO_MIDI_PLAYED", path, MAX_PATH);
  if (!length || length >= MAX_PATH - 8) return;
  std::wstring draft = std::wstring(path) + L".part";
  FILE* file = _wfopen(draft.c_str(), L"wb");
  if (!file) return;
  fwrite(played.data(), 1, played.size(), file);
  fclose(file);
  MoveFileExW(draft.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

// Plays a feed's lines at their times; false when asked to stop.
bool PlayFeed(const std::string& text) {
  std::string played;
  LARGE_INTEGER began, now, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&began);
  const char* at = text.c_str();
  while (*at) {
    char* next = nullptr;
    const long long micros = strtoll(at, &next, 10);
    if (next == at) break;
    at = next;
    std::vector<BYTE> bytes;
    while (*at == ' ') {
      const unsigned long value = strtoul(at, &next, 16);
      if (next == at) break;
      bytes.push_back(BYTE(value));
      at = next;
    }
    while (*at && *at != '\n') ++at;
    if (*at) ++at;
    for (;;) {
      QueryPerformanceCounter(&now);
      const long long elapsed = (now.QuadPart - began.QuadPart) * 1000000 / frequency.QuadPart;
      if (elapsed >= micros) break;
      if (WaitForSingleObject(g_in.stop, DWORD((micros - elapsed) / 1000)) == WAIT_OBJECT_0) return false;
    }
    QueryPerformanceCounter(&now);
    Arrive(bytes.data(), DWORD(bytes.size()));
    char line[64];
    snprintf(line, sizeof line, "%lld %lld\n", micros, (now.QuadPart - began.QuadPart) * 1000000 / frequency.QuadPart);
    played += line;
  }
  WritePlayed(played);
  return true;
}

// Waits for feed files while the client listens; each is read whole and
// deleted before it plays, so that a test may write the next one at once.
DWORD WINAPI FeedThread(void*) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"TAVRO_MIDI_FEED", path, MAX_PATH);
  if (!length || length >= MAX_PATH) return 0;
  while (WaitForSingleObject(g_in.stop, kFeedPollMs) == WAIT_TIMEOUT) {
    FILE* feed = _wfopen(path, L"rb");
    if (!feed) continue;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, feed)) > 0;) text.append(chunk, n);
    fclose(feed);
    DeleteFileW(path);
    if (!PlayFeed(text)) break;
  }
  return 0;
}

DWORD InOpen(OpenDescription* desc, DWORD flags) {
  if (!desc) return MMSYSERR_INVALPARAM;
  EnterCriticalSection(&g_in.lock);
  if (g_in.open) {
    LeaveCriticalSection(&g_in.lock);
    return MMSYSERR_ALLOCATED;
  }
  g_in.open = true;
  g_in.client = *desc;
  g_in.flags = flags;
  g_in.queued = 0;
  LeaveCriticalSection(&g_in.lock);
  NotifyInput(MIM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

void InStop() {
  if (!g_in.thread) return;
  SetEvent(g_in.stop);
  WaitForSingleObject(g_in.thread, INFINITE);
  CloseHandle(g_in.thread);
  CloseHandle(g_in.stop);
  g_in.thread = g_in.stop = nullptr;
}

DWORD InStart() {
  if (g_in.thread) return MMSYSERR_NOERROR;
  QueryPerformanceCounter(&g_in.startedAt);
  g_in.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_in.thread = g_in.stop ? CreateThread(nullptr, 0, &FeedThread, nullptr, 0, nullptr) : nullptr;
  return g_in.thread ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

// Stops and hands every buffer back, empty.
void InReset() {
  InStop();
  for (;;) {
    EnterCriticalSection(&g_in.lock);
    MIDIHDR* header = g_in.queued ? g_in.queue[--g_in.queued] : nullptr;
    if (header) {
      header->dwBytesRecorded = 0;
      header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    }
    LeaveCriticalSection(&g_in.lock);
    if (!header) return;
    NotifyInput(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), 0);
  }
}

DWORD InClose() {
  EnterCriticalSection(&g_in.lock);
  const bool open = g_in.open, busy = g_in.queued > 0;
  LeaveCriticalSection(&g_in.lock);
  if (!open) return MMSYSERR_INVALHANDLE;
  if (busy) return MIDIERR_STILLPLAYING;
  InStop();
  EnterCriticalSection(&g_in.lock);
  g_in.open = false;
  LeaveCriticalSection(&g_in.lock);
  NotifyInput(MIM_CLOSE, 0, 0);
  return MMSYSERR_NOERROR;
}

DWORD InAddBuffer(MIDIHDR* header, DWORD size) {
  if (!header || size < offsetof(MIDIHDR, dwOffset) || !header->lpData) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  EnterCriticalSection(&g_in.lock);
  const int capacity = int(sizeof g_in.queue / sizeof g_in.queue[0]);
  const bool room = g_in.queued < capacity;
  if (room) {
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    g_in.queue[g_in.queued++] = header;
  }
  LeaveCriticalSection(&g_in.lock);
  return room ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

// Prepares or unprepares a header of either device.
DWORD Prepare(MIDIHDR* header, DWORD_PTR size, bool prepare) {
  if (!header || size < offsetof(MIDIHDR, dwOffset) || !header->lpData) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  if (prepare) {
    header->dwFlags |= MHDR_PREPARED;
    header->dwFlags &= ~MHDR_DONE;
  } else {
    header->dwFlags &= ~MHDR_PREPARED;
  }
  return MMSYSERR_NOERROR;
}

// The notices every driver entry takes: nothing to do for them.
bool IsDriverNotice(UINT message) {
  return message == DRVM_INIT || message == DRVM_EXIT || message == DRVM_ENABLE || message == DRVM_DISABLE;
}

constexpr WORD kOutputProduct = 1, kInputProduct = 2;

// A device's capabilities, named, into the caller's record of `size` bytes.
template <typename Caps>
DWORD CopyCaps(Caps caps, WORD product, DWORD_PTR to, DWORD_PTR size) {
  if (!to) return MMSYSERR_INVALPARAM;
  caps.wMid = 0xFF;
  caps.wPid = product;
  caps.vDriverVersion = 0x0100;
  lstrcpynW(caps.szPname, kDeviceName, MAXPNAMELEN);
  memcpy(reinterpret_cast<void*>(to), &caps, size < sizeof caps ? size : sizeof caps);
  return MMSYSERR_NOERROR;
}

// The stock audio driver whose endpoints this one passes on.
HMODULE AudioDriver() {
  static HMODULE module =
      LoadLibraryW(GetEnvironmentVariableW(L"PULSE_SERVER", nullptr, 0) ? L"winepulse.drv" : L"winealsa.drv");
  return module;
}

template <typename F>
F AudioEntry(const char* name) {
  HMODULE module = AudioDriver();
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The devices of each kind the driver offers the program: none when it was
// started with TAVRO_MIDI_NO_DEVICES set.
DWORD DeviceCount() { return GetEnvironmentVariableW(L"TAVRO_MIDI_NO_DEVICES", nullptr, 0) ? 0 : 1; }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&g_lock);
    InitializeCriticalSection(&g_in.lock);
  }
  return TRUE;
}

LRESULT CALLBACK DriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM, LPARAM) {
  switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_QUERYCONFIGURE:
    case DRV_INSTALL:
    case DRV_REMOVE:
      return 1;
    case DRV_CONFIGURE:
      return 1;
    default:
      return 0;
  }
}

DWORD WINAPI modMessage(UINT device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR param2) {
  if (IsDriverNotice(message)) return MMSYSERR_NOERROR;
  if (message == MODM_GETNUMDEVS) return DeviceCount();
  if (device != 0) return MMSYSERR_BADDEVICEID;
  switch (message) {
    case MODM_GETDEVCAPS: {
      MIDIOUTCAPSW caps = {};
      caps.wTechnology = MOD_MIDIPORT;
      caps.wChannelMask = 0xFFFF;
      return CopyCaps(caps, kOutputProduct, param1, param2);
    }
    case MODM_OPEN:
      return Open(reinterpret_cast<OpenDescription*>(param1), static_cast<DWORD>(param2));
    case MODM_CLOSE:
      return Close();
    case MODM_DATA:
      return Data(static_cast<DWORD>(param1));
    case MODM_LONGDATA:
      return LongData(reinterpret_cast<MIDIHDR*>(param1), static_cast<DWORD>(param2));
    case MODM_RESET:
      return MMSYSERR_NOERROR;
    case MODM_PREPARE:
    case MODM_UNPREPARE:
      return Prepare(reinterpret_cast<MIDIHDR*>(param1), param2, message == MODM_PREPARE);
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

DWORD WINAPI midMessage(UINT device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR param2) {
  if (IsDriverNotice(message)) return MMSYSERR_NOERROR;
  if (message == MIDM_GETNUMDEVS) return DeviceCount();
  if (device != 0) return MMSYSERR_BADDEVICEID;
  switch (message) {
    case MIDM_GETDEVCAPS:
      return CopyCaps(MIDIINCAPSW{}, kInputProduct, param1, param2);
    case MIDM_OPEN:
      return InOpen(reinterpret_cast<OpenDescription*>(param1), static_cast<DWORD>(param2));
    case MIDM_CLOSE:
      return InClose();
    case MIDM_ADDBUFFER:
      return InAddBuffer(reinterpret_cast<MIDIHDR*>(param1), static_cast<DWORD>(param2));
    case MIDM_PREPARE:
    case MIDM_UNPREPARE:
      return Prepare(reinterpret_cast<MIDIHDR*>(param1), param2, message == MIDM_PREPARE);
    case MIDM_START:
      return InStart();
    case MIDM_STOP:
      InStop();
      return MMSYSERR_NOERROR;
    case MIDM_RESET:
      InReset();
      return MMSYSERR_NOERROR;
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

// The audio endpoint entries, passed on with their arguments as they came.
using Entry0 = int(WINAPI*)();
using Entry5 = HRESULT(WINAPI*)(void*, void*, void*, void*, void*);

int WINAPI GetPriority() {
  // Low at least: chosen alone, this driver must load for its MIDI device.
  auto entry = AudioEntry<Entry0>("GetPriority");
  const int priority = entry ? entry() : 0;
  return priority > 1 ? priority : 1;
}

HRESULT WINAPI GetEndpointIDs(void* flow, void* ids, void* guids, void* count, void* defaultIndex) {
  auto entry = AudioEntry<Entry5>("GetEndpointIDs");
  auto real = AudioEntry<Entry0>("GetPriority");
  if (entry && real && real() > 0) return entry(flow, ids, guids, count, defaultIndex);
  *static_cast<void**>(ids) = nullptr;
  *static_cast<void**>(guids) = nullptr;
  *static_cast<UINT*>(count) = 0;
  *static_cast<UINT*>(defaultIndex) = 0;
  return S_OK;
}

HRESULT WINAPI GetAudioEndpoint(void* a, void* b, void* c, void* d, void* e) {
  auto entry = AudioEntry<Entry5>("GetAudioEndpoint");
  return entry ? entry(a, b, c, d, e) : E_NOTIMPL;
}

HRESULT WINAPI GetAudioSessionManager(void* a, void* b, void* c, void* d, void* e) {
  auto entry = AudioEntry<Entry5>("GetAudioSessionManager");
  return entry ? entry(a, b, c, d, e) : E_NOTIMPL;
}

HRESULT WINAPI GetPropValue(void* a, void* b, void* c, void* d, void* e) {
  auto entry = AudioEntry<Entry5>("GetPropValue");
  return entry ? entry(a, b, c, d, e) : E_NOTIMPL;
}

}  // extern "C"
