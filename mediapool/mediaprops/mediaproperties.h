// The media Properties sheet: the media page (tape name, time code, and per
// video stream field order, pixel aspect ratio, alpha with its background
// colour, rotation, frame rate and the stereoscopic layout), the page of
// generated media (frame size, rate and length) and the general page (what
// the file-I/O manager tells of the file). Nothing reaches the media before
// OK; OK applies inside the sheet's one undo step.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <cstdint>
#include <vector>

struct QZMEDIA;
struct QZPROJECT;
struct QZEVENT;

// Page templates.
enum : WORD {
  kMediaPageTemplate = 212,
  kGeneratedMediaPageTemplate = 217,
  kGeneralFilePageTemplate = 208,
};
// Media page items.
enum : WORD {
  kMediaPageFieldOrder = 1536,
  kMediaPageAlpha = 1538,
  kMediaPageTimecode = 1540,
  kMediaPageCustomTimecode = 1541,
  kMediaPageAttributes = 1542,
  kMediaPageWidth = 1543,
  kMediaPageHeight = 1544,
  kMediaPageBackgroundLabel = 1547,
  kMediaPageStream = 1549,
  kMediaPageFileName = 1550,
  kMediaPageBackground = 1551,
  kMediaPageFileTimecode = 1552,
  kMediaPageProfileBar = 1553,
  kMediaPagePixelAspect = 1555,
  kMediaPageStreamLabel = 1565,
  kMediaPageAttributesLabel = 1567,
  kMediaPageSizeLabel = 1630,
  kMediaPageLengthLabel = 1631,
  kMediaPageRateLabel = 1632,
  kMediaPageWidthSpin = 1633,
  kMediaPageHeightSpin = 1634,
  kMediaPageTimes = 1635,
  kMediaPageTimeFormat = 1636,
  kMediaPageTapeName = 1638,
  kMediaPageFormat = 1764,
  kMediaPageFrameRate = 1795,
  kMediaPageRateValue = 1911,
  kMediaPageLength = 1912,
  kMediaPageTimecodeGroup = 1910,
  kMediaPageRotation = 2071,
  kMediaPageStereoLabel = 2208,
  kMediaPageStereo = 2209,
  kMediaPageStereoSwap = 2210,
  kMediaPageSaveProfile = 65006,
  kGeneralFilePageText = 1997,
};
constexpr int kUndoOpMediaProperties = 1104;

struct StreamPageRecord {
  int32_t type;  // the stream's type, 0 for an offline or unavailable one
  double sampleRate;
  int32_t bitsPerSample;
  int32_t fieldOrder;  // 0 progressive, 1 upper first, 2 lower first
  int32_t rotation;    // quarter turns clockwise
  int32_t alphaMode;   // -1 undefined .. 3
  float background[4];
  int32_t stereoMode, stereoSwap;
  int32_t aspectIndex;  // -1: typed
  double pixelAspect;
  int32_t aspectDirty;
  int32_t bitsPerPixel;
  GUID profileKey;
  int32_t rateIndex;
  double frameRate;
  int32_t rateDirty;
  int32_t width, height;
  int32_t widthDirty, heightDirty;
  int32_t lengthDirty;
  int64_t length;
};

struct MediaPageRecord {
  int32_t centre;
  int32_t eventMode;
  QZEVENT* event;
  QZMEDIA* media;
  QZPROJECT* project;
  std::vector<StreamPageRecord> streams;
  int32_t useFileTimecode;
  int64_t customTimecode;
  int32_t timecodeDirty;
  int32_t timeFormat;
  int32_t selected;  // the stream shown, -1 for none
  bool filling;
};

// Shows the sheet modally. E_INVALIDARG for a null media, E_UNEXPECTED when
// a page cannot be made, the undo calls' failure; else the result of
// recording the media (0). Without undo the sheet runs inside the caller's step.
// `project` the media's project (null: the current one).
HRESULT MediaProperties_ShowDialog(HWND parent, QZMEDIA* media, BOOL withUndo, QZPROJECT* project = nullptr);
// The page templates and procedures, also for the event sheet.
const DLGTEMPLATE* MediaPage_Template(bool generated);
const DLGTEMPLATE* GeneralFilePage_Template();
INT_PTR CALLBACK MediaPage_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GeneralFilePage_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the pages of the sheet for the media into `pages` (one or two, the
// page record shared); false when none can be made.
bool MediaProperties_AddPages(MediaPageRecord* record, std::vector<HPROPSHEETPAGE>* pages);
BOOL MediaPage_OnInitDialog(MediaPageRecord* record, HWND dialog);
// Writes the page back into the media under the modify lock: 1 when something changed.
int MediaPage_Apply(MediaPageRecord* record, HWND dialog);
// Parses typed numbers as the page does: the value clamped to [low, high]
// and snapped to a table value within `snap`; the index of that value or -1.
int MediaPage_SnapValue(double* value, double low, double high, const double* table, int count, double snap);
