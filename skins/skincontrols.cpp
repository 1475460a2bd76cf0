/*
 * Implements the two kinds of control element behind one per-state interface. The theme kind
 * stores no elements: its drawing and measuring calls build a short-lived fill or text from its
 * class, its part and the given state and forward to it, while size and offset come from stored
 * dimension words. The user kind looks the state up in one of two owned lists through FillOf or
 * TextOf, forwards on success and otherwise reports failure. User states therefore have to be
 * appended in order from 0 before they can be painted or measured, whereas theme states count from
 * 1 and need no setup.
 */
#include "skins/skincontrols.h"

#include <new>

#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "skins/wskynvalues.h"

namespace {

// The id passed to QzGetUIFont by both GetStateFont versions when no text element supplies the
// font.
constexpr int kSkinControlsDefaultUIFont = 100;

// The theme states a class and part have: states 1 to count.
struct ThemeStates {
  // Both part bounds are inclusive and the parts of a row share one count: {8, 1, 8, 5} gives
  // parts 1 to 8 of class 8 the states 1 to 5.
  int32_t themeClass, firstPart, lastPart, count;
};
// No two rows cover the same class and part, which lets the lookup stop at the first match. A pair
// left out has no states: class 9 has rows for parts 1 and 3 but none for part 2.
const ThemeStates kThemeStates[] = {
    {1, 1, 1, 5},  {1, 2, 2, 8},  {1, 3, 3, 12}, {1, 4, 4, 2},  {3, 1, 6, 6},   {6, 1, 3, 3},
    {6, 4, 4, 2},  {8, 1, 8, 5},  {9, 1, 1, 1},  {9, 3, 3, 5},  {11, 1, 1, 5},  {11, 2, 2, 2},
    {13, 1, 1, 20}, {13, 2, 9, 4}, {13, 10, 10, 2}, {15, 1, 1, 4},
};

}  // namespace

// The first row that covers the class and part settles the answer alone. For class 13, part 5,
// that is {13, 2, 9, 4}, so state 4 gives true while 0 and 5 give false.
bool WSkyn_ThemeHasState(int32_t themeClass, int32_t part, int32_t state) {
  for (const ThemeStates& row : kThemeStates) {
    if (row.themeClass == themeClass && part >= row.firstPart && part <= row.lastPart)
      return state >= 1 && state <= row.count;
  }
  return false;
}

// ---- theme control ----

HRESULT CQzWSkynElementThemeControl::PaintState(const CQzWSkynPaintContext& context, int32_t state, const RECT& rect,
                                                DWORD flags, const WSKYN_FILL_PAINT_PARAMS* params) {
  // Only WSKYN_FILL_ERASE gets through to the theme fill; the other flag bits are masked off,
  // whereas the user control passes its flags on whole. The state is not checked against the
  // table, so S_OK comes back for any number and HasState is the call that tells whether it
  // exists.
  Fill(state).Paint(context, rect, flags & WSKYN_FILL_ERASE, params);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::DrawStateText(const CQzWSkynPaintContext& context, int32_t state,
                                                   const wchar_t* text, const RECT& rect,
                                                   const WSKYN_TEXT_FORMAT* format,
                                                   const WSKYN_TEXT_PAINT_PARAMS* params, const double* fontScale) {
  Text(state).PaintText(context, text, rect.left, rect.top, &rect, format, params, fontScale);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::IsStateTransparent(CQzWSkynManager* manager, int32_t state, int* out) {
  uint32_t flags[2] = {0, 0};
  Fill(state).GetPaintFlags(manager, flags);
  // The answer is the masked bit itself, so callers should test it against zero and not compare it
  // with 1.
  if (out) *out = flags[0] & WSKYN_PF_TRANSLUCENT;
  return S_OK;
}

// One size serves the whole control, so the state is ignored. The words are decoded at each call,
// horizontal and vertical ones by separate functions.
HRESULT CQzWSkynElementThemeControl::GetStateSize(int32_t, SIZE* out) {
  if (out) *out = SIZE{WSkyn_DecodeX(width_), WSkyn_DecodeY(height_)};
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateOffset(int32_t, POINT* out) {
  if (out) *out = POINT{WSkyn_DecodeX(offsetX_), WSkyn_DecodeY(offsetY_)};
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateContentRect(CQzWSkynManager* manager, int32_t state, const RECT& rect,
                                                         RECT* out) {
  Fill(state).GetContentRect(manager, rect, out);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateBoundsRect(CQzWSkynManager* manager, int32_t state, const RECT& rect,
                                                        RECT* out) {
  Fill(state).GetBoundsRect(manager, rect, out);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateFontSize(CQzWSkynManager* manager, int32_t state, SIZE* out,
                                                      const double* fontScale) {
  Text(state).GetFontSize(manager, out, fontScale);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateFontDef(CQzWSkynManager* manager, int32_t state, WSKYN_FONT_DEF* out) {
  Text(state).GetFontDef(manager, out);
  return S_OK;
}

// Both words are cleared first, so old contents of the caller's array cannot show through. The
// array is written without a null check, unlike the optional out pointers of the size and
// transparency calls.
HRESULT CQzWSkynElementThemeControl::GetStatePaintFlags(CQzWSkynManager* manager, int32_t state, uint32_t out[2]) {
  out[0] = out[1] = 0;
  Fill(state).GetPaintFlags(manager, out);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::GetStateTextExtent(CQzWSkynManager* manager, int32_t state, const wchar_t* text,
                                                        int count, SIZE* out, const double* fontScale) {
  Text(state).GetTextExtent(manager, text, count, out, fontScale);
  return S_OK;
}

HRESULT CQzWSkynElementThemeControl::CalcStateTextRect(CQzWSkynManager* manager, int32_t state, const wchar_t* text,
                                                       int count, const RECT& rect, const WSKYN_TEXT_FORMAT* format,
                                                       RECT* out, const double* fontScale) {
  Text(state).CalcTextRect(manager, text, count, rect, format, out, fontScale);
  return S_OK;
}

// Nothing is sampled for a theme state: every point gives the constant 0xFFFFFFFF. The user
// control gives 0 when its lookup fails.
HRESULT CQzWSkynElementThemeControl::SampleStateColor(CQzWSkynManager*, int32_t, const RECT&, int, int,
                                                      const WSKYN_FILL_PAINT_PARAMS*, uint32_t* out) {
  if (out) *out = 0xFFFFFFFF;
  return S_OK;
}

// The list number is ignored because a theme state yields both a fill and a text, so the answer is
// the same for either list.
bool CQzWSkynElementThemeControl::HasState(int32_t, int32_t state) const {
  return WSkyn_ThemeHasState(themeClass_, part_, state);
}

HRESULT CQzWSkynElementThemeControl::GetStateFont(CQzWSkynManager*, int32_t, HFONT* out, const double*) {
  if (!out) return E_INVALIDARG;
  *out = QzGetUIFont(kSkinControlsDefaultUIFont);
  return S_OK;
}

// ---- user control ----

CQzWSkynElementUserControl::~CQzWSkynElementUserControl() {
  // Entries may be null; deleting a null pointer does nothing, so no test is needed.
  for (CQzWSkynElementFill* fill : fills_) delete fill;
  for (CQzWSkynElementText* text : texts_) delete text;
}

// Takes over the fill in every outcome: it is either stored or deleted by the time the call
// returns, so the caller must not delete it. Since a skipped state also returns S_OK, comparing
// FillCount before and after is the way to learn whether it was stored.
HRESULT CQzWSkynElementUserControl::AddFillState(int32_t state, CQzWSkynElementFill* fill) {
  // A fill's index is its state number, so only the next free index fits. With two fills stored,
  // state 2 is appended while 1 and 3 are dropped.
  if (state != FillCount()) {
    delete fill;
    return S_OK;
  }
  // push_back can throw when the list has to grow. The list does not own the fill at that point,
  // so it is deleted here, and the caller sees an HRESULT instead of an exception.
  try {
    fills_.push_back(fill);
  } catch (...) {
    delete fill;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Same ownership and order rules as for fills, but counted against the text list alone, so the two
// lists can be filled in any interleaving.
HRESULT CQzWSkynElementUserControl::AddTextState(int32_t state, CQzWSkynElementText* text) {
  if (state != TextCount()) {
    delete text;
    return S_OK;
  }
  try {
    texts_.push_back(text);
  } catch (...) {
    delete text;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CQzWSkynElementUserControl::FillOf(int32_t state, CQzWSkynElementFill** out) const {
  *out = nullptr;
  // The range test must come before the cast to size_t, which would turn -1 into a huge index that
  // the vector does not check.
  if (state < 0 || state >= FillCount()) return E_INVALIDARG;
  *out = fills_[static_cast<size_t>(state)];
  // An entry appended as null takes up its state number but has nothing to draw, so it gets an
  // error of its own.
  return *out ? S_OK : QZSKYN_E_NOELEMENT;
}

HRESULT CQzWSkynElementUserControl::TextOf(int32_t state, CQzWSkynElementText** out) const {
  *out = nullptr;
  if (state < 0 || state >= TextCount()) return E_INVALIDARG;
  *out = texts_[static_cast<size_t>(state)];
  return *out ? S_OK : QZSKYN_E_NOELEMENT;
}

HRESULT CQzWSkynElementUserControl::PaintState(const CQzWSkynPaintContext& context, int32_t state, const RECT& rect,
                                               DWORD flags, const WSKYN_FILL_PAINT_PARAMS* params) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  if (SUCCEEDED(hr)) fill->Paint(context, rect, flags, params);
  return hr;
}

HRESULT CQzWSkynElementUserControl::DrawStateText(const CQzWSkynPaintContext& context, int32_t state,
                                                  const wchar_t* text, const RECT& rect,
                                                  const WSKYN_TEXT_FORMAT* format,
                                                  const WSKYN_TEXT_PAINT_PARAMS* params, const double* fontScale) {
  CQzWSkynElementText* element;
  const HRESULT hr = TextOf(state, &element);
  if (SUCCEEDED(hr)) element->PaintText(context, text, rect.left, rect.top, &rect, format, params, fontScale);
  return hr;
}

HRESULT CQzWSkynElementUserControl::IsStateTransparent(CQzWSkynManager* manager, int32_t state, int* out) {
  // Cleared before the lookup, so a state that fails reads as not transparent.
  if (out) *out = 0;
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  if (FAILED(hr)) return hr;
  uint32_t flags[2] = {0, 0};
  fill->GetPaintFlags(manager, flags);
  if (out) *out = flags[0] & WSKYN_PF_TRANSLUCENT;
  return S_OK;
}

HRESULT CQzWSkynElementUserControl::GetStateSize(int32_t state, SIZE* out) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  // A failed lookup still writes a defined value, here 0 by 0, for callers that use the size
  // without looking at the result.
  if (SUCCEEDED(hr)) fill->GetPreferredSize(out);
  else if (out) *out = SIZE{0, 0};
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStateOffset(int32_t state, POINT* out) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  if (SUCCEEDED(hr)) fill->GetOffset(out);
  else if (out) *out = POINT{0, 0};
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStateContentRect(CQzWSkynManager* manager, int32_t state, const RECT& rect,
                                                        RECT* out) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  // Without a fill there are no margins to take off, so the input rectangle comes back whole.
  if (SUCCEEDED(hr)) fill->GetContentRect(manager, rect, out);
  else if (out) *out = rect;
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStateBoundsRect(CQzWSkynManager* manager, int32_t state, const RECT& rect,
                                                       RECT* out) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  if (SUCCEEDED(hr)) fill->GetBoundsRect(manager, rect, out);
  else if (out) *out = rect;
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStateFontSize(CQzWSkynManager* manager, int32_t state, SIZE* out,
                                                     const double* fontScale) {
  CQzWSkynElementText* text;
  const HRESULT hr = TextOf(state, &text);
  if (SUCCEEDED(hr)) text->GetFontSize(manager, out, fontScale);
  else if (out) *out = SIZE{0, 0};
  return hr;
}

// A failed lookup leaves the font definition untouched, so the result has to be checked before it
// is read.
HRESULT CQzWSkynElementUserControl::GetStateFontDef(CQzWSkynManager* manager, int32_t state, WSKYN_FONT_DEF* out) {
  CQzWSkynElementText* text;
  const HRESULT hr = TextOf(state, &text);
  if (SUCCEEDED(hr)) text->GetFontDef(manager, out);
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStatePaintFlags(CQzWSkynManager* manager, int32_t state, uint32_t out[2]) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  // The words are cleared only once a fill is found; on failure the caller's array keeps what it
  // held.
  if (SUCCEEDED(hr)) {
    out[0] = out[1] = 0;
    fill->GetPaintFlags(manager, out);
  }
  return hr;
}

HRESULT CQzWSkynElementUserControl::GetStateTextExtent(CQzWSkynManager* manager, int32_t state, const wchar_t* text,
                                                       int count, SIZE* out, const double* fontScale) {
  CQzWSkynElementText* element;
  const HRESULT hr = TextOf(state, &element);
  if (SUCCEEDED(hr)) element->GetTextExtent(manager, text, count, out, fontScale);
  else if (out) *out = SIZE{0, 0};
  return hr;
}

HRESULT CQzWSkynElementUserControl::CalcStateTextRect(CQzWSkynManager* manager, int32_t state, const wchar_t* text,
                                                      int count, const RECT& rect, const WSKYN_TEXT_FORMAT* format,
                                                      RECT* out, const double* fontScale) {
  CQzWSkynElementText* element;
  const HRESULT hr = TextOf(state, &element);
  if (SUCCEEDED(hr)) element->CalcTextRect(manager, text, count, rect, format, out, fontScale);
  else if (out) *out = RECT{0, 0, 0, 0};
  return hr;
}

HRESULT CQzWSkynElementUserControl::SampleStateColor(CQzWSkynManager* manager, int32_t state, const RECT& rect, int x,
                                                     int y, const WSKYN_FILL_PAINT_PARAMS* params, uint32_t* out) {
  CQzWSkynElementFill* fill;
  const HRESULT hr = FillOf(state, &fill);
  // The fill pointer is null after a failed lookup, so it is used only on the success branch.
  if (out) *out = SUCCEEDED(hr) ? fill->SampleColor(manager, rect, x, y, params) : 0;
  return hr;
}

// Tests the position only. A null entry counts as a state here, while painting it returns
// QZSKYN_E_NOELEMENT.
bool CQzWSkynElementUserControl::HasState(int32_t list, int32_t state) const {
  if (list == WSKYN_STATE_FILLS) return state >= 0 && state < FillCount();
  if (list == WSKYN_STATE_TEXTS) return state >= 0 && state < TextCount();
  return false;
}

HRESULT CQzWSkynElementUserControl::GetStateFont(CQzWSkynManager* manager, int32_t state, HFONT* out,
                                                 const double* fontScale) {
  if (!out) return E_INVALIDARG;
  CQzWSkynElementText* text;
  const HRESULT hr = TextOf(state, &text);
  // The caller receives the default UI font together with a failure code. Both lookup errors
  // become E_INVALIDARG, so an empty entry cannot be told from a state out of range.
  if (FAILED(hr)) {
    *out = QzGetUIFont(kSkinControlsDefaultUIFont);
    return E_INVALIDARG;
  }
  *out = text->GetFont(manager, fontScale);
  return S_OK;
}

void CQzWSkynElementUserControl::Invalidate(DWORD flags) {
  for (CQzWSkynElementFill* fill : fills_) {
    // Null entries are allowed in both lists, so each pointer is tested before the call.
    if (fill) fill->Invalidate(flags);
  }
  for (CQzWSkynElementText* text : texts_) {
    if (text) text->Invalidate(flags);
  }
}
