// The plug-in chooser: the plug-in explorer run as a modal dialog with a
// chain. The user picks plug-ins in the tree, puts them together in a strip,
// orders and removes them, loads FX packages into the chain or saves it as
// one, and closes with OK or Cancel. An audio chain goes back to its owner
// (the chain's graph) after every change, so the owner already holds it when
// the dialog ends and Cancel hands the starting chain back; a video chain is
// taken over by its opener after the dialog.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct PlugInExplorer;
class FxViewContext;
class CQzAudioGraph;
class CVideoEffectChain;

constexpr int kChooserNameChars = 260;

struct ChooserEntry {
  CLSID classId;
  wchar_t name[kChooserNameChars];
  wchar_t idString[kChooserNameChars];
  int32_t startIndex;  // the position the owner last saw, -1 for an entry added since
  uint32_t data1Size;  // the plug-in's saved state
  void* data1;
  uint32_t data2Size;
  void* data2;
};

struct ChooserChain {
  int32_t maximum;     // -1: no limit
  int32_t count;
  int32_t startCount;  // entries the owner knew after the last hand-over
  tQZLIST* entries;    // ChooserEntry*
  int64_t length;      // the owner's keyframe length (video), written at the end of chain streams
};

struct ChainDescEntry {
  CLSID classId;
  wchar_t name[kChooserNameChars];
  uint32_t data1Size;
  void* data1;
  uint32_t data2Size;
  void* data2;
};
struct ChainDesc {
  int32_t maximum;
  int32_t count;
  tQZLIST* entries;  // ChainDescEntry records
};

// The owner of an audio chain: its plug-ins as a description, and taking a
// description back (a negative answer refuses it and keeps the owner's chain).
class IChooserChainOwner {
 public:
  virtual HRESULT GetChain(ChainDesc** out) = 0;
  virtual HRESULT SetChain(const ChainDesc* desc) = 0;
  virtual int PlugInCount() = 0;
  // The chain's stored form for packages (referenced).
  virtual HRESULT GetPersist(IPersistStream** out) = 0;
  virtual CQzAudioGraph* Graph() = 0;
  virtual ~IChooserChainOwner() = default;
};
// The chain owner of an audio graph; `context` (may be null) commits a track's chain after each change.
IChooserChainOwner* ChooserOwner_ForGraph(CQzAudioGraph* graph, FxViewContext* context);
void ChooserOwner_Free(IChooserChainOwner* owner);

// Data blocks of entries: global memory owned by the entry.
void* ChooserData_Copy(const void* data, uint32_t size);
void ChooserData_Free(void* data);

ChooserChain* PlugInChooser_CreateChain(int32_t maximum);
void PlugInChooser_FreeChain(ChooserChain* chain, BOOL withData);
ChooserEntry* PlugInChooser_Entry(const ChooserChain* chain, int index);
// A new entry appended (or inserted at `at`, -1 the end); null without memory.
ChooserEntry* PlugInChooser_AddEntry(ChooserChain* chain, int at);
void PlugInChooser_DeleteEntry(ChooserChain* chain, int index);
void PlugInChooser_ClearEntries(ChooserChain* chain);
// A copy of the chain with its data (null without memory).
ChooserChain* PlugInChooser_CopyChain(const ChooserChain* chain);
HRESULT PlugInChooser_ChainFromDesc(ChainDesc* desc, ChooserChain** chain, BOOL takeOver);
HRESULT PlugInChooser_ChainToDesc(const ChooserChain* chain, ChainDesc* desc);
ChainDesc* ChainDesc_Create(int32_t maximum);
// Frees the description; with data its blocks too.
void ChainDesc_Free(ChainDesc* desc, BOOL withData);
BOOL PlugInChooser_ChainChanged(const ChooserChain* a, const ChooserChain* b);

// Opens the chooser: 0 OK, 1 cancelled, QZ_E_NOFRAME without a main frame.
// Asks before a plug-in that has automation envelopes leaves a chain (the
// chooser's strip, the chain window), under `caption` (null: the program's):
// TRUE goes ahead. Yes with "do not show this message again" ticked lasts
// for the run: later removals go ahead unasked until the program ends.
BOOL PlugInChooser_ConfirmEnvelopeLoss(HWND owner, const wchar_t* caption);
// Sets whether that question has been answered for the run (FALSE: ask again).
void PlugInChooser_SetEnvelopeLossAccepted(BOOL accepted);
HRESULT PlugInChooser_Open(HWND owner, const wchar_t* title, int view, ChooserChain* chain,
                           IChooserChainOwner* chainOwner, int kindOffset, int32_t* result,
                           FxViewContext* ownerInterface, BOOL flag);

// The chain commands of the window (the strip, its buttons, drops).
void PlugInChooser_AddSelected(PlugInExplorer* window);
void PlugInChooser_RemoveEntry(PlugInExplorer* window, BOOL ask);
void PlugInChooser_MoveLeft(PlugInExplorer* window);
void PlugInChooser_MoveRight(PlugInExplorer* window);
void PlugInChooser_MoveEntry(PlugInExplorer* window, int from, int to);
HRESULT PlugInChooser_Revert(PlugInExplorer* window);
void PlugInChooser_ShowChain(PlugInExplorer* window);
void PlugInChooser_RefreshNames(PlugInExplorer* window);
void PlugInChooser_UpdateButtons(PlugInExplorer* window);
void PlugInChooser_Select(PlugInExplorer* window, int index);
// Hands an audio chain to its owner (reading it back when refused).
HRESULT PlugInChooser_HandOver(PlugInExplorer* window);
HRESULT PlugInChooser_ReadBack(PlugInExplorer* window);
// A dropped plug-in: the video descriptor's id string and name, or the audio class.
struct ChooserDrop {
  BOOL video;
  CLSID classId;
  wchar_t idString[kChooserNameChars];
  wchar_t name[kChooserNameChars];
};
// Inserts dropped plug-ins at the position (all of them fit: the drop position made sure).
void PlugInChooser_InsertDropped(PlugInExplorer* window, int position, const ChooserDrop* drops, int count);
// Where a drop of `plugIns` plug-ins (or, with `package`, a package) lands on
// the strip: a tab index, -2 the strip box (packages), -1 nowhere.
int PlugInChooser_DropPosition(PlugInExplorer* window, POINT screen, int plugIns, BOOL package);

// Openers for the video windows: the chain of a video effect chain (its
// entries carry the instances' states), and, after OK, the chain rebuilt
// from the chooser's entries. `maximum` is the owner's limit.
ChooserChain* PlugInChooser_ChainFromVideo(const CVideoEffectChain* chain, int32_t maximum, int64_t length);
