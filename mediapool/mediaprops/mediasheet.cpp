// The media Properties sheet: its page templates, the general page and the
// sheet around them in one undo step.
#include <commctrl.h>

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/loopinfo.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/streamtexts.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// WS_CAPTION is there for its text: MakePage sets no title flag of its own, so the property sheet
// takes each tab's label from the caption in the template.
constexpr UINT IDS_PROPERTIES = 1825, IDS_FILE_PROPERTIES = 16416;
constexpr DWORD kPageStyle = DS_SETFONT | WS_CHILD | WS_DISABLED | WS_CAPTION;
// CBS_DROPDOWNLIST limits the user to the listed entries; kTyped below also accepts typed numbers.
// In both, the height given in the template covers the dropped-down list, which is why the combo
// boxes ask for 80 to 200 units in a 16-unit row.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kTyped = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
// The WORD form of -1, shared by labels that no code needs to look up. A label that has to be
// reached by id gets one of its own.
constexpr WORD kNoId = 0xFFFF;

// Falls back to the built-in English text when the string table gives null or an empty string, so
// a caption is not left blank.
std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// Lays out both variants of the media page from one list of items. The variants do not hold the
// same controls, so code working on the page must cope with GetDlgItem returning null for the
// other variant's items. The caller owns the returned builder.
DialogTemplateBuilder* BuildMediaPage(bool generated) {
  auto* b = new DialogTemplateBuilder(kPageStyle, 280, 250, generated ? L"Generated Media" : L"Media");
  b->Add(L"Static", L"File name:", kNoId, SS_LEFT | WS_VISIBLE, 7, 9, 50, 10);
  b->Add(L"Static", L"", kMediaPageFileName, SS_LEFT | SS_PATHELLIPSIS | SS_SUNKEN | WS_VISIBLE, 60, 8, 213, 11);
  b->Add(L"Static", L"Tape name:", kNoId, SS_LEFT | WS_VISIBLE, 7, 25, 50, 10);
  b->Add(L"Edit", L"", kMediaPageTapeName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 60, 23, 213, 12);
  b->Add(L"Button", L"Timecode", kMediaPageTimecodeGroup, BS_GROUPBOX | WS_VISIBLE, 7, 39, 266, 42);
  // WS_GROUP here and again on the time code edit below encloses exactly the two radio buttons.
  // That makes them exclude each other and lets the arrow keys move between them; an item inserted
  // here without care would join the group.
  b->Add(L"Button", L"Use timecode in file", kMediaPageFileTimecode,
         BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 14, 50, 120, 10);
  b->Add(L"Button", L"Use custom timecode:", kMediaPageCustomTimecode, BS_AUTORADIOBUTTON | WS_VISIBLE, 14, 64, 86, 10);
  b->Add(L"Edit", L"", kMediaPageTimecode, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 102, 62, 70,
         12);
  b->Add(L"ComboBox", L"", kMediaPageTimeFormat, kList | WS_VISIBLE, 176, 62, 92, 150);
  b->Add(L"Static", L"Stream:", kMediaPageStreamLabel, SS_LEFT | WS_VISIBLE, 7, 89, 50, 10);
  b->Add(L"ComboBox", L"", kMediaPageStream, kList | WS_VISIBLE, 60, 87, 110, 100);
  b->Add(L"Static", L"Attributes:", kMediaPageAttributesLabel, SS_LEFT | WS_VISIBLE, 7, 104, 50, 10);
  b->Add(L"Static", L"", kMediaPageAttributes, SS_LEFT | WS_VISIBLE, 60, 104, 213, 18);
  b->Add(L"Static", L"", kMediaPageFormat, SS_LEFT | WS_VISIBLE, 60, 122, 213, 10);
  // From here y is a running row position, since the two variants have different rows. File media:
  // rate 136, field order 152, aspect 168, alpha 184, rotation 200, stereo 216. Generated media:
  // field order 136 to rotation 184, then size 200, rate 216 and length 232, whose edit ends at
  // 244 of the page's 250 units. One more row would not fit there.
  int y = 136;
  if (!generated) {
    b->Add(L"Static", L"Frame rate:", kNoId, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
    b->Add(L"ComboBox", L"", kMediaPageFrameRate, kTyped | WS_VISIBLE, 60, y, 150, 150);
    y += 16;
  }
  b->Add(L"Static", L"Field order:", kNoId, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
  b->Add(L"ComboBox", L"", kMediaPageFieldOrder, kList | WS_VISIBLE, 60, y, 150, 80);
  y += 16;
  b->Add(L"Static", L"Pixel aspect:", kNoId, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
  b->Add(L"ComboBox", L"", kMediaPagePixelAspect, kTyped | WS_VISIBLE, 60, y, 150, 200);
  y += 16;
  b->Add(L"Static", L"Alpha channel:", kNoId, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
  b->Add(L"ComboBox", L"", kMediaPageAlpha, kList | WS_VISIBLE, 60, y, 110, 80);
  b->Add(L"Static", L"Background:", kMediaPageBackgroundLabel, SS_LEFT | WS_VISIBLE, 176, y + 2, 44, 10);
  b->Add(L"Button", L"", kMediaPageBackground, BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, 222, y, 30, 13);
  y += 16;
  b->Add(L"Static", L"Rotation:", kNoId, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
  b->Add(L"ComboBox", L"", kMediaPageRotation, kList | WS_VISIBLE, 60, y, 150, 80);
  y += 16;
  if (!generated) {
    b->Add(L"Static", L"Stereo 3D:", kMediaPageStereoLabel, SS_LEFT | WS_VISIBLE, 7, y + 2, 52, 10);
    b->Add(L"ComboBox", L"", kMediaPageStereo, kList | WS_VISIBLE, 60, y, 110, 100);
    b->Add(L"Button", L"Swap left/right", kMediaPageStereoSwap, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 176, y + 1,
           90, 10);
  } else {
    b->Add(L"Static", L"Frame size:", kMediaPageSizeLabel, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
    b->Add(L"Edit", L"", kMediaPageWidth, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 60, y, 40, 12);
    // Without UDS_AUTOBUDDY, the spin button is not tied to the edit before it by item order;
    // UDM_SETBUDDY makes that link, and UDS_SETBUDDYINT then writes the number into the edit.
    b->Add(L"msctls_updown32", L"", kMediaPageWidthSpin, UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_VISIBLE,
           100, y, 10, 12);
    b->Add(L"Static", L"x", kMediaPageTimes, SS_CENTER | WS_VISIBLE, 112, y + 2, 8, 10);
    b->Add(L"Edit", L"", kMediaPageHeight, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 122, y, 40, 12);
    b->Add(L"msctls_updown32", L"", kMediaPageHeightSpin, UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_VISIBLE,
           162, y, 10, 12);
    y += 16;
    b->Add(L"Static", L"Frame rate:", kMediaPageRateLabel, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
    b->Add(L"Static", L"", kMediaPageRateValue, SS_LEFT | WS_VISIBLE, 60, y + 2, 100, 10);
    y += 16;
    b->Add(L"Static", L"Length:", kMediaPageLengthLabel, SS_LEFT | WS_VISIBLE, 7, y + 2, 50, 10);
    b->Add(L"Edit", L"", kMediaPageLength, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 60, y, 80, 12);
  }
  return b;
}

DialogTemplateBuilder* BuildGeneralPage() {
  auto* b = new DialogTemplateBuilder(kPageStyle, 280, 250, L"General");
  b->Add(L"Edit", L"", kGeneralFilePageText,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 7, 266,
         236);
  return b;
}

// The general page's record: the media and the display name it was opened with.
struct GeneralPageRecord {
  QZMEDIA* media;
  wchar_t name[MAX_PATH];
};

// Builds the general page's text line by line and leaves out what cannot be obtained. The name and
// path lines are always present. Lines end in CR LF because a multiline edit control needs both.
std::wstring FileDescription(QZMEDIA* media, const wchar_t* name) {
  std::wstring out = std::wstring(L"Name: ") + name + L"\r\n";
  QZMEDIA* source = media;
  // Pseudo media reports the path, size and date of its source media. If the source cannot be had,
  // its own path is used. The format and stream lines further down still come from the media
  // itself.
  if (media->IsPseudo()) {
    QZMEDIA* parent = nullptr;
    if (SUCCEEDED(media->GetSourceMedia(&parent, nullptr, nullptr, nullptr)) && parent) source = parent;
  }
  out += std::wstring(L"Path: ") + source->path + L"\r\n";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(source->path, GetFileExInfoStandard, &data)) {
    // The high half must be widened before the shift, as shifting a 32-bit value by 32 is
    // undefined. A high half of 1 and a low half of 0 give 4294967296 bytes.
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out += QzFormat(L"Size: %I64u bytes\r\n", size);
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&data.ftLastWriteTime, &utc);
    // File times are UTC. This conversion applies the daylight saving rule for the file's own
    // date, not today's, so the hour shown does not move with the season.
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    wchar_t date[64] = {}, time[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, 64);
    out += std::wstring(L"Modified: ") + date + L" " + time + L"\r\n";
  }
  IQzReadFile* reader = nullptr;
  // Offline media is not opened at all. For the rest, a failed open only costs the format line.
  if (!(media->flags & QZMEDIA_F_OFFLINE) && SUCCEEDED(Media_OpenReader(media, &reader)) && reader) {
    wchar_t format[MAX_PATH] = {};
    if (SUCCEEDED(reader->GetFileText(format, MAX_PATH, 0)) && format[0])
      out += std::wstring(L"Format: ") + format + L"\r\n";
    reader->Release();
  }
  for (int i = 0; i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    const std::wstring attributes = MediaStream_GetLoopAwareAttributesText(&media->streams[i]);
    // A stream without attribute text gets no line, not even its length.
    if (attributes.empty()) continue;
    out += std::wstring(s.type == kMediaStreamVideo ? L"Video: " : L"Audio: ") + attributes + L", " +
           Media_LengthText(s.length) + L"\r\n";
  }
  if (media->flags & QZMEDIA_F_OFFLINE) out += L"The media is offline.\r\n";
  return out;
}

// Returns null for a missing template or a failed creation. The page keeps pointers to the
// template and to whatever param refers to, so both must outlive the page.
HPROPSHEETPAGE MakePage(const DLGTEMPLATE* t, DLGPROC proc, LPARAM param) {
  if (!t) return nullptr;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DLGINDIRECT;
  page.hInstance = GetModuleHandleW(nullptr);
  page.pResource = t;
  page.pfnDlgProc = proc;
  page.lParam = param;
  return CreatePropertySheetPageW(&page);
}

// Static because the page reads it through a pointer when its dialog is created, which is after
// MediaProperties_AddPages has returned. It holds one media at a time: each call for file media
// overwrites it.
GeneralPageRecord g_general{};

}  // namespace

// Both variants are built on the first call and kept for the life of the process, since
// PSP_DLGINDIRECT pages use the template memory in place.
const DLGTEMPLATE* MediaPage_Template(bool generated) {
  static DialogTemplateBuilder* media = BuildMediaPage(false);
  static DialogTemplateBuilder* made = BuildMediaPage(true);
  return (generated ? made : media)->Template();
}

const DLGTEMPLATE* GeneralFilePage_Template() {
  static DialogTemplateBuilder* general = BuildGeneralPage();
  return general->Template();
}

INT_PTR CALLBACK GeneralFilePage_DlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // For a property page, the lParam of WM_INITDIALOG points to the PROPSHEETPAGE, not to the
    // record; the record is in that structure's own lParam.
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    const auto* record = reinterpret_cast<const GeneralPageRecord*>(page->lParam);
    if (record && record->media)
      SetDlgItemTextW(dialog, kGeneralFilePageText, FileDescription(record->media, record->name).c_str());
    return TRUE;
  }
  // The page is read-only, so it accepts OK at once. The answer goes through DWLP_MSGRESULT
  // because the TRUE returned only says that the message was handled.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

bool MediaProperties_AddPages(MediaPageRecord* record, std::vector<HPROPSHEETPAGE>* pages) {
  QZMEDIA* media = record->media;
  const bool generated = (media->flags & QZMEDIA_F_GENERATED) != 0;
  HPROPSHEETPAGE page = MakePage(MediaPage_Template(generated), MediaPage_DlgProc, reinterpret_cast<LPARAM>(record));
  if (!page) return false;
  pages->push_back(page);
  // Generated media has no general page, so g_general is left untouched.
  if (generated) return true;
  g_general.media = media;
  QZMEDIA* shown = media;
  if (media->IsPseudo()) {
    QZMEDIA* parent = nullptr;
    if (SUCCEEDED(media->GetSourceMedia(&parent, nullptr, nullptr, nullptr)) && parent) shown = parent;
  }
  shown->GetName(g_general.name, MAX_PATH, kMediaNameFull);
  page = MakePage(GeneralFilePage_Template(), GeneralFilePage_DlgProc, reinterpret_cast<LPARAM>(&g_general));
  if (!page) {
    // Destroys everything in the vector, including pages the caller had put there before. After
    // this failure the caller has nothing left to free.
    for (HPROPSHEETPAGE p : *pages) DestroyPropertySheetPage(p);
    pages->clear();
    return false;
  }
  pages->push_back(page);
  return true;
}

HRESULT MediaProperties_ShowDialog(HWND parent, QZMEDIA* media, BOOL withUndo, QZPROJECT* project) {
  if (!media) return E_INVALIDARG;
  MediaPageRecord record{};
  record.centre = 1;
  record.media = media;
  record.project = project ? project : App_CurrentProject;
  record.selected = -1;
  std::vector<HPROPSHEETPAGE> pages;
  if (!MediaProperties_AddPages(&record, &pages)) return E_UNEXPECTED;
  const std::wstring caption = Text(IDS_PROPERTIES, L"Properties");
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  // Without an Apply button, OK is what sends PSN_APPLY to the pages.
  header.dwFlags = PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = GetModuleHandleW(nullptr);
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(pages.size());
  header.phpage = pages.data();
  // PropertySheetW is modal here and returns after the sheet has closed, so the record, caption
  // and page array can live on this stack frame. It also destroys the pages, so only paths that
  // never reach it call DestroyPropertySheetPage.
  if (!withUndo || !record.project) {
    PropertySheetW(&header);
    return S_OK;
  }
  HRESULT hr = UndoBegin(record.project, kUndoOpMediaProperties, nullptr);
  if (FAILED(hr)) {
    for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
    return hr;
  }
  // The media is recorded before the sheet opens, while it still has its state from before the
  // edits. If recording fails, the sheet is not shown and the step just begun is still closed,
  // this time with TRUE.
  const HRESULT recorded = UndoRecordMedia(record.project, kUndoKindMedia, media);
  if (FAILED(recorded)) {
    for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
    UndoEnd(record.project, TRUE);
    return recorded;
  }
  PropertySheetW(&header);
  UndoEnd(record.project, FALSE);
  return recorded;
}
