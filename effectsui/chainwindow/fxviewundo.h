// The chain window's undo protocol as other code sees it: anything about to
// change a chain the window shows commits the window's pending snapshot first
// and takes a new one afterwards. A snapshot is the stored state of the
// current plug-in; committing it compares that state with the plug-in's state
// now and, when the bytes differ, records one undo step for the change.
#pragma once

#include <windows.h>

#include <string>

#include "effectsui/chainwindow/fxviewtext.h"

class FxViewContext;
class CQzAudioGraph;

// Commits the open window's pending snapshot; nothing without a window.
void FxView_CommitChainUndo();
// Takes a new snapshot at the window's current plug-in; nothing without a window.
void FxView_SnapshotChainForUndo();
// Tells the open window's context that undo or redo changed its chain.
void FxView_NoteChainChanged();

// One pending snapshot.
struct FxChainSnapshot {
  bool pending = false;
  int index = -1;
  std::string bytes;
};
// Stores the state of the graph's plug-in at the index.
HRESULT FxChainSnapshot_Take(FxChainSnapshot* snapshot, CQzAudioGraph* graph, int index);
// S_OK with one undo step when the plug-in changed since the snapshot,
// S_FALSE when nothing changed or nothing was pending. The snapshot is no
// longer pending afterwards. The step is named for the kind of change.
HRESULT FxChainSnapshot_Commit(FxChainSnapshot* snapshot, FxViewContext* context, CQzAudioGraph* graph,
                               FxStepKind kind = kFxStepChange);
