// The binding contexts of the key map: the fifteen built-in ones (the common
// keys, Global, the timeline, the track list and the tool windows) and those
// registered at run time, each with its live binding list.
#pragma once

#include <windows.h>

#include "ui/keymap/keybinding.h"

struct KeyContextDesc {
  tQZLIST** liveList;             // the variable holding the context's live list
  const wchar_t* section;         // section of the key map file; empty: never read or written
  const KeyBinding* defaults;     // factory bindings ended by key 0xFFFF, or null
  const KeyCommandDesc* commands; // command-name table, or null
};

enum : int {
  QZKEYCTX_COMMON = 0,
  QZKEYCTX_GLOBAL = 1,
  QZKEYCTX_TRACKVIEW = 2,
  QZKEYCTX_TRACKLIST = 3,
  QZKEYCTX_EXPLORER = 4,
  QZKEYCTX_TRIMMER = 5,
  QZKEYCTX_MIXER = 6,
  QZKEYCTX_EDITDETAILS = 7,
  QZKEYCTX_TRANSITIONS = 8,
  QZKEYCTX_FILTERS = 9,
  QZKEYCTX_GENERATORS = 10,
  QZKEYCTX_PLUGINMANAGER = 11,
  QZKEYCTX_SCOPES = 12,
  QZKEYCTX_TRACKMOTION = 13,
  QZKEYCTX_SCRIPTEDITOR = 14,
  QZKEYCTX_BUILTIN_COUNT = 15,
  QZKEYCTX_MAX = 20,
};

// The built-in descriptors in table order.
const KeyContextDesc* KeyMap_BuiltInContexts();
// The live list of a built-in context (null while the maps are not loaded).
tQZLIST* KeyMap_BuiltInList(int context);
// The lists the main menu's shortcut texts come from (common, timeline,
// global), in that order.
constexpr int kMainMenuKeyListCount = 3;
void KeyMap_MainMenuLists(const tQZLIST* (&lists)[kMainMenuKeyListCount]);

// The working table: built-in descriptors followed by the registered ones.
KeyContextDesc* KeyMap_WorkingContexts(int* count);
// Registered contexts (a copy of the descriptor is kept).
HRESULT KeyMap_RegisterContext(const KeyContextDesc& desc);
// 1 when no registered or built-in descriptor has this live list slot, else 0
// after removing it; E_UNEXPECTED when nothing was ever registered.
HRESULT KeyMap_UnregisterContext(const KeyContextDesc& desc);
int KeyMap_RegisteredContextCount();
