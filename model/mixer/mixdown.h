// The project's buses as a multi-stream mixdown layout: which outputs of the
// master and the buses are rendered, in which order, on which channels.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

constexpr int32_t kMixdownMaxChannels = 32;

// One rendered output.
struct BusRenderEntry {
  int32_t busId;         // the bus's index (0 the master)
  int32_t busKind;       // 2 master, 3 bus
  int32_t reserved;      // -1
  int32_t firstChannel;  // 0-based within the rendered streams
  int32_t width;         // 1, 2 or 6 channels
  int32_t flags;         // 0
  void* surroundCallback;  // the surround master's downmix callback, else null
  QZPROJECT* callbackProject;
};

// Whether a bus renders its output of a width, and that output's sort value.
// The bus context decides; the default renders the 2-channel output of every
// bus and the 6-channel output of a surround master, in list order.
class IBusRenderOutputs {
 public:
  virtual BOOL Renders(const MixerChannel* bus, int32_t width, int32_t* order) = 0;

 protected:
  ~IBusRenderOutputs() = default;
};
void BusRenderLayout_InstallOutputs(IBusRenderOutputs* outputs);  // null: the default
// The audio engine's surround callback handed with a surround master's entries.
void BusRenderLayout_SetSurroundCallback(void* callback);

// Three-way comparison of two sort values.
int BusRenderLayout_Compare(int32_t a, int32_t b);
// Fills up to *count entries (in: capacity, at most 64; out: entries written).
// Entries never end beyond channel 32.
HRESULT Project_BuildBusRenderLayout(QZPROJECT* project, int32_t* count, BusRenderEntry* entries);

// Input channels of the mixer: its hardware input ports.
int32_t Mixer_CountInputChannels();
// The count cached in the project; recounted first when asked.
int32_t Project_GetInputChannelCount(QZPROJECT* project, BOOL recount);
// Asks the mixer to refresh its ports; E_NOINTERFACE without a mixer.
HRESULT Mixer_RefreshPorts();
