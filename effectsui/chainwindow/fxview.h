// The plug-in chain window: one audio effect chain (of a track, a bus or an
// audio event) shown as a strip of its plug-ins, with the buttons that add
// and remove plug-ins. There is at most one; opening it on another chain
// retargets it. Every edit is one undo step named after the plug-in.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/chainwindow/fxviewundo.h"

class FxViewContext;
class CQzAudioGraph;
struct QZTRACK;
struct QZEVENT;
class MixerChannel;

// Target kinds.
enum : int32_t {
  kFxTargetNone = 1,
  kFxTargetTrack = 2,
  kFxTargetEvent = 3,
  kFxTargetFxSend = 4,
  kFxTargetBus = 5,
};

// Control ids of the window.
enum : int {
  kFxIdPageHost = 200,
  kFxIdStrip = 205,
  kFxIdChooser = 403,  // add plug-ins
  kFxIdRemove = 412,   // remove the selected plug-in
};

// Commands of an entry's menu.
enum : UINT {
  kCmdFxBypass = 32496,
  kCmdFxMoveLeft = 32497,
  kCmdFxMoveRight = 32498,
  kCmdFxRemove = 32499,
  kCmdFxSelectFirst = 43300,  // + plug-in index
};

// The plug-in chooser: the window hands it the chain, the user picks the
// plug-in classes to add, and the window inserts them at the end of the
// chain in one undo step. S_OK accepted (count classes in `classes`),
// S_FALSE cancelled. The plug-in tree's chooser installs itself; without one
// the window adds nothing and its add button says so in the error box.
struct IFxPlugInChooser {
  virtual HRESULT Choose(HWND owner, const wchar_t* title, CQzAudioGraph* graph, CLSID* classes, int capacity,
                         int* count) = 0;

 protected:
  ~IFxPlugInChooser() = default;
};
IFxPlugInChooser* FxView_InstallChooser(IFxPlugInChooser* chooser);

// The menu an entry's right-click shows: tracked at the screen point, the
// command chosen or 0. Replaceable (tests pick an item); null restores the
// system's popup menu.
typedef UINT (*FxViewMenuTracker)(HMENU menu, HWND owner, POINT screen);
FxViewMenuTracker FxView_SetMenuTracker(FxViewMenuTracker tracker);

struct FxViewOpenFlags {
  int32_t forceChooser;
  int32_t activate;
  int32_t ignoreShift;
  int32_t initialIndex;  // -1: the index remembered for the kind of chain
};
// Opens (or retargets) the window on the context's chain; the context's
// reference is taken over. S_FALSE when the chain stayed empty after the chooser.
HRESULT FxView_Open(FxViewContext* context, const FxViewOpenFlags& flags);
// The window, or null.
HWND FxView_Window();
// Destroys the window.
void FxView_Close();

// What the window shows (tests, the refresh side).
struct FxViewState {
  int32_t kind;
  int32_t current;        // selected plug-in, -1 none
  int32_t entries;        // strip entries
  FxViewContext* context; // not referenced
  HWND strip;
  HWND client;
};
BOOL FxView_GetState(FxViewState* state);
// The per-kind remembered index; writing returns the previous one.
int32_t FxView_RememberedIndex(int32_t kind);
int32_t FxView_RememberIndex(int32_t kind, int32_t index);

// Inserts plug-ins of the classes at the strip position (-1 the end), as a
// drop from the plug-in explorer does: one undo step; a class that does not
// fit in the chain or cannot be made is reported in the error box.
HRESULT FxView_DropPlugIns(const CLSID* classes, int count, int position);
