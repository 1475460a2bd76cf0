/*
 * Describes the panner's key context to the key map and turns a key-down into one of the panner's
 * actions. The default keys and the command names refer to the same action numbers, and the
 * context ties both tables to the pointer that holds the live bindings. Translation reads that
 * pointer on each call, so it follows a change of bindings.
 */
#include "audio/mixer/pannerkeys.h"

#include "ui/keymap/keytranslate.h"

namespace {

tQZLIST* g_pannerKeys = nullptr;

constexpr uint16_t Action(PannerKeyAction action) { return static_cast<uint16_t>(action); }

// Ends with the kKeyTableEnd row, so new defaults go above it.
const KeyBinding kPannerDefaults[] = {
    {VK_PRIOR, 0, FHK_DEFAULT, Action(kPannerKeyPreviousTarget)},
    {VK_NEXT, 0, FHK_DEFAULT, Action(kPannerKeyNextTarget)},
    {'C', 0, FHK_DEFAULT, Action(kPannerKeyCentre)},
    {'S', 0, FHK_DEFAULT, Action(kPannerKeySmoothness)},
    {VK_F6, 0, FHK_DEFAULT, Action(kPannerKeyLeave)},
    {'T', 0, FHK_DEFAULT, Action(kPannerKeyNextPanType)},
    {'M', 0, FHK_DEFAULT, Action(kPannerKeyNextMoveMode)},
    {'L', 0, FHK_DEFAULT, Action(kPannerKeyLfeOnly)},
    {VK_OEM_COMMA, 0, FHK_DEFAULT, Action(kPannerKeyPreviousPoint)},
    {VK_OEM_PERIOD, 0, FHK_DEFAULT, Action(kPannerKeyNextPoint)},
    {kKeyTableEnd, 0, 0, 0},
};

// The null name ends the table.
const KeyCommandDesc kPannerCommands[] = {
    {L"PreviousTarget", Action(kPannerKeyPreviousTarget), 0, 0, 0},
    {L"NextTarget", Action(kPannerKeyNextTarget), 0, 0, 0},
    {L"CenterLevel", Action(kPannerKeyCentre), 0, 0, 0},
    {L"Smoothness", Action(kPannerKeySmoothness), 0, 0, 0},
    {L"Leave", Action(kPannerKeyLeave), 0, 0, 0},
    {L"NextPanType", Action(kPannerKeyNextPanType), 0, 0, 0},
    {L"NextMoveMode", Action(kPannerKeyNextMoveMode), 0, 0, 0},
    {L"LfeOnly", Action(kPannerKeyLfeOnly), 0, 0, 0},
    {L"PreviousPanPoint", Action(kPannerKeyPreviousPoint), 0, 0, 0},
    {L"NextPanPoint", Action(kPannerKeyNextPoint), 0, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const KeyContextDesc kPannerContext{&g_pannerKeys, L"SurroundPanner", kPannerDefaults, kPannerCommands};

}  // namespace

const KeyContextDesc* PannerKeys_Context() { return &kPannerContext; }

const tQZLIST* PannerKeys_List() { return g_pannerKeys; }

int PannerKeys_Translate(UINT key, LPARAM keyData, HWND window) {
  const tQZLIST* bindings = g_pannerKeys;
  if (!bindings) return kPannerKeyNone;
  // Picks up a chord begun by an earlier key, so this key can complete it.
  DWORD prefix = KeyMap_GetPendingChord();
  UINT command = 0;
  KeyMap_TranslateKey(bindings, key, keyData, &prefix, &command, nullptr, nullptr, nullptr, nullptr);
  // Has to come before the command is looked at: a key that begins a chord has no action yet, and
  // the context is remembered for the second key.
  if (prefix) {
    KeyMap_SetActiveContext(prefix, bindings, window, nullptr);
    return kPannerKeyNone;
  }
  // An unbound key comes back as itself.
  if (command == key || command < kPannerKeyPreviousTarget || command > kPannerKeyLast) return kPannerKeyNone;
  return static_cast<int>(command);
}
