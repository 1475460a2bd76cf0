// The host mixer's live graph: record monitoring, the graph's pause switch
// and the device streams, the transport's suspension nesting, taking the live
// graph down and bringing it up around project-wide changes, and the driver
// model chosen at start-up. All run on the GUI thread. Without a host mixer or
// kernel mixer engine each answers E_UNEXPECTED (queries: FALSE).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// Record monitoring: the kernel mixer's live input graph of the armed inputs.
BOOL HostMixer_IsMonitoringLive();
// S_OK at once while monitoring is live; otherwise the project becomes the
// one monitored and the mixer starts its input graph.
HRESULT HostMixer_StartMonitoring(QZPROJECT* project);
HRESULT HostMixer_StopMonitoring();
// The project the live input graph serves (null while none).
QZPROJECT* HostMixer_GetMonitoringProject();
// The monitored project may have changed (a track armed or disarmed, its
// input or input monitoring switched, a fader, pan, mute, solo or send
// moved, a bus, FX send or the master changed): the
// engine's monitoring compares it with what it plays and, when they differ,
// plays the project as it is now from its next block (the UI tick asks each
// time). S_OK when it changed, S_FALSE when nothing did or nothing is
// monitored, or the failure to make the new monitoring (the old goes on).
HRESULT HostMixer_RefreshMonitoring();

HRESULT HostMixer_PauseGraph();
HRESULT HostMixer_ResumeGraph();
HRESULT HostMixer_StartStreams();
// Stops the streams; the mixer window's meters take their last readings and
// fall to no signal (audio/mixerwindownotify.h).
HRESULT HostMixer_StopStreams();

// The transport's suspension nesting: the first level stops the streams and
// pauses the graph, removing the last resumes the graph and starts the
// streams. S_FALSE for a level that only counts; removing without one is 1.
HRESULT HostMixer_AddSuspendLevel();
HRESULT HostMixer_RemoveSuspendLevel();
int32_t HostMixer_GetSuspendLevel();

// Around project-wide changes (a panic): down stops monitoring, the streams
// and pauses the graph, and closes the kernel mixer when it is open for the
// host; up, inside an engine hold of its own, opens the mixer again when
// down closed it, resumes the graph, starts the streams and monitoring again
// of the project it served when it ran at the take-down.
HRESULT HostMixer_TakeLiveDown();
HRESULT HostMixer_BringLiveUp();

// The kernel mixer's reset of its live graph (a panic, a mixdown's start).
HRESULT HostMixer_ResetMixer();

// True while the kernel mixer renders what the live output plays to a file
// in real time (audio/hostmixerrealtime.h).
BOOL HostMixer_IsRealTimeRendering();

// The driver model the preferences name ("Mixer Driver Model", "Mixer Driver
// Model Name"): the first offered model of that id whose name equals the saved
// one (an empty saved name takes the first of the id). A saved model that is
// no longer offered, or model 13 (never chosen from the preferences), falls
// back to the default (0) and clears the saved model and "Default Master
// Port". Model 12 stays saved, but the mixer runs on the default in its
// place. S_OK; 1 when the engine offers no models.
constexpr int32_t kDriverModelDefault = 0;
constexpr int32_t kDriverModelSpecial = 13;
constexpr int32_t kDriverModelResetToDefault = 12;
HRESULT HostMixer_SelectDriverModel();
// A change of driver model: QZ_S_NOTRUN when the id is unchanged and either
// is the default or the name is unchanged; else the engine switches, the
// preferences keep the new model and the transport's output is opened again
// (Transport_ReopenOutput; its failure is the answer).
HRESULT HostMixer_SetDriverModel(int32_t model, const wchar_t* name);

// The program's initialisation is complete: the kernel mixer's graph runs
// and its streams start (the engine runs from then on).
HRESULT HostMixer_OnInitComplete();

// Forgets the nesting and monitoring state (the host mixer goes).
void HostMixerLive_Reset();
