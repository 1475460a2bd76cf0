// Control elements: every state of one kind of control as a fill and a text
// per state number. A theme control takes both from the visual-styles theme
// (one class and part; the state number is the theme's state); a user
// control holds a list of fills and a list of texts, one per state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "skins/skinelement.h"
#include "skins/skinfills.h"
#include "skins/skintexts.h"

// What GetControlType returns: each concrete class gives its own constant, so a holder of the base
// pointer can tell the two kinds apart.
enum WSKYN_CONTROL_TYPE : int32_t { WSKYN_CONTROL_THEME = 0, WSKYN_CONTROL_USER = 1 };
// Selects the list that HasState checks. The user control answers false for any other number; the
// theme control does not look at it.
enum WSKYN_STATE_LIST : int32_t { WSKYN_STATE_FILLS = 0, WSKYN_STATE_TEXTS = 1 };

// The common interface of both kinds. Each per-state call takes a state number whose range depends
// on the kind: 0 to count minus 1 in a user control, 1 to count in a theme control. A number valid
// for one kind may therefore be invalid or mean another state in the other, so code that walks the
// states has to allow for both starting points.
class CQzWSkynElementControl : public CQzWSkynElement {
 public:
  // Fixes the element kind for all controls, so the subclasses have nothing to pass on.
  CQzWSkynElementControl() : CQzWSkynElement(WSKYN_KIND_CONTROL) {}
  virtual int32_t GetControlType() const = 0;
  // A user control draws nothing and returns the lookup's error when the state has no fill; a
  // theme control returns S_OK in all cases.
  virtual HRESULT PaintState(const CQzWSkynPaintContext& context, int32_t state, const RECT& rect, DWORD flags,
                             const WSKYN_FILL_PAINT_PARAMS* params) = 0;
  // The state's text at the rectangle's top left and in the rectangle.
  virtual HRESULT DrawStateText(const CQzWSkynPaintContext& context, int32_t state, const wchar_t* text,
                                const RECT& rect, const WSKYN_TEXT_FORMAT* format,
                                const WSKYN_TEXT_PAINT_PARAMS* params, const double* fontScale) = 0;
  // A null out is accepted by both kinds.
  virtual HRESULT IsStateTransparent(CQzWSkynManager* manager, int32_t state, int* out) = 0;
  // A theme control gives one size for all its states; a user control asks the state's fill, so
  // sizes can differ from state to state.
  virtual HRESULT GetStateSize(int32_t state, SIZE* out) = 0;
  virtual HRESULT GetStateOffset(int32_t state, POINT* out) = 0;
  // The caller supplies the rectangle the control is laid out in and gets back the one the state's
  // fill works out from it.
  virtual HRESULT GetStateContentRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) = 0;
  virtual HRESULT GetStateBoundsRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) = 0;
  virtual HRESULT GetStateFontSize(CQzWSkynManager* manager, int32_t state, SIZE* out, const double* fontScale) = 0;
  virtual HRESULT GetStateFontDef(CQzWSkynManager* manager, int32_t state, WSKYN_FONT_DEF* out) = 0;
  // The array length in the parameter is not enforced by the language: callers must supply room
  // for two words, as both kinds write both.
  virtual HRESULT GetStatePaintFlags(CQzWSkynManager* manager, int32_t state, uint32_t out[2]) = 0;
  virtual HRESULT GetStateTextExtent(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count,
                                     SIZE* out, const double* fontScale) = 0;
  virtual HRESULT CalcStateTextRect(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count,
                                    const RECT& rect, const WSKYN_TEXT_FORMAT* format, RECT* out,
                                    const double* fontScale) = 0;
  virtual HRESULT SampleStateColor(CQzWSkynManager* manager, int32_t state, const RECT& rect, int x, int y,
                                   const WSKYN_FILL_PAINT_PARAMS* params, uint32_t* out) = 0;
  // Answered from the state table or the list lengths alone, without a manager and without
  // building an element.
  virtual bool HasState(int32_t list, int32_t state) const = 0;
  // Here out is required: both kinds return E_INVALIDARG for null.
  virtual HRESULT GetStateFont(CQzWSkynManager* manager, int32_t state, HFONT* out, const double* fontScale) = 0;
};

// Whether the theme has that state for the class and part (the states the
// theme control reports it has).
bool WSkyn_ThemeHasState(int32_t themeClass, int32_t part, int32_t state);

// Holds six numbers and no elements, so it has nothing to free. Each drawing or measuring call
// makes the element it needs afresh, which is also why there is no Invalidate override here.
class CQzWSkynElementThemeControl : public CQzWSkynElementControl {
 public:
  // Offset and natural size as dimension words.
  CQzWSkynElementThemeControl(int32_t themeClass, int32_t part, int32_t widthWord = 0, int32_t heightWord = 0,
                              int32_t offsetXWord = 0, int32_t offsetYWord = 0)
      : themeClass_(themeClass), part_(part), width_(widthWord), height_(heightWord), offsetX_(offsetXWord),
        offsetY_(offsetYWord) {}
  int32_t GetControlType() const override { return WSKYN_CONTROL_THEME; }
  HRESULT PaintState(const CQzWSkynPaintContext& context, int32_t state, const RECT& rect, DWORD flags,
                     const WSKYN_FILL_PAINT_PARAMS* params) override;
  HRESULT DrawStateText(const CQzWSkynPaintContext& context, int32_t state, const wchar_t* text, const RECT& rect,
                        const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params,
                        const double* fontScale) override;
  HRESULT IsStateTransparent(CQzWSkynManager* manager, int32_t state, int* out) override;
  HRESULT GetStateSize(int32_t state, SIZE* out) override;
  HRESULT GetStateOffset(int32_t state, POINT* out) override;
  HRESULT GetStateContentRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) override;
  HRESULT GetStateBoundsRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) override;
  HRESULT GetStateFontSize(CQzWSkynManager* manager, int32_t state, SIZE* out, const double* fontScale) override;
  HRESULT GetStateFontDef(CQzWSkynManager* manager, int32_t state, WSKYN_FONT_DEF* out) override;
  HRESULT GetStatePaintFlags(CQzWSkynManager* manager, int32_t state, uint32_t out[2]) override;
  HRESULT GetStateTextExtent(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count, SIZE* out,
                             const double* fontScale) override;
  HRESULT CalcStateTextRect(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count, const RECT& rect,
                            const WSKYN_TEXT_FORMAT* format, RECT* out, const double* fontScale) override;
  HRESULT SampleStateColor(CQzWSkynManager* manager, int32_t state, const RECT& rect, int x, int y,
                           const WSKYN_FILL_PAINT_PARAMS* params, uint32_t* out) override;
  bool HasState(int32_t list, int32_t state) const override;
  HRESULT GetStateFont(CQzWSkynManager* manager, int32_t state, HFONT* out, const double* fontScale) override;

 private:
  // Returned by value: the fill lives until the end of the calling statement, long enough for one
  // forwarded call, so no pointer or reference to it may be kept. The state goes in unchecked.
  CQzWSkynElementThemeFill Fill(int32_t state) const { return CQzWSkynElementThemeFill(themeClass_, part_, state); }
  // Built from the same three numbers as the fill, so the text and the background of a state
  // cannot come from different theme parts.
  CQzWSkynElementThemeText Text(int32_t state) const { return CQzWSkynElementThemeText(themeClass_, part_, state); }

  int32_t themeClass_, part_;
  // Encoded dimension words, not pixels: they have to go through WSkyn_DecodeX or WSkyn_DecodeY
  // before use.
  int32_t width_, height_, offsetX_, offsetY_;
};

// Built up by appending fills and texts from state 0 upwards, after which the per-state calls find
// them by index. Nothing replaces or removes a single entry, so a state number keeps its element
// for the control's lifetime.
class CQzWSkynElementUserControl : public CQzWSkynElementControl {
 public:
  CQzWSkynElementUserControl() = default;
  ~CQzWSkynElementUserControl() override;
  // A copy would hold the same raw pointers and both destructors would delete them, so copying is
  // ruled out.
  CQzWSkynElementUserControl(const CQzWSkynElementUserControl&) = delete;
  CQzWSkynElementUserControl& operator=(const CQzWSkynElementUserControl&) = delete;

  // Appends the element (the control owns it) when state is the next one;
  // any other state adds nothing (and deletes the element) and returns S_OK.
  HRESULT AddFillState(int32_t state, CQzWSkynElementFill* fill);
  HRESULT AddTextState(int32_t state, CQzWSkynElementText* text);
  // Also the only state number AddFillState will accept next: 0 on a new control, 3 after three
  // fills.
  int FillCount() const { return static_cast<int>(fills_.size()); }
  int TextCount() const { return static_cast<int>(texts_.size()); }

  int32_t GetControlType() const override { return WSKYN_CONTROL_USER; }
  HRESULT PaintState(const CQzWSkynPaintContext& context, int32_t state, const RECT& rect, DWORD flags,
                     const WSKYN_FILL_PAINT_PARAMS* params) override;
  HRESULT DrawStateText(const CQzWSkynPaintContext& context, int32_t state, const wchar_t* text, const RECT& rect,
                        const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params,
                        const double* fontScale) override;
  HRESULT IsStateTransparent(CQzWSkynManager* manager, int32_t state, int* out) override;
  HRESULT GetStateSize(int32_t state, SIZE* out) override;
  HRESULT GetStateOffset(int32_t state, POINT* out) override;
  HRESULT GetStateContentRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) override;
  HRESULT GetStateBoundsRect(CQzWSkynManager* manager, int32_t state, const RECT& rect, RECT* out) override;
  HRESULT GetStateFontSize(CQzWSkynManager* manager, int32_t state, SIZE* out, const double* fontScale) override;
  HRESULT GetStateFontDef(CQzWSkynManager* manager, int32_t state, WSKYN_FONT_DEF* out) override;
  HRESULT GetStatePaintFlags(CQzWSkynManager* manager, int32_t state, uint32_t out[2]) override;
  HRESULT GetStateTextExtent(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count, SIZE* out,
                             const double* fontScale) override;
  HRESULT CalcStateTextRect(CQzWSkynManager* manager, int32_t state, const wchar_t* text, int count, const RECT& rect,
                            const WSKYN_TEXT_FORMAT* format, RECT* out, const double* fontScale) override;
  HRESULT SampleStateColor(CQzWSkynManager* manager, int32_t state, const RECT& rect, int x, int y,
                           const WSKYN_FILL_PAINT_PARAMS* params, uint32_t* out) override;
  bool HasState(int32_t list, int32_t state) const override;
  HRESULT GetStateFont(CQzWSkynManager* manager, int32_t state, HFONT* out, const double* fontScale) override;
  // Passes the flags on to the stored elements, which live as long as the control and so may hold
  // things that need dropping.
  void Invalidate(DWORD flags) override;

 private:
  // The state's fill or text; E_INVALIDARG out of range, element-not-found for an empty entry.
  HRESULT FillOf(int32_t state, CQzWSkynElementFill** out) const;
  // Separate from FillOf because the lists can differ in length. With three fills and one text,
  // state 2 can be painted, but drawing its text fails with E_INVALIDARG.
  HRESULT TextOf(int32_t state, CQzWSkynElementText** out) const;

  // The index is the state number. Entries can be null and are owned through raw pointers, so code
  // that drops or replaces one must also delete it.
  std::vector<CQzWSkynElementFill*> fills_;
  std::vector<CQzWSkynElementText*> texts_;
};
