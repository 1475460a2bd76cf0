// The program's own skin elements, registered after the built-in skin (ids
// 1000 to 1250) from id 1251 in the order of const tables: the fills the
// program's windows paint their backgrounds with, the pictures they show,
// the texts they write, and the image sets and animations that can stand in
// for a picture.
// Built in, each fill is the colour the window painted before it drew through
// the engine (the toolkit look's colour, or the skin's system colour element),
// each picture is empty and each text is drawn by the window's own code
// until a skin sets it (the window draws its own), so a run without a
// skin looks the same; a skin's Fill entry of a fill's name (a colour, a
// gradient, a pattern, a theme part, a picture's nine-grid, an ellipse, with
// borders and insets), Image entry of a picture's name or Text entry of a
// text's name replaces it in that window.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzWSkynManager;
class IQzWSkynManagerAdd;

enum : int32_t {
  WSKYN_PROGRAM_FIRST_ID = 1251,
  WSKYN_ID_TRACKLIST_BACKGROUND = 1251,     // "Tavro.TrackList.Background.Fill": below the last track's header
  WSKYN_ID_TRACKHEADER_BODY = 1252,         // "Tavro.TrackHeader.Body.Fill": a track header not selected
  WSKYN_ID_BUSHEADER_BODY = 1253,           // "Tavro.BusHeader.Body.Fill": a bus row's header not selected
  WSKYN_ID_MIXERSTRIP_BACKGROUND = 1254,    // "Tavro.MixerStrip.Background.Fill": a mixer strip under its controls
  WSKYN_ID_PREVIEW_BACKGROUND = 1255,       // "Tavro.Preview.Background.Fill": the Video Preview around its picture
  WSKYN_ID_TOOLWINDOW_HEADER = 1256,        // "Tavro.ToolWindow.Header.Fill": a tool window's title row
  WSKYN_ID_TOOLWINDOW_BACKGROUND = 1257,    // "Tavro.ToolWindow.Background.Fill": a tool window around its content
  WSKYN_ID_TRACKHEADER_SELECTED_BODY = 1258,  // "Tavro.TrackHeader.Body.Selected.Fill": a selected track's header
  WSKYN_ID_BUSHEADER_SELECTED_BODY = 1259,    // "Tavro.BusHeader.Body.Selected.Fill": a selected bus row's header
  WSKYN_ID_TRACKLIST_STRIP = 1260,          // "Tavro.TrackList.Strip.Fill": the strips above and below the headers
  WSKYN_ID_STATUSBAR_BACKGROUND = 1261,     // "Tavro.StatusBar.Background.Fill": the frame's status bar
  WSKYN_ID_DOCKTABS_BACKGROUND = 1262,      // "Tavro.DockTabs.Background.Fill": a docking column's tab strip
  WSKYN_ID_DOCKTABS_TAB = 1263,             // "Tavro.DockTabs.Tab.Fill": a tab of a window not in front
  WSKYN_ID_DOCKTABS_ACTIVE_TAB = 1264,      // "Tavro.DockTabs.Tab.Active.Fill": the tab of the window in front
  WSKYN_ID_DOCKTABS_FLASHING_TAB = 1265,    // "Tavro.DockTabs.Tab.Flash.Fill": a tab lit up to draw the eye
  WSKYN_PROGRAM_LAST_FILL_ID = 1265,
  WSKYN_ID_TRACKVIEW_LOGO = 1266,           // "Tavro.TrackView.Logo.Image": the empty timeline's picture
  WSKYN_PROGRAM_LAST_IMAGE_ID = 1266,
  WSKYN_ID_STATUSBAR_TEXT = 1267,           // "Tavro.StatusBar.Text": the status bar's message
  WSKYN_ID_TOOLWINDOW_TITLE_TEXT = 1268,    // "Tavro.ToolWindow.Title.Text": a docked tool window's title
  WSKYN_ID_DOCKTABS_TAB_TEXT = 1269,        // "Tavro.DockTabs.Tab.Text": a docking column tab's title
  WSKYN_PROGRAM_LAST_TEXT_ID = 1269,
  WSKYN_ID_TRACKVIEW_LOGO_IMAGESET = 1270,  // "Tavro.TrackView.Logo.ImageSet": its first item, the empty timeline's picture
  WSKYN_PROGRAM_LAST_IMAGESET_ID = 1270,
  WSKYN_ID_TRACKVIEW_LOGO_ANIMATION = 1271, // "Tavro.TrackView.Logo.Animation": its frame of the moment, the same place
  WSKYN_PROGRAM_LAST_ID = 1271,
};

// Registers the program's elements through add, made for manager; the ids
// must be the next free ones (the built-in skin registered before).
HRESULT WSkyn_AddProgramElements(CQzWSkynManager* manager, IQzWSkynManagerAdd* add);
// The name of a program element id; null for another id.
const wchar_t* WSkyn_ProgramElementName(int32_t id);

// Paints the program fill id into rect through the application's manager (the
// one the toolkit's look reads). False, painting nothing, when no manager has
// started or the id is not a fill there: the window then paints as it would
// without the engine. A skin's fill that does not cover the whole rectangle
// is painted over the built-in one.
bool WSkyn_PaintProgramFill(HWND window, HDC dc, int32_t id, const RECT& rect);
// Paints the program picture id placed in rect by the WSKYN_PLACE_* flags
// (skins/placement.h); false, painting nothing, when no manager has started
// or the element has no picture (the built-in one): the window draws its own.
// Draws the text in rect with the DrawText flags through the program text
// element id, its extent in *extent when asked; false, drawing nothing, when
// no manager has started, the id is not a text or no skin has set it: the
// window writes the text as it did.
bool WSkyn_DrawProgramText(HDC dc, int32_t id, const wchar_t* text, const RECT& rect, UINT drawTextFlags,
                           SIZE* extent = nullptr);
// For the empty timeline's picture, when no skin gives the picture, a
// skin's animation of the logo shows its frame of the moment, else a skin's
// image set of the logo its first item, each placed as the picture.
bool WSkyn_PaintProgramImage(HDC dc, int32_t id, const RECT& rect, DWORD placeFlags);
