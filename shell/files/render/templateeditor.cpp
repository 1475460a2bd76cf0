/*
 * Shows a modal dialog over a private copy of a render template and hands back an edited template
 * only once it passes the checks. TemplateEditorDlg_Run puts that copy and the caller's result
 * pointer in an EditorState on its stack, and EditorProc keeps the address in the dialog's user
 * data. Fill loads the controls once at start. On OK, Read parses them into a second copy, so a
 * refused attempt changes neither the state nor the caller's template.
 */
#include "shell/files/render/templateeditor.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/templatestore.h"
#include "shell/app/programstate.h"

namespace {

constexpr wchar_t kCustomSuffix[] = L" (custom)";
// The list index is the stored value: Fill selects by fieldWord and Read writes the index back, so
// a reordering would change what templates mean.
constexpr const wchar_t* kFieldOrders[] = {L"Progressive", L"Upper field first", L"Lower field first"};
// Same order as the kTemplateSample values, which Fill and Read use as list indexes.
constexpr const wchar_t* kSampleFormats[] = {L"16-bit PCM", L"24-bit PCM", L"32-bit PCM", L"32-bit float"};
constexpr wchar_t kNeedName[] = L"The template needs a name.";
constexpr wchar_t kOutOfRange[] = L"A setting is out of range for this format.";
constexpr wchar_t kBuiltInName[] = L"A template of the format has this name: choose another.";

struct EditorState {
  QZTEMPLATE working;
  QZTEMPLATE* result;
};

std::wstring Text(HWND dialog, int id) {
  wchar_t buffer[kQzTemplateDescriptionChars] = L"";
  GetDlgItemTextW(dialog, id, buffer, kQzTemplateDescriptionChars);
  return buffer;
}

// Ten significant digits without trailing zeros: 1920 shows as "1920", 30000/1001 as
// "29.97002997".
void SetNumber(HWND dialog, int id, double value) {
  wchar_t text[32];
  swprintf(text, 32, L"%.10g", value);
  SetDlgItemTextW(dialog, id, text);
}

// The number must take up the whole text: "25 fps" and an empty box both fail. *value is written
// even then, so callers need a target they can discard.
bool ReadNumber(HWND dialog, int id, double* value) {
  const std::wstring text = Text(dialog, id);
  wchar_t* end = nullptr;
  *value = wcstod(text.c_str(), &end);
  return !text.empty() && end && *end == L'\0';
}

void Fill(HWND dialog, const QZTEMPLATE& t) {
  std::wstring name = t.name;
  // Read refuses built-in names, so a built-in "Default" is offered as "Default (custom)".
  if (!QzFio_IsCustomTemplate(&t)) name += kCustomSuffix;  // a built-in's name stays the built-in's
  SetDlgItemTextW(dialog, IDC_TEMPLATE_NAME, name.substr(0, kQzTemplateNameChars - 1).c_str());
  SetDlgItemTextW(dialog, IDC_TEMPLATE_DESCRIPTION, t.description);
  for (const wchar_t* f : kFieldOrders)
    SendDlgItemMessageW(dialog, IDC_TEMPLATE_FIELD_ORDER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  for (const wchar_t* f : kSampleFormats)
    SendDlgItemMessageW(dialog, IDC_TEMPLATE_SAMPLE_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  // Controls of an absent stream stay disabled, their number boxes unfilled, and Read skips them.
  const bool video = t.videoStreams != 0, audio = t.audioStreams != 0;
  // DV frames have their standard's size.
  const bool fixedSize = t.compression == QzFourCC_DVSD;
  for (int id : {IDC_TEMPLATE_WIDTH, IDC_TEMPLATE_HEIGHT})
    EnableWindow(GetDlgItem(dialog, id), video && !fixedSize);
  for (int id : {IDC_TEMPLATE_FRAME_RATE, IDC_TEMPLATE_PIXEL_ASPECT, IDC_TEMPLATE_FIELD_ORDER, IDC_TEMPLATE_QUALITY})
    EnableWindow(GetDlgItem(dialog, id), video);
  for (int id : {IDC_TEMPLATE_SAMPLE_RATE, IDC_TEMPLATE_CHANNELS, IDC_TEMPLATE_SAMPLE_FORMAT})
    EnableWindow(GetDlgItem(dialog, id), audio);
  if (video) {
    SetNumber(dialog, IDC_TEMPLATE_WIDTH, t.width);
    SetNumber(dialog, IDC_TEMPLATE_HEIGHT, t.height);
    SetNumber(dialog, IDC_TEMPLATE_FRAME_RATE, t.videoExtension.frameRate);
    SetNumber(dialog, IDC_TEMPLATE_PIXEL_ASPECT, t.videoExtension.pixelAspect);
    SetNumber(dialog, IDC_TEMPLATE_QUALITY, t.quality);
    SendDlgItemMessageW(dialog, IDC_TEMPLATE_FIELD_ORDER, CB_SETCURSEL, WPARAM(t.videoExtension.fieldWord), 0);
  }
  if (audio) {
    const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(&t);
    SetNumber(dialog, IDC_TEMPLATE_SAMPLE_RATE, w->nSamplesPerSec);
    SetNumber(dialog, IDC_TEMPLATE_CHANNELS, w->nChannels);
    const bool isFloat = w->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // Float is decided by the tag alone; for other tags, any depth but 24 or 32 selects 16-bit
    // PCM.
    const int format = isFloat ? kTemplateSampleFloat32
                               : w->wBitsPerSample == 24 ? kTemplateSamplePcm24
                                                         : w->wBitsPerSample == 32 ? kTemplateSamplePcm32 : kTemplateSamplePcm16;
    SendDlgItemMessageW(dialog, IDC_TEMPLATE_SAMPLE_FORMAT, CB_SETCURSEL, WPARAM(format), 0);
  }
}

// The dialog's settings over the working copy; false with the reason shown.
bool Read(HWND dialog, QZTEMPLATE* t) {
  const std::wstring name = Text(dialog, IDC_TEMPLATE_NAME);
  if (name.empty()) {
    SetDlgItemTextW(dialog, IDC_TEMPLATE_STATUS, kNeedName);
    return false;
  }
  if (QzFio_IsBuiltInTemplateName(t->classId, name.c_str())) {
    SetDlgItemTextW(dialog, IDC_TEMPLATE_STATUS, kBuiltInName);
    return false;
  }
  lstrcpynW(t->name, name.c_str(), kQzTemplateNameChars);
  lstrcpynW(t->description, Text(dialog, IDC_TEMPLATE_DESCRIPTION).c_str(), kQzTemplateDescriptionChars);
  // After the first failure the remaining number boxes are not read; every failure ends in the
  // same out-of-range message.
  bool ok = true;
  double v = 0;
  if (t->videoStreams) {
    if (t->compression != QzFourCC_DVSD) {
      // Stores the truncated number and compares it with the typed one: 1920 passes, 1920.5 is
      // stored as 1920 and fails.
      ok = ok && ReadNumber(dialog, IDC_TEMPLATE_WIDTH, &v) && (t->width = int32_t(v)) == v;
      ok = ok && ReadNumber(dialog, IDC_TEMPLATE_HEIGHT, &v) && (t->height = int32_t(v)) == v;
    }
    ok = ok && ReadNumber(dialog, IDC_TEMPLATE_FRAME_RATE, &t->videoExtension.frameRate);
    ok = ok && ReadNumber(dialog, IDC_TEMPLATE_PIXEL_ASPECT, &t->videoExtension.pixelAspect);
    ok = ok && ReadNumber(dialog, IDC_TEMPLATE_QUALITY, &v) && (t->quality = int32_t(v)) == v;
    const LRESULT field = SendDlgItemMessageW(dialog, IDC_TEMPLATE_FIELD_ORDER, CB_GETCURSEL, 0, 0);
    // Without a selection, as when the starting fieldWord is not in the list, the template keeps
    // its value.
    if (field != CB_ERR) t->videoExtension.fieldWord = int32_t(field);
  }
  if (ok && t->audioStreams) {
    WAVEFORMATEX w = *QzFio_TemplateWaveFormat(t);
    double rate = 0, channels = 0;
    // These bounds keep the later narrowing in range: 64 channels of 32 bits make a 256-byte
    // block, and at 1,000,000 Hz 256,000,000 bytes per second, which fits a DWORD.
    ok = ReadNumber(dialog, IDC_TEMPLATE_SAMPLE_RATE, &rate) && ReadNumber(dialog, IDC_TEMPLATE_CHANNELS, &channels) &&
         rate >= 1 && rate <= 1e6 && channels >= 1 && channels <= 64;
    const LRESULT format = SendDlgItemMessageW(dialog, IDC_TEMPLATE_SAMPLE_FORMAT, CB_GETCURSEL, 0, 0);
    if (ok) {
      w.wFormatTag = format == kTemplateSampleFloat32 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
      w.wBitsPerSample = format == kTemplateSamplePcm24 ? 24 : format == kTemplateSamplePcm16 ? 16 : 32;
      w.nChannels = WORD(channels);
      w.nSamplesPerSec = DWORD(rate);
      // 24-bit stereo gives 2 * 24 / 8 = 6 bytes a block, so 288,000 bytes per second at 48,000
      // Hz.
      w.nBlockAlign = WORD(w.nChannels * w.wBitsPerSample / 8);
      w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
      // The local copy holds only the base structure, so no extra format bytes may be announced.
      w.cbSize = 0;
      ok = SUCCEEDED(QzFio_SetTemplateWaveFormat(t, &w));
    }
  }
  if (!ok || FAILED(QzFio_CheckTemplate(t, sizeof(*t)))) {
    SetDlgItemTextW(dialog, IDC_TEMPLATE_STATUS, kOutOfRange);
    return false;
  }
  return true;
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores it, as some messages arrive earlier; only the OK branch relies
  // on it.
  auto* s = reinterpret_cast<EditorState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<EditorState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Fill(dialog, s->working);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          // Starts again from the untouched working copy, dropping whatever a failed Read left
          // behind.
          QZTEMPLATE edited = s->working;
          if (Read(dialog, &edited)) {
            *s->result = edited;
            EndDialog(dialog, IDOK);
          }
          return TRUE;
        }
        // Esc and the window's close button arrive here too; the result stays unwritten.
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR TemplateEditorDlg_Run(HWND owner, const QZTEMPLATE* start, QZTEMPLATE* result) {
  if (!start || !result || start->size != sizeof(QZTEMPLATE)) return IDCANCEL;
  // Copying first lets start and result be the same object. The state outlives the dialog because
  // DialogBoxParamW returns only after it closes.
  EditorState state{*start, result};
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TEMPLATE_EDITOR), owner, EditorProc,
                         reinterpret_cast<LPARAM>(&state));
}
