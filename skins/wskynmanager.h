// The skin manager: a registry of skin elements addressed by numeric id
// (ids from 1000), with the drawing services built on them.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <cstdint>

#include "framework/skinservice.h"
#include "kernel/base/qzlist.h"
#include "kernel/dib/qzdib.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzxptheme.h"

class CQzErrorLog;
class CQzWSkynManager;

enum WSKYN_ELEMENT_KIND : int32_t {
  WSKYN_KIND_FILL = 0,
  WSKYN_KIND_TEXT = 1,
  WSKYN_KIND_IMAGE = 2,
  WSKYN_KIND_IMAGESET = 3,
  WSKYN_KIND_COLOR = 4,
  WSKYN_KIND_FONT = 5,
  WSKYN_KIND_CONTROL = 6,
  WSKYN_KIND_METRIC = 7,
  WSKYN_KIND_ANIMATION = 8,
  WSKYN_KIND_BITMAPSTYLE = 9,
};

// A colour as stored by the skin: blue, green, red, alpha.
struct WSKYN_COLORVALUE {
  BYTE blue, green, red, alpha;
};

// A length in pixels or dialog units packed into one word: value * 2 + unit.
class CQzWSkynDimension {
 public:
  CQzWSkynDimension(int32_t value, uint32_t unit) : word_(unit == 0 ? value * 2 : unit == 1 ? value * 2 + 1 : 0) {}
  int32_t Word() const { return word_; }
  int32_t Value() const { return word_ >> 1; }
  bool InDialogUnits() const { return (word_ & 1) != 0; }
  int32_t PixelsAcross() const;
  int32_t PixelsDown() const;

 private:
  int32_t word_;
};

// The skin engine's dialog base units (8 and 16 until set; a value that is not
// positive keeps its default).
void WSkyn_SetDialogBaseUnits(int32_t horizontal, int32_t vertical);
void WSkyn_GetDialogBaseUnits(int32_t* horizontal, int32_t* vertical);

// Clears a rectangle in place and returns it.
RECT* WSkyn_EmptyRect(RECT* rect);

struct WSKYN_DRAW_OPTIONS {
  float opacity;  // 0..1
  DWORD flags;
};

struct CQzWSkynPaintContext {
  CQzWSkynManager* manager;
  HWND window;
  HDC dc;
  QZDIB* target;
};

class CQzWSkynElement {
 public:
  explicit CQzWSkynElement(int32_t kind) : kind_(kind) {}
  virtual ~CQzWSkynElement() = default;
  int32_t Kind() const { return kind_; }

 private:
  int32_t kind_;
};

class CQzWSkynElementColor : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementColor(WSKYN_COLORVALUE value) : CQzWSkynElement(WSKYN_KIND_COLOR), value_(value) {}
  WSKYN_COLORVALUE Value() const { return value_; }

 private:
  WSKYN_COLORVALUE value_;
};

class CQzWSkynElementFont : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementFont(const LOGFONTW& font) : CQzWSkynElement(WSKYN_KIND_FONT), logFont_(font) {}
  ~CQzWSkynElementFont() override;
  const LOGFONTW& LogFont() const { return logFont_; }
  HFONT Font();

 private:
  LOGFONTW logFont_;
  HFONT font_ = nullptr;
};

// Metric elements: a fixed value, or (system kind) a value the system supplies.
class CQzWSkynElementMetric : public CQzWSkynElement {
 public:
  CQzWSkynElementMetric(bool system, int32_t value) : CQzWSkynElement(WSKYN_KIND_METRIC), system_(system), value_(value) {}
  bool IsSystem() const { return system_; }
  int32_t Value() const { return value_; }

 private:
  bool system_;
  int32_t value_;
};

// A strip of equally wide cells; cell n is drawn by DrawFrame. Owns its image.
class CQzWSkynElementImageSet : public CQzWSkynElement {
 public:
  CQzWSkynElementImageSet(QZDIB* image, int32_t frameWidth, int32_t kind = WSKYN_KIND_IMAGESET)
      : CQzWSkynElement(kind), image_(image), frameWidth_(frameWidth) {}
  ~CQzWSkynElementImageSet() override;
  virtual HRESULT DrawFrame(const CQzWSkynPaintContext& context, int frame, const RECT* rect,
                            const WSKYN_DRAW_OPTIONS* options);
  int FrameCount() const;

 private:
  QZDIB* image_;
  int32_t frameWidth_;
};

// Shows frame first + (elapsed * rate) mod count of its image set.
class CQzWSkynElementImageSetAnimation : public CQzWSkynElementImageSet {
 public:
  CQzWSkynElementImageSetAnimation(QZDIB* image, int32_t frameWidth, double frameRate, int firstFrame, int frameCount)
      : CQzWSkynElementImageSet(image, frameWidth, WSKYN_KIND_ANIMATION),
        frameRate_(frameRate), firstFrame_(firstFrame), frameCount_(frameCount) {}
  int FrameAt(int64_t time100ns) const;
  HRESULT Paint(const CQzWSkynPaintContext& context, int64_t time100ns, const RECT* rect);

 private:
  double frameRate_;
  int firstFrame_;
  int frameCount_;
};

// Two colours through the manager's halftone brush.
class CQzWSkynElementPatternFill : public CQzWSkynElement {
 public:
  CQzWSkynElementPatternFill(COLORREF foreground, COLORREF background)
      : CQzWSkynElement(WSKYN_KIND_FILL), foreground_(foreground), background_(background) {}
  HRESULT Paint(const CQzWSkynPaintContext& context, const RECT* rect);

 private:
  COLORREF foreground_, background_;
};

// Registration of new elements, handed to AddAppElements.
class IQzWSkynManagerAdd {
 public:
  // The manager owns the element from then on, also on failure.
  virtual HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) = 0;

 protected:
  ~IQzWSkynManagerAdd() = default;
};

class CQzWSkynManager : public IQzWSkynManagerAdd, public IQzSkinManager {
 public:
  static constexpr int32_t kFirstId = 1000;

  CQzWSkynManager();
  ~CQzWSkynManager() override;
  CQzWSkynManager(const CQzWSkynManager&) = delete;
  CQzWSkynManager& operator=(const CQzWSkynManager&) = delete;

  // Builds the element list, theme state and halftone brush; releases all on failure.
  HRESULT Start(const WSKYN_START* start, DWORD reserved) override;
  // Called once before deletion.
  void Shutdown() override;
  bool IsStarted() const { return started_; }

  // Drawing services.
  virtual HRESULT DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha);
  virtual QZDIB* GetScratchDib(int width, int height);
  virtual tXPTHEME* GetThemeData();
  virtual WSKYN_COLORVALUE GetColorValue(int32_t id);
  virtual CQzWSkynElementFont* GetFontElement(int32_t id, CQzWSkynElementFont** element);
  virtual HRESULT DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                                    const WSKYN_DRAW_OPTIONS* options);
  virtual HGDIOBJ GetGdiObject(int index);

  // Application hooks.
  virtual HRESULT AddAppElements(IQzWSkynManagerAdd* add);
  virtual LRESULT BroadcastSkinChange(void* unused, LPARAM context);
  virtual HRESULT LoadSkinFile(const wchar_t* path, CQzErrorLog* log);
  virtual BOOL OverrideSystemMetric(int32_t id, int32_t* value);
  virtual HRESULT AddSystemMetric(int32_t id, const wchar_t* name);

  HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) override;

  // The skin's element for the id when a skin set one, else the built-in one.
  CQzWSkynElement* FindElement(int32_t id);
  int32_t FindElementId(const wchar_t* name);
  // Replaces the skin's element of an id (the manager owns it).
  HRESULT SetSkinElement(int32_t id, CQzWSkynElement* element);
  // A metric element's value in pixels; 0 when the id is not a metric.
  int32_t GetMetric(int32_t id);
  int ElementRowCount() const;

 private:
  struct Row {
    CQzWSkynElement* builtin;
    CQzWSkynElement* skin;
    wchar_t name[64];
  };
  Row* RowOf(int32_t id);
  void ReleaseAll();
  HRESULT AddBuiltinElements();

  bool started_ = false;
  HINSTANCE instance_ = nullptr;
  HQZLANG language_ = nullptr;
  HDRAWDIB drawDib_ = nullptr;
  tXPTHEME theme_{};
  tQZLIST* elements_ = nullptr;
  HGDIOBJ gdiObjects_[1] = {};
  QZDIB* scratch_ = nullptr;
};
