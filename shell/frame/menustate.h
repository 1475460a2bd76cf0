// The main menu's state: nothing is enabled, checked or labelled ahead of
// time. Each time a popup is about to open the frame recognises it by its
// first command id and sets its items from the program's present state; a
// command that is not built, or has nothing to act on, is always grayed.
#pragma once

#include <windows.h>

struct FrameContext;

// Popup classes by their first command item.
enum : int {
  MENUCLASS_NONE = -1,
  MENUCLASS_FILE = 0,
  MENUCLASS_EDIT = 2,
  MENUCLASS_VIEW = 3,
  MENUCLASS_INSERT = 4,
  MENUCLASS_TOOLS = 5,
  MENUCLASS_OPTIONS = 6,
  MENUCLASS_HELP = 7,
  MENUCLASS_GRID_SPACING = 12,
  MENUCLASS_EDITING_TOOL = 14,
  MENUCLASS_AUDIO_ENVELOPES = 15,
  MENUCLASS_TOOLS_VIDEO = 21,
  MENUCLASS_TIMECODE = 22,
  MENUCLASS_WINDOW_LAYOUTS = 33,
  MENUCLASS_MULTICAMERA = 34,
  MENUCLASS_SCRIPT_MENU_FIRST = 35,
  MENUCLASS_SCRIPT_OTHER = 39,
};

// The main menu's resource.
constexpr UINT kMainMenuResource = 276;

// The class of the popup from its first item that is neither a separator nor
// a submenu, or MENUCLASS_NONE.
int Menu_ClassifyPopup(HMENU popup);
// Sets the popup's items before it opens.
void Frame_OnInitMenuPopup(FrameContext* context, HMENU popup);
// View > Audio envelopes: one item per bus and per FX send of the project.
void Menu_UpdateAudioEnvelopeMenu(FrameContext* context, HMENU popup, const struct QZPROJECT* project);
