// The skin manager: the registry of skin elements addressed by dense numeric
// ids from 1000 and by name, the skin loads that replace built-in elements
// with a skin's, the refreshes that follow system changes, and the drawing
// services built on the elements.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/skinservice.h"
#include "kernel/dib/qzdib.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzxptheme.h"
#include "skins/imagerefs.h"
#include "skins/paint/cachedpaintinfo.h"
#include "skins/skinrecords.h"
#include "ui/paintbuffer.h"
#include "skins/wskynvalues.h"

class CQzErrorLog;
class CQzWSkynManager;
class CQzWSkynSkinSource;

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

// What a refresh was caused by; elements drop what the change made stale.
enum : DWORD {
  WSKYN_REFRESH_SYSCOLORS = 0x01,
  WSKYN_REFRESH_SETTINGS = 0x02,
  WSKYN_REFRESH_DISPLAY = 0x04,
  WSKYN_REFRESH_METRICS = 0x10,
  WSKYN_REFRESH_FONTS = 0x20,
  WSKYN_REFRESH_ALL = 0xFFFFFFFF,
};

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
  // Called when the element is registered, with the resource module.
  virtual HRESULT OnRegister(HINSTANCE) { return S_OK; }
  // Drops what the refresh flags make stale.
  virtual void Invalidate(DWORD) {}

 private:
  int32_t kind_;
};

// A fixed colour, or (system) the system colour of an index, read once and
// kept until the system colours change.
class CQzWSkynElementColor : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementColor(WSKYN_COLORVALUE value) : CQzWSkynElement(WSKYN_KIND_COLOR), value_(value) {}
  // A skin's colour: the pair evaluated when first asked for (through the
  // manager for the elements it names) and again after every refresh.
  CQzWSkynElementColor(const WSKYN_COLOR_PAIR& pair, CQzWSkynManager* manager);
  static CQzWSkynElementColor* System(int index);
  WSKYN_COLORVALUE Value();
  bool IsSystem() const { return systemIndex_ >= 0; }
  void Invalidate(DWORD flags) override;

 private:
  WSKYN_COLORVALUE value_;
  int systemIndex_ = -1;
  bool cached_ = true;
  bool hasPair_ = false;
  bool evaluating_ = false;  // a colour that names itself, directly or not, reads as 0
  WSKYN_COLOR_PAIR pair_{};
  CQzWSkynManager* manager_ = nullptr;
};

class CQzWSkynElementFont : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementFont(const LOGFONTW& font) : CQzWSkynElement(WSKYN_KIND_FONT), logFont_(font) {}
  ~CQzWSkynElementFont() override;
  const LOGFONTW& LogFont() const { return logFont_; }
  HFONT Font();
  // Fonts are made again after a font-affecting change.
  void Invalidate(DWORD flags) override;

 private:
  LOGFONTW logFont_;
  HFONT font_ = nullptr;
};

// Metric elements: a fixed value, or (system kind) a value the system supplies.
class CQzWSkynElementMetric : public CQzWSkynElement {
 public:
  CQzWSkynElementMetric(bool system, int32_t value) : CQzWSkynElement(WSKYN_KIND_METRIC), system_(system), value_(value) {}
  // A skin's metric from a dimension word; axis 1 turns dialog units across
  // into pixels, 2 down, 0 takes no dialog units.
  static CQzWSkynElementMetric* FromWord(int32_t word, int32_t axis);
  bool IsSystem() const { return system_; }
  int32_t Value() const;
  int32_t Axis() const { return axis_; }

 private:
  bool system_;
  int32_t value_;
  int32_t word_ = 0;
  int32_t axis_ = 0;
  bool fromWord_ = false;
};

// One shared skin image (or its sub-rectangle), drawn with its alpha.
class CQzWSkynElementImage : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementImage(CQzWSkynImageRef* image);
  ~CQzWSkynElementImage() override;
  CQzWSkynImageRef* ImageRef() const { return image_.Get(); }
  // Stretches the image's sub-rectangle over the rectangle.
  HRESULT Draw(HDC dc, const RECT* rect, BYTE opacity = 255) const;

 private:
  CQzPtr<CQzWSkynImageRef> image_;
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

// A plain colour fill (the clear fill when transparent); a skin's holds its
// colour pair and frame.
class CQzWSkynElementColorFill : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementColorFill(WSKYN_COLORVALUE colour) : CQzWSkynElement(WSKYN_KIND_FILL), colour_(colour) {}
  CQzWSkynElementColorFill(const WSKYN_COLOR_PAIR& pair, const WSKYN_FILL_FRAME& frame, CQzWSkynManager* manager);
  WSKYN_COLORVALUE Colour();
  const WSKYN_FILL_FRAME& Frame() const { return frame_; }
  void Invalidate(DWORD) override { pair_.cached = 0; }

 private:
  WSKYN_COLORVALUE colour_;
  bool hasPair_ = false;
  WSKYN_COLOR_PAIR pair_{};
  WSKYN_FILL_FRAME frame_{};
  CQzWSkynManager* manager_ = nullptr;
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

// Registration of new elements, handed to AddApplicationElements. Every
// registration takes the next id (1000 + the number registered); any other id
// is E_INVALIDARG. The manager owns the element from then on, also on failure.
class IQzWSkynManagerAdd {
 public:
  virtual HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) = 0;
  virtual HRESULT AddColor(int32_t id, const wchar_t* name, WSKYN_COLORVALUE value) = 0;
  virtual HRESULT AddMetric(int32_t id, const wchar_t* name, int32_t value) = 0;

 protected:
  ~IQzWSkynManagerAdd() = default;
};

// What the skin reader uses: elements made from a skin and set by name.
class IQzWSkynManagerXMLI {
 public:
  // Replaces the skin's element of the first entry of that name whose built-in
  // has the kind (the manager takes the element); QZSKYN_E_NOELEMENT when
  // there is none, and the caller keeps the element.
  virtual HRESULT SetElement(const wchar_t* name, int32_t kind, CQzWSkynElement* element) = 0;
  // The id of that entry, -1 when there is none.
  virtual int32_t FindElementId(const wchar_t* name, int32_t kind) = 0;
  // The dialog-unit axis of the metric of that name (0: none);
  // QZSKYN_E_NOELEMENT when there is no metric of the name.
  virtual HRESULT GetMetricAxis(const wchar_t* name, int32_t* axis) = 0;
  // Unregistered elements the caller owns until it sets them.
  virtual HRESULT CreateMetric(CQzWSkynElement** out, int32_t word, int32_t axis) = 0;
  virtual HRESULT CreateColor(CQzWSkynElement** out, const WSKYN_COLOREX& colour) = 0;
  virtual HRESULT CreateColorFill(CQzWSkynElement** out, const WSKYN_COLOREX& colour,
                                  const WSKYN_FILL_FRAME& frame) = 0;
  // An unregistered image element of the skin's file and sub-rectangle, its
  // image shared with every element of the same file, sub-rectangle and effect.
  virtual HRESULT CreateImage(CQzWSkynElement** out, const WSKYN_IMAGE_REF_DEF& definition,
                              const CQzWSkynSkinSource* source) = 0;

 protected:
  ~IQzWSkynManagerXMLI() = default;
};

// Drawing and control of the manager, used by windows and by the framework.
class IQzWSkynManagerDCI {
 public:
  virtual ~IQzWSkynManagerDCI() = default;
  virtual HRESULT DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) = 0;
  virtual QZDIB* GetScratchDib(int width, int height) = 0;
  virtual tXPTHEME* GetThemeData() = 0;
  virtual WSKYN_COLORVALUE GetColorValue(int32_t id) = 0;
  virtual CQzWSkynElementFont* GetFontElement(int32_t id, CQzWSkynElementFont** element) = 0;
  virtual HRESULT DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                                    const WSKYN_DRAW_OPTIONS* options) = 0;
  // 0 the halftone brush.
  virtual HGDIOBJ GetGdiObject(int index) = 0;
  // Hook: registers the application's own elements after the built-ins.
  virtual HRESULT AddAppElements(IQzWSkynManagerAdd* add) = 0;
  // Hook: the end of every refresh; broadcast asks the windows to repaint.
  virtual void OnSkinChanged(DWORD flags, BOOL broadcast) = 0;
  virtual BOOL OverrideSystemMetric(int32_t id, int32_t* value) = 0;
  virtual HRESULT AddSystemMetric(int32_t id, const wchar_t* name) = 0;
};

class CQzWSkynManager : public IQzWSkynManagerDCI,
                        public IQzWSkynManagerXMLI,
                        public IQzWSkynManagerAdd,
                        public IQzSkinManager,
                        public IQzPaintBuffer {
 public:
  static constexpr int32_t kFirstId = 1000;

  CQzWSkynManager();
  ~CQzWSkynManager() override;
  CQzWSkynManager(const CQzWSkynManager&) = delete;
  CQzWSkynManager& operator=(const CQzWSkynManager&) = delete;

  // Builds the registry (built-ins, then the application's), theme state,
  // halftone brush and skins folder; runs Cleanup and returns the error on failure.
  HRESULT Init(const WSKYN_START* config) override;
  void Cleanup() override;
  bool IsStarted() const { return started_; }

  // Loads the skin file (zip archive) or folder of that name under the skins
  // folder; an empty name goes back to the built-ins. QZSKYN_E_NOSKIN before
  // Init, or for a name that is neither (logged; the current skin stays).
  HRESULT LoadSkin(const wchar_t* name, CQzErrorLog* log) override;
  HRESULT ReloadSkin(CQzErrorLog* log);
  const std::wstring& CurrentSkinName() const { return skinName_; }
  const wchar_t* SkinsFolder() const { return skinsFolder_; }
  // Tells every element what changed; nested refreshes do nothing.
  void Refresh(DWORD flags, BOOL broadcast);
  // System colour, setting, display and theme changes of a top-level window.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // IQzWSkynManagerDCI
  HRESULT DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) override;
  QZDIB* GetScratchDib(int width, int height) override;
  tXPTHEME* GetThemeData() override;
  WSKYN_COLORVALUE GetColorValue(int32_t id) override;
  CQzWSkynElementFont* GetFontElement(int32_t id, CQzWSkynElementFont** element) override;
  HRESULT DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                            const WSKYN_DRAW_OPTIONS* options) override;
  HGDIOBJ GetGdiObject(int index) override;
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override;
  void OnSkinChanged(DWORD flags, BOOL broadcast) override;
  BOOL OverrideSystemMetric(int32_t id, int32_t* value) override;
  HRESULT AddSystemMetric(int32_t id, const wchar_t* name) override;

  // IQzWSkynManagerAdd
  HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) override;
  HRESULT AddColor(int32_t id, const wchar_t* name, WSKYN_COLORVALUE value) override;
  HRESULT AddMetric(int32_t id, const wchar_t* name, int32_t value) override;

  // IQzWSkynManagerXMLI
  HRESULT SetElement(const wchar_t* name, int32_t kind, CQzWSkynElement* element) override;
  int32_t FindElementId(const wchar_t* name, int32_t kind) override;
  HRESULT GetMetricAxis(const wchar_t* name, int32_t* axis) override;
  HRESULT CreateMetric(CQzWSkynElement** out, int32_t word, int32_t axis) override;
  HRESULT CreateColor(CQzWSkynElement** out, const WSKYN_COLOREX& colour) override;
  HRESULT CreateColorFill(CQzWSkynElement** out, const WSKYN_COLOREX& colour, const WSKYN_FILL_FRAME& frame) override;
  HRESULT CreateImage(CQzWSkynElement** out, const WSKYN_IMAGE_REF_DEF& definition,
                      const CQzWSkynSkinSource* source) override;

  // The skin's element for the id when a skin set one, else the built-in one;
  // null for an id below 1000 or past the last.
  CQzWSkynElement* FindElement(int32_t id);
  CQzWSkynElement* GetBuiltInElement(int32_t id);
  // The first entry registered under the name (compared with case), -1 when none.
  int32_t FindElementId(const wchar_t* name);
  // Replaces the skin's element of an id (the manager owns it).
  HRESULT SetSkinElement(int32_t id, CQzWSkynElement* element);
  // {kind of the current element, name, 1 when a skin's element is set}; {-1, "", 0} for no entry.
  void DescribeElement(int32_t id, int32_t* kind, std::wstring* name, int* overridden);
  // {1000, 999 + count}, or {-1, -1} before Init.
  void GetIdRange(int32_t* first, int32_t* last) const;
  // A metric element's value in pixels; 0 when the id is not a metric.
  int32_t GetMetric(int32_t id);
  // The shared back buffer of the windows' buffered painting.
  HBITMAP Acquire(HDC dc, int width, int height) override;
  void RealizePalette(HDC target) override;
  const CQzWSkynCachedPaintInfo* PaintBuffer() const { return paintBuffer_.Get(); }
  int ElementRowCount() const { return static_cast<int>(rows_.size()); }
  int RefreshCount() const { return refreshCount_; }
  CQzWSkynImageRefList& ImageRefs() { return imageRefs_; }

 protected:
  // Applies the skin's description ("Skyns.xml") from the source through the
  // XMLI operations (skins/skynxmlapply.h).
  virtual HRESULT ReadSkin(CQzWSkynSkinSource* source, CQzErrorLog* log);

 private:
  struct Row {
    std::wstring name;
    CQzWSkynElement* builtin;
    CQzWSkynElement* skin;
  };
  Row* RowOf(int32_t id);
  void ReleaseAll();
  void DropSkinElements();
  HRESULT AddBuiltinElements();

  bool started_ = false;
  bool refreshing_ = false;
  int refreshCount_ = 0;
  WSKYN_START config_{};
  HDRAWDIB drawDib_ = nullptr;
  tXPTHEME theme_{};
  std::vector<Row> rows_;
  bool registryMade_ = false;
  CQzWSkynImageRefList imageRefs_;
  HGDIOBJ gdiObjects_[1] = {};
  QZDIB* scratch_ = nullptr;
  CQzPtr<CQzWSkynCachedPaintInfo> paintBuffer_;
  wchar_t skinsFolder_[MAX_PATH] = {};
  std::wstring skinName_;
};

// The id of the skin's colour element of a system colour index (0 to 30), 0 for another index.
int32_t WSkyn_ColourIdOfIndex(int index);
