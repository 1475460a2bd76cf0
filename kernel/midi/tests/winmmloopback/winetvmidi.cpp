// Test support only, never shipped: a multimedia-system MIDI driver with one
// output device, "Tavro Loopback 1", for a machine without MIDI hardware.
// Every message a program sends to it is appended to the capture file named
// by TAVRO_MIDI_CAPTURE (one line per message: microseconds on the
// performance counter since the device was opened, then the bytes in hex),
// so that a test outside the program reads what the device received. The
// audio endpoints the system asks a driver for are passed on to the stock
// ALSA driver, so that audio keeps working with this driver chosen; without
// it there are simply no audio endpoints. Real MIDI hardware replaces it.
#include <windows.h>
// clang-format off
#include <mmsystem.h>
#include <mmddk.h>
// clang-format on

#include <cstdio>
#include <cstring>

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

void Notify(UINT message, DWORD_PTR param1) {
  static const auto callback = reinterpret_cast<DriverCallbackProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"winmm.dll"), "DriverCallback")));
  if (callback)
    callback(g_client.callback, HIWORD(g_flags), reinterpret_cast<HDRVR>(g_client.handle), message, g_client.instance,
             param1, 0);
}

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

// The stock audio driver whose endpoints this one passes on.
HMODULE AudioDriver() {
  static HMODULE module = LoadLibraryW(L"winealsa.drv");
  return module;
}

template <typename F>
F AudioEntry(const char* name) {
  HMODULE module = AudioDriver();
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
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
  switch (message) {
    case DRVM_INIT:
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE:
      return MMSYSERR_NOERROR;
    case MODM_GETNUMDEVS:
      return 1;
  }
  if (device != 0) return MMSYSERR_BADDEVICEID;
  switch (message) {
    case MODM_GETDEVCAPS: {
      if (!param1) return MMSYSERR_INVALPARAM;
      MIDIOUTCAPSW caps = {};
      caps.wMid = 0xFF;
      caps.wPid = 1;
      caps.vDriverVersion = 0x0100;
      lstrcpynW(caps.szPname, kDeviceName, MAXPNAMELEN);
      caps.wTechnology = MOD_MIDIPORT;
      caps.wChannelMask = 0xFFFF;
      memcpy(reinterpret_cast<void*>(param1), &caps, param2 < sizeof caps ? param2 : sizeof caps);
      return MMSYSERR_NOERROR;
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
    case MODM_UNPREPARE: {
      auto* header = reinterpret_cast<MIDIHDR*>(param1);
      if (!header || param2 < offsetof(MIDIHDR, dwOffset) || !header->lpData) return MMSYSERR_INVALPARAM;
      if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
      if (message == MODM_PREPARE) {
        header->dwFlags |= MHDR_PREPARED;
        header->dwFlags &= ~MHDR_DONE;
      } else {
        header->dwFlags &= ~MHDR_PREPARED;
      }
      return MMSYSERR_NOERROR;
    }
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

DWORD WINAPI midMessage(UINT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  switch (message) {
    case DRVM_INIT:
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE:
      return MMSYSERR_NOERROR;
    case MIDM_GETNUMDEVS:
      return 0;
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
