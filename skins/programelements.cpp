#include "skins/programelements.h"

#include <new>

#include "skins/skincolourpair.h"
#include "skins/skinfills.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"
#include "ui/skinlook.h"

namespace {

// "System.Color.ButtonFace": the system's face as a skin may set it.
constexpr int32_t kButtonFaceElement = 1016;

struct ProgramFillRow {
  int32_t id;
  const wchar_t* name;
  WSKYN_COLOR_DESC (*colour)(int);  // made from the argument below
  int argument;
};

WSKYN_COLOR_DESC Element(int id) { return WSkyn_ElementColour(id); }

// In id order from WSKYN_PROGRAM_FIRST_ID.
constexpr ProgramFillRow kProgramFills[] = {
    {WSKYN_ID_TRACKLIST_BACKGROUND, L"Tavro.TrackList.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_SHADOW},
    {WSKYN_ID_TRACKHEADER_BODY, L"Tavro.TrackHeader.Body.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_BUSHEADER_BODY, L"Tavro.BusHeader.Body.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_MIXERSTRIP_BACKGROUND, L"Tavro.MixerStrip.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_PREVIEW_BACKGROUND, L"Tavro.Preview.Background.Fill", Element, kButtonFaceElement},
    {WSKYN_ID_TOOLWINDOW_HEADER, L"Tavro.ToolWindow.Header.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_TOOLWINDOW_BACKGROUND, L"Tavro.ToolWindow.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
};
static_assert(sizeof(kProgramFills) / sizeof(kProgramFills[0]) == WSKYN_PROGRAM_LAST_ID - WSKYN_PROGRAM_FIRST_ID + 1);

}  // namespace

HRESULT WSkyn_AddProgramElements(CQzWSkynManager* manager, IQzWSkynManagerAdd* add) {
  if (!manager || !add) return E_POINTER;
  for (const ProgramFillRow& row : kProgramFills) {
    auto* fill = new (std::nothrow)
        CQzWSkynElementColorFill(WSkyn_ColourPair(row.colour(row.argument)), WSkyn_FillGeometry(), manager);
    if (!fill) return E_OUTOFMEMORY;
    const HRESULT hr = add->AddElement(row.id, row.name, fill);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

const wchar_t* WSkyn_ProgramElementName(int32_t id) {
  for (const ProgramFillRow& row : kProgramFills) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

bool WSkyn_PaintProgramFill(HWND window, HDC dc, int32_t id, const RECT& rect) {
  CQzWSkynManager* manager = WSkyn_SkinLook()->Manager();
  if (!manager || !manager->IsStarted() || !dc) return false;
  CQzWSkynElement* element = manager->FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_FILL) return false;
  manager->PaintFillRect(window, dc, id, &rect, FALSE, nullptr);
  return true;
}
