#include "persistence/undochannel.h"

#include <new>

#include "kernel/qzaudiofx.h"
#include "kernel/qzmixer.h"
#include "model/core/project.h"

namespace {

struct ChannelRecord {
  MixerChannel* channel;  // referenced
  int32_t part;
  QzMixerChannelParams params;
  IQzAudioFilter** filters;  // FX chain part: the chain's entries in order, referenced
  int32_t filterCount;
  ChannelRecord* next;
};

struct ChannelStep {
  int32_t stepNumber;  // the buffer's step count once the step was committed
  int32_t opCode;
  ChannelRecord* records;  // newest first
  ChannelStep* older;
};

void FreeRecords(ChannelRecord* record) {
  while (record) {
    ChannelRecord* next = record->next;
    for (int32_t i = 0; i < record->filterCount; ++i) record->filters[i]->Release();
    delete[] record->filters;
    record->channel->Release();
    delete record;
    record = next;
  }
}

// Snapshot of the FX chain entries; E_OUTOFMEMORY frees what it took.
HRESULT SnapshotChain(CQzAudioGraph* graph, ChannelRecord* record) {
  if (!graph) return S_OK;
  CQzAudioFilterEnum* walk = nullptr;
  HRESULT hr = graph->EnumFilters(&walk);
  if (FAILED(hr)) return hr;
  int32_t capacity = 8;
  auto* filters = new (std::nothrow) IQzAudioFilter*[capacity];
  int32_t count = 0;
  IQzAudioFilter* filter = nullptr;
  while (filters && walk->Next(1, &filter, nullptr) == S_OK) {
    if (count == capacity) {
      auto* grown = new (std::nothrow) IQzAudioFilter*[capacity * 2];
      if (!grown) {
        filter->Release();
        for (int32_t i = 0; i < count; ++i) filters[i]->Release();
        delete[] filters;
        filters = nullptr;
        break;
      }
      for (int32_t i = 0; i < count; ++i) grown[i] = filters[i];
      delete[] filters;
      filters = grown;
      capacity *= 2;
    }
    filters[count++] = filter;
  }
  walk->Release();
  if (!filters) return E_OUTOFMEMORY;
  record->filters = filters;
  record->filterCount = count;
  return S_OK;
}

// Puts the recorded chain entries back in their order.
void RestoreChain(const ChannelRecord* record) {
  auto* graph = static_cast<CQzAudioGraph*>(record->channel->GetFxChain());
  if (!graph) return;
  CQzAudioFilterEnum* walk = nullptr;
  if (SUCCEEDED(graph->EnumFilters(&walk))) {
    IQzAudioFilter* filter = nullptr;
    IQzAudioFilter* present[256];
    int32_t count = 0;
    while (count < 256 && walk->Next(1, &filter, nullptr) == S_OK) present[count++] = filter;
    walk->Release();
    for (int32_t i = 0; i < count; ++i) {
      graph->RemoveFilter(present[i]);
      present[i]->Release();
    }
  }
  for (int32_t i = 0; i < record->filterCount; ++i) graph->AddFilter(record->filters[i], -1);
  graph->Commit();
}

}  // namespace

struct UndoChannelSteps {
  ChannelRecord* open;  // records of the open step
  ChannelStep* newest;
  int32_t count;
  BOOL mergeBlocked;  // set by an undo until the next step commits
};

static UndoChannelSteps* Steps(UndoBuffer* buffer) {
  if (!buffer->channelSteps) buffer->channelSteps = new (std::nothrow) UndoChannelSteps{};
  return buffer->channelSteps;
}

HRESULT UndoStore_RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) {
  if (!project || !project->undoBuffer || !channel) return E_POINTER;
  if (Undo_ProgramState) return S_FALSE;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth <= 0) return E_UNEXPECTED;
  UndoChannelSteps* steps = Steps(buffer);
  if (!steps) return E_OUTOFMEMORY;
  for (ChannelRecord* r = steps->open; r; r = r->next)
    if (r->channel == channel && r->part == part) return S_OK;
  auto* record = new (std::nothrow) ChannelRecord{};
  if (!record) return E_OUTOFMEMORY;
  record->channel = channel;
  record->part = part;
  record->params = channel->GetParams();
  if (part == kUndoChannelFxChain) {
    HRESULT hr = SnapshotChain(static_cast<CQzAudioGraph*>(channel->GetFxChain()), record);
    if (FAILED(hr)) {
      delete record;
      return hr;
    }
  }
  channel->AddRef();
  record->next = steps->open;
  steps->open = record;
  ++buffer->recordCount;
  return S_OK;
}

void UndoChannel_OnStepClosed(UndoBuffer* buffer, BOOL committed) {
  UndoChannelSteps* steps = buffer ? buffer->channelSteps : nullptr;
  if (!steps) return;
  ChannelRecord* records = steps->open;
  steps->open = nullptr;
  if (!committed) {
    FreeRecords(records);
    return;
  }
  steps->mergeBlocked = FALSE;
  if (!records) return;
  auto* step = new (std::nothrow) ChannelStep{buffer->stepCount + 1, buffer->opCode, records, steps->newest};
  if (!step) {
    FreeRecords(records);
    return;
  }
  steps->newest = step;
  ++steps->count;
  // Keep at most the configured number of steps.
  const int32_t keep = g_undoSettings.maxSteps > 0 ? g_undoSettings.maxSteps : 1;
  if (steps->count > keep) {
    ChannelStep* s = steps->newest;
    for (int32_t i = 1; i < keep; ++i) s = s->older;
    ChannelStep* drop = s->older;
    s->older = nullptr;
    while (drop) {
      ChannelStep* older = drop->older;
      FreeRecords(drop->records);
      delete drop;
      --steps->count;
      drop = older;
    }
  }
}

BOOL UndoChannel_HasOpenRecords(const UndoBuffer* buffer) {
  return buffer && buffer->channelSteps && buffer->channelSteps->open;
}

void UndoChannel_FreeSteps(UndoBuffer* buffer) {
  UndoChannelSteps* steps = buffer ? buffer->channelSteps : nullptr;
  if (!steps) return;
  FreeRecords(steps->open);
  for (ChannelStep* s = steps->newest; s;) {
    ChannelStep* older = s->older;
    FreeRecords(s->records);
    delete s;
    s = older;
  }
  delete steps;
  buffer->channelSteps = nullptr;
}

HRESULT UndoStore_ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects, int32_t* count) {
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  if (!buffer || !objects || !count) return E_POINTER;
  UndoChannelSteps* steps = buffer->channelSteps;
  ChannelStep* newest = steps ? steps->newest : nullptr;
  if (!newest || steps->mergeBlocked || newest->stepNumber != buffer->stepCount || newest->opCode != opCode)
    return S_FALSE;
  int32_t n = 0;
  for (ChannelRecord* r = newest->records; r; r = r->next) ++n;
  auto* array = new (std::nothrow) UndoObjectEntry[n];
  if (!array) return E_OUTOFMEMORY;
  int32_t i = 0;
  for (ChannelRecord* r = newest->records; r; r = r->next)
    array[i++] = UndoObjectEntry{r->channel->GetIndex(), r->channel->GetKind(), 0};
  *objects = array;
  *count = n;
  return S_OK;
}

BOOL UndoStore_MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) {
  if (!objects) return FALSE;
  for (int32_t i = 0; i < count; ++i)
    if (objects[i].id == id && objects[i].owner == owner) {
      objects[i].found = 1;
      return TRUE;
    }
  return FALSE;
}

BOOL UndoStore_HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count) {
  if (!objects) return FALSE;
  for (int32_t i = 0; i < count; ++i)
    if (!objects[i].found) return TRUE;
  return FALSE;
}

void UndoStore_FreeObjects(UndoObjectEntry* objects) { delete[] objects; }

HRESULT UndoBuffer_UndoChannelStep(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return E_POINTER;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth > 0) return E_UNEXPECTED;
  UndoChannelSteps* steps = buffer->channelSteps;
  ChannelStep* newest = steps ? steps->newest : nullptr;
  if (!newest || newest->stepNumber != buffer->stepCount) return S_FALSE;
  for (ChannelRecord* r = newest->records; r; r = r->next) {
    if (r->part == kUndoChannelFxChain)
      RestoreChain(r);
    else
      r->channel->RestoreParams(r->params);
  }
  steps->newest = newest->older;
  --steps->count;
  FreeRecords(newest->records);
  delete newest;
  // The step's place in the undo file goes with it.
  if (buffer->store) UndoBuffer_DropTopStep(buffer->store);
  steps->mergeBlocked = TRUE;
  return S_OK;
}

int32_t UndoBuffer_CountChannelSteps(const UndoBuffer* buffer) {
  return buffer && buffer->channelSteps ? buffer->channelSteps->count : 0;
}
