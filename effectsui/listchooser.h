// The list chooser: a small resizable modal dialog listing items a callback
// supplies and giving back the user's selection (one item or several), and
// the commands that insert and remove assignable FX sends.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/base/qzwindowwatcher.h"

struct QZMEDIA;

// Request flags.
enum : uint32_t {
  kListChooserSingle = 0x1,
  kListChooserNoButtons = 0x4,
  kListChooserAcceptOnChange = 0x8,
  kListChooserAcceptOnDoubleClick = 0x10,
  kListChooserPlayButtons = 0x20,
};
// Callback operations.
enum : int {
  kListChooserText = 0,   // write item `index`'s text (1,000 characters); 1: the item has no data
  kListChooserCount = 1,  // the number of items
  kListChooserHelp = 2,   // F1: the buffer is a copy of the HELPINFO (size its bytes); a callback
                          // that names a topic there (iContextType HELPINFO_WINDOW, dwContextId)
                          // and answers 1 has it shown by the owner's help
  kListChooserData = 3,   // the item's data word
};
// Control ids; the toolbar's buttons are the transport's play and stop.
enum : int {
  kListChooserIdLabel = 1438,
  kListChooserIdList = 1224,
  kListChooserIdToolbar = 200,
  kListChooserIdPlay = CMD_TRANSPORT_PLAY,
  kListChooserIdStop = CMD_TRANSPORT_STOP,
};
// With kListChooserPlayButtons an item's data word points to one of these,
// which the play button previews (null: the item has nothing to play).
struct ListChooserMediaItem {
  QZMEDIA* media;
  int32_t streamKind;   // 2 audio, 3 video
  int32_t streamIndex;  // among the media's streams of that kind
};
constexpr int kListChooserTextChars = 1000;
constexpr int kListChooserMaxSelection = 1000;

typedef LRESULT (*ListChooserCallback)(LPARAM user, int operation, int index, wchar_t* text, int size);

struct ListChooserRequest {
  LPARAM user;
  uint32_t flags;
  const wchar_t* title;
  const wchar_t* label;
  ListChooserCallback callback;
  tQZLIST* selection;  // int32_t indexes: read for the first selection, rewritten with the result
  HWND owner;
  RECT anchor;
};

// TRUE when the dialog ended with OK. A chooser already running is cancelled
// and this one answers FALSE. A preview the play button started stops when
// the dialog closes.
BOOL ListChooser_Run(ListChooserRequest* request);

// The remove-assignable-FX command: lists the project's FX sends with their
// plug-ins and removes the chosen ones (highest index first). The chooser's
// result; FALSE without a dialog when the project has no FX sends.
BOOL FxView_RemoveAssignableFxDialog(HWND owner);
// ":  " and the names of FX send n's plug-ins separated by ", ", never past the buffer.
void FxSend_DescribePlugIns(int32_t send, wchar_t* buffer, int size);
// The insert-assignable-FX command: the plug-in chooser on a new FX send's
// chain; a send is added only when the chain holds plug-ins, the mixer is
// shown (`showMixer`, the frame's: it opens the mixer window when it is not
// open) and, when it could be, the plug-in chain window opens on the send at
// the plug-in chosen last. S_FALSE when nothing was added.
typedef HRESULT (*FxShowMixerFn)();
HRESULT FxView_InsertAssignableFx(FxShowMixerFn showMixer);

// Hears when a list chooser is up (tests drive it from here); null takes the
// watcher back; returns the one it replaces.
IQzWindowWatcher<HWND>* ListChooser_InstallWatcher(IQzWindowWatcher<HWND>* watcher);
