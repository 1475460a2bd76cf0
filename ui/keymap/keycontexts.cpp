/*
 * Holds the table of binding contexts and the variables with the built-in contexts' live lists.
 * Descriptors point at those variables rather than at the lists, so a list can be swapped without
 * touching the table. Built-in entries fill the front of one working table and registered ones
 * follow without gaps; the other functions read or edit that table.
 */
#include "ui/keymap/keycontexts.h"

#include <vector>

#include "ui/keymap/keycommandtables.h"
#include "ui/keymap/keydefaults.h"

namespace {

// Null until a list is stored through a descriptor's liveList.
tQZLIST* g_lists[QZKEYCTX_BUILTIN_COUNT] = {};

// The row order must match the QZKEYCTX_ values, which index both this table and g_lists.
const KeyContextDesc kBuiltIn[QZKEYCTX_BUILTIN_COUNT] = {
    {&g_lists[0], L"", g_CommonDefaults, g_MainCommands},
    {&g_lists[1], L"Global", g_GlobalDefaults, g_MainCommands},
    {&g_lists[2], L"TrackView", g_TrackViewDefaults, g_TimelineCommands},
    {&g_lists[3], L"TrackList", g_TrackListDefaults, g_TimelineCommands},
    {&g_lists[4], L"Explorer", nullptr, g_MainCommands},
    {&g_lists[5], L"Trimmer", g_TrimmerDefaults, g_TrimmerCommands},
    {&g_lists[6], L"Mixer", g_MixerDefaults, g_MixerCommands},
    {&g_lists[7], L"EditDetails", g_EditDetailsDefaults, g_EditDetailsCommands},
    {&g_lists[8], L"Transitions", nullptr, g_MainCommands},
    {&g_lists[9], L"Filters", nullptr, g_MainCommands},
    {&g_lists[10], L"Generators", nullptr, g_MainCommands},
    {&g_lists[11], L"PlugInManager", nullptr, g_MainCommands},
    {&g_lists[12], L"Scopes", nullptr, g_MainCommands},
    {&g_lists[13], L"TrackMotion", g_TrackMotionDefaults, g_TrackMotionCommands},
    {&g_lists[14], L"ScriptEditor", g_ScriptEditorDefaults, g_ScriptEditorCommands},
};

// A changeable copy of the built-in rows with room for five more: 15 of the 20 places are taken at
// the start.
struct Working {
  KeyContextDesc table[QZKEYCTX_MAX];
  int registered = 0;
  // Stays true after the last context is removed; it separates E_UNEXPECTED from S_FALSE in
  // KeyMap_UnregisterContext.
  bool everRegistered = false;
  Working() {
    for (int i = 0; i < QZKEYCTX_BUILTIN_COUNT; ++i) table[i] = kBuiltIn[i];
  }
};

Working& Contexts() {
  static Working working;
  return working;
}

}  // namespace

const KeyContextDesc* KeyMap_BuiltInContexts() { return kBuiltIn; }

tQZLIST* KeyMap_BuiltInList(int context) {
  return context >= 0 && context < QZKEYCTX_BUILTIN_COUNT ? g_lists[context] : nullptr;
}

void KeyMap_MainMenuLists(const tQZLIST* (&lists)[kMainMenuKeyListCount]) {
  lists[0] = KeyMap_BuiltInList(QZKEYCTX_COMMON);
  lists[1] = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW);
  lists[2] = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
}

KeyContextDesc* KeyMap_WorkingContexts(int* count) {
  Working& w = Contexts();
  if (count) *count = QZKEYCTX_BUILTIN_COUNT + w.registered;
  return w.table;
}

HRESULT KeyMap_RegisterContext(const KeyContextDesc& desc) {
  Working& w = Contexts();
  if (!desc.liveList) return E_INVALIDARG;
  if (QZKEYCTX_BUILTIN_COUNT + w.registered >= QZKEYCTX_MAX) return E_OUTOFMEMORY;
  // Only the pointers are copied, so the section name, the tables and the list variable must
  // outlive the registration.
  w.table[QZKEYCTX_BUILTIN_COUNT + w.registered++] = desc;
  w.everRegistered = true;
  return S_OK;
}

// Matches by the liveList address alone; the other fields of desc are ignored. The search starts
// behind the built-in rows, so one of those gives S_FALSE and stays.
HRESULT KeyMap_UnregisterContext(const KeyContextDesc& desc) {
  Working& w = Contexts();
  if (!w.everRegistered) return E_UNEXPECTED;
  const int count = QZKEYCTX_BUILTIN_COUNT + w.registered;
  for (int i = QZKEYCTX_BUILTIN_COUNT; i < count; ++i) {
    if (w.table[i].liveList != desc.liveList) continue;
    // Closes the gap in order: with contexts at 15, 16 and 17, removing 15 moves 16 to 15 and 17
    // to 16.
    for (int j = i; j + 1 < count; ++j) w.table[j] = w.table[j + 1];
    --w.registered;
    return S_OK;
  }
  return S_FALSE;
}

int KeyMap_RegisteredContextCount() { return Contexts().registered; }
