// Undo records of mixer channels: the prior state of one channel part, or the
// project's mixer part as a whole.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// The record observer's `what` for mixer records (see persistence/undobuffer.h).
constexpr int kUndoRecordMixerBus = 5;

// What a mixer-bus record names: the channel kind and index.
struct UndoMixerBusKey {
  int32_t channelKind;
  int32_t channelIndex;
};

// Records the channel part (record kind) of the channel into the open step;
// 1 while undo is disabled, E_UNEXPECTED without an open step.
HRESULT UndoStore_RecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind);
// Records a part of the project (kind 25: the mixer part) into the open step.
HRESULT UndoStore_RecordProjectPart(QZPROJECT* project, int kind, BOOL force);
