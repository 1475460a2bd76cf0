// A VST 2 effect as the sound processor of one audio plug-in instance. The
// processor owns its effect: it loads the plug-in's module (a reference of
// its own), makes the effect through the entry point, opens it, gives it the
// blocks' rate and the most frames of a call, resumes it, and runs the
// blocks through processReplacing in place (the interleaved frames spread
// over the channels' scratch buffers and gathered back), handing the plug-in
// values (0 to 1) to setParameter whenever they change. Release suspends,
// closes and frees the module.
//
// Every call into the effect is guarded: a call that throws leaves the
// effect out for the rest of the instance's life (written to the plug-in log
// once). Buffers are made when the format is set, never per block.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzvstabi.h"

// The most frames handed to the effect in one call (longer blocks are cut).
constexpr uint32_t QZVST_MAX_BLOCK = 1024;
constexpr uint32_t QZVST_MOST_CHANNELS = 8;

// The host callback every effect is made with: it answers the interface
// version, the host's name "Tavro" (product and vendor), its version, the
// sample rate and block size, the time request through the installed time
// source (null without one, or when it fails); 0 to everything else.
intptr_t QzVst_HostCallback(QzVstEffect* effect, int32_t code, int32_t index, intptr_t value, void* ptr,
                            float option);
extern const char QZVST_HOST_NAME[];

// What answers the plug-ins' time request: fills `info` (the calling
// thread's record, holding that thread's previous answer) with the fields
// asked for, at the transport's place.
typedef HRESULT (*QzVstTimeSource)(void* context, int32_t requested, QzVstTimeInfo* info);
// Installs the source (null takes it away); the host's time answers go
// through it from then on. Install and remove it while no effect processes.
void QzVst_SetTimeSource(QzVstTimeSource source, void* context);

// A loaded effect: the module (referenced) and the effect it made (opened),
// or a failure (the module freed): E_NOINTERFACE for a module without an
// entry point, E_FAIL for an entry point that made no effect or one of
// another magic, E_UNEXPECTED when it threw or faulted (the log names the
// module and the fault).
struct QZVSTLOADED {
  HMODULE module;
  QzVstEffect* effect;
};
HRESULT QzVst_Load(const wchar_t* path, QZVSTLOADED* loaded);
// Closes the effect and frees the module (guarded).
void QzVst_Unload(QZVSTLOADED* loaded);

// The log line of a plug-in that threw (`fault.code` 0) or faulted `when`
// ("while it processed").
struct QZGUARDFAULT;
void QzVst_LogFault(const wchar_t* plugin, const wchar_t* when, const QZGUARDFAULT& fault);

// A processor over the effect of the module at `path`, named in the log by `name`.
HRESULT QzVst_CreateProcessor(const wchar_t* path, const wchar_t* name, CQzAudioProcessor** out);
