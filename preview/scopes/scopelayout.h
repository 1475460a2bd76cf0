// Scope panels: the layout table, initialisation with the mode menus, laying
// out a panel's header, drop-down box and graph frame, placing the four panels
// in the scope area, selecting a mode and painting the header.
#pragma once

#include <windows.h>

#include <cstdint>

#include "preview/scopes/scopepanel.h"

// Placement codes: vertical part (bits 0-2) and horizontal part (bits 3-5).
constexpr int32_t kPlaceUpper = 1, kPlaceFullHeight = 2, kPlaceLower = 4;
constexpr int32_t kPlaceLeft = 8, kPlaceFullWidth = 16, kPlaceRight = 32;
constexpr int32_t kPortraitSwaps = 192;

struct ScopeLayoutRow {
  int32_t nameId;
  const wchar_t* name;
  int32_t codes[kScopeKinds];  // vectorscope, waveform, histogram, parade; 0 hidden
  int32_t portrait;
};
constexpr int32_t kScopeLayoutCount = 8;
extern const ScopeLayoutRow kScopeLayouts[kScopeLayoutCount];

// The title of each kind and its mode menu (kScopeNoMenu for the parade).
const wchar_t* ScopePanel_Title(ScopeKind kind);
int32_t ScopePanel_MenuOf(ScopeKind kind);

// Clears the panel, keeps title and menu; builds the mode menu, measures its
// items in the UI font on `measure` and selects the first. E_OUTOFMEMORY when
// the menu cannot be made.
HRESULT ScopePanel_Init(ScopePanel* panel, ScopeKind kind, HDC measure);
void ScopePanel_Free(ScopePanel* panel);
// Makes `command` the selected mode; false when it is 0, already selected or not in the menu.
bool ScopePanel_SetMode(ScopePanel* panel, int32_t command);
int32_t ScopePanel_GetMode(const ScopePanel* panel);

// Lays out the panel in its rectangle (header, title, box, mode text, arrow, graph frame, A, P).
void ScopePanel_Layout(ScopePanel* panel, HDC dc, const RECT& rect);
// Places the four panels of a layout row in the scope area; hidden panels get flags 0.
void Scopes_PlacePanels(ScopePanel panels[kScopeKinds], const ScopeLayoutRow& layout, const RECT& area, HDC dc);
// The placement code after the portrait swap, for an area of that size.
int32_t Scopes_PlacementCode(const ScopeLayoutRow& layout, int32_t kind, const RECT& area);

// Paints the header, title, drop-down box and the graph frame's edge on a window context.
void ScopePanel_PaintHeader(const ScopePanel* panel, HDC dc);
