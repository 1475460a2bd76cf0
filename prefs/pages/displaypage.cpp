/*
 * Runs a Preferences page that edits colours, icon levels and frame layout switches while leaving
 * the live settings alone until the sheet applies them. WM_INITDIALOG loads g_work from the
 * globals, fills the lists and shows the values; later command, scroll and draw messages read and
 * change g_work, while the layout switches go to the sheet's context. The three drop-downs share
 * one colour array: a drop-down picks a slot, and its owner-drawn button shows that slot and opens
 * the picker on it. Change flags in g_work tell DisplayPageApply which globals to write and
 * whether to reload the skin.
 */
#include "prefs/pages/displaypage.h"

#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "mediapool/prefs/prefsupport.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "skins/skincolours.h"
#include "timeline/envelopes/envelopecolours.h"
#include "timeline/view/paint/trackcolours.h"
#include "ui/controls/colorpicker.h"

namespace {

// Where each drop-down's slots sit in the colour set.
constexpr int kEnvelopeKinds = kEnvelopeTrackColour1;  // the envelope colours come first
constexpr int kSnapKinds = 12;
// The set holds the envelope colours, then kTrackColourCount track colours, then the snap colours,
// so the snap slots start after both.
constexpr int kFirstSnapColour = kEnvelopeTrackColour1 + kTrackColourCount;
constexpr int kLevelScale = 100;  // the trackbars show percent
constexpr int kLevelPage = 5;

// The envelope kinds in the set's order, each with its text.
constexpr UINT kEnvelopeTexts[kEnvelopeKinds] = {
    IDS_DISPLAY_ENVELOPE_VOLUME,      IDS_DISPLAY_ENVELOPE_VOLUME + 1,  IDS_DISPLAY_ENVELOPE_VOLUME + 2,
    IDS_DISPLAY_ENVELOPE_VOLUME + 3,  IDS_DISPLAY_ENVELOPE_VOLUME + 4,  IDS_DISPLAY_ENVELOPE_VOLUME + 5,
    IDS_DISPLAY_ENVELOPE_VOLUME + 6,  IDS_DISPLAY_ENVELOPE_VOLUME + 7,  IDS_DISPLAY_ENVELOPE_VOLUME + 8,
    IDS_DISPLAY_ENVELOPE_VOLUME + 9,  IDS_DISPLAY_ENVELOPE_VOLUME + 10, IDS_DISPLAY_ENVELOPE_VOLUME + 11,
    IDS_DISPLAY_ENVELOPE_VOLUME + 12, IDS_DISPLAY_ENVELOPE_VOLUME + 13, IDS_DISPLAY_ENVELOPE_VOLUME + 14,
    IDS_DISPLAY_ENVELOPE_VOLUME + 15, IDS_DISPLAY_ENVELOPE_VOLUME + 16, IDS_DISPLAY_ENVELOPE_VOLUME + 17,
    IDS_DISPLAY_ENVELOPE_VOLUME + 18, IDS_DISPLAY_ENVELOPE_VOLUME + 19, IDS_DISPLAY_ENVELOPE_COMPOSITE,
    IDS_DISPLAY_ENVELOPE_FADE,        IDS_DISPLAY_ENVELOPE_VELOCITY,    IDS_DISPLAY_ENVELOPE_BLUR,
    IDS_DISPLAY_ENVELOPE_SUPERSAMPLE, IDS_DISPLAY_ENVELOPE_TRANSITION,  IDS_DISPLAY_ENVELOPE_MUTE,
};

// One colour drop-down and its button: the slot a chosen item names is
// `first` + the item's data.
struct ColourChoice {
  int list;
  int button;
  int first;
  UINT title;
};
// DisplayWork::slot runs parallel to this table, so an index found here also picks the remembered
// slot.
constexpr ColourChoice kChoices[] = {
    {IDC_DISPLAY_TRACK_SLOT, IDC_DISPLAY_TRACK_COLOUR, kEnvelopeTrackColour1, IDS_DISPLAY_TRACK_TITLE},
    {IDC_DISPLAY_ENVELOPE_KIND, IDC_DISPLAY_ENVELOPE_COLOUR, 0, IDS_DISPLAY_ENVELOPE_TITLE},
    {IDC_DISPLAY_SNAP_KIND, IDC_DISPLAY_SNAP_COLOUR, kFirstSnapColour, IDS_DISPLAY_SNAP_TITLE},
};
constexpr int kChoiceCount = static_cast<int>(sizeof(kChoices) / sizeof(kChoices[0]));

// The check boxes of the frame's layout switches.
struct LayoutSwitch {
  int box;
  int32_t PrefsFrameLayout::*field;
};
constexpr LayoutSwitch kLayoutSwitches[] = {
    {IDC_DISPLAY_DOCK_AUTO_HIDE, &PrefsFrameLayout::dockAutoHide},
    {IDC_DISPLAY_TIMELINE_BOTTOM, &PrefsFrameLayout::dockAtTop},
    {IDC_DISPLAY_TABS_ABOVE, &PrefsFrameLayout::tabsAbovePanes},
};

// What the page edits beside the preference block, for the open sheet (one
// at a time): the active scheme's colours and the icon levels.
struct DisplayWork {
  // A copy of the whole set, not only of the slots the page shows, because applying assigns the
  // full structure back.
  UIColorEnvelopePart colours{};
  bool custom = false;  // the program's own scheme is active
  SkinColourPrefs skin;
  int slot[kChoiceCount] = {};  // the item data chosen in each drop-down
  // This flag and levelsChanged stay set until an apply or a new initialisation, even if the user
  // returns to the old value. schemeChanged is worked out anew at each click.
  bool coloursChanged = false;
  bool levelsChanged = false;
  bool schemeChanged = false;
};
DisplayWork g_work;

// Returns a reference into the global set, so the apply step can assign the edited copy through
// it.
UIColorEnvelopePart& ActiveSet(bool custom) { return custom ? g_customColours.envelope : g_standardColours.envelope; }
const UIColorEnvelopePart& ActiveDefaults(bool custom) {
  return custom ? SkinColors_CustomDefaults().envelope : SkinColors_StandardDefaults().envelope;
}

// g_work outlives the dialog, so whatever an earlier sheet left is dropped first. `custom` must be
// set before ActiveSet is asked, and it stays fixed while the page is open, so the edits go back
// to the set they came from.
void StartEditing() {
  g_work = DisplayWork{};
  g_work.custom = Skin_IsSchemeOn() != FALSE;
  g_work.colours = ActiveSet(g_work.custom);
  g_work.skin = g_skinColourPrefs;
}

// Writes `index` only on a match; with nullptr the caller's value is untouched.
const ColourChoice* ChoiceOfButton(int id, int* index) {
  for (int i = 0; i < kChoiceCount; ++i) {
    if (kChoices[i].button == id) {
      *index = i;
      return &kChoices[i];
    }
  }
  return nullptr;
}

// Rounds to the nearest percent: 0.666 shows as 67, and a level stored as 67 / 100 reads back as
// 67.
int Percent(float level) { return static_cast<int>(std::lround(level * kLevelScale)); }

void ShowPercent(HWND page, int label, int value) {
  wchar_t text[16] = {};
  swprintf(text, 16, L"%d %%", value);
  PageControls_SetText(page, label, text);
}

// Takes the texts from `texts`, or from consecutive string ids starting at firstText when `texts`
// is null.
void FillList(HWND page, int id, UINT firstText, const UINT* texts, int count) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    LoadStringW(module, texts ? texts[i] : firstText + i, text, 64);
    const LRESULT at = PageControls_Send(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The item data carries the slot number, because the position returned differs from it if the
    // list sorts its items. A negative result means the item was not added, so there is nothing to
    // tag.
    if (at >= 0) PageControls_Send(page, id, CB_SETITEMDATA, at, i);
  }
}

void InitControls(HWND page) {
  FillList(page, IDC_DISPLAY_TRACK_SLOT, IDS_DISPLAY_TRACK_FIRST, nullptr, kTrackColourCount);
  FillList(page, IDC_DISPLAY_ENVELOPE_KIND, 0, kEnvelopeTexts, kEnvelopeKinds);
  FillList(page, IDC_DISPLAY_SNAP_KIND, IDS_DISPLAY_SNAP_FIRST, nullptr, kSnapKinds);
  for (int id : {IDC_DISPLAY_SATURATION, IDC_DISPLAY_BLEND}) {
    PageControls_Send(page, id, TBM_SETRANGE, FALSE, MAKELPARAM(0, kLevelScale));
    PageControls_Send(page, id, TBM_SETLINESIZE, 0, 1);
    PageControls_Send(page, id, TBM_SETPAGESIZE, 0, kLevelPage);
  }
}

// While the flag is up, OnTrackbar and DisplayPageOnCommand return at once, so a notification
// caused by filling is not taken for an edit. PrefsPage_OnSheetNotify receives this function too,
// as the page's fill routine.
void FillControls(HWND page, PrefsSheetContext* context) {
  context->initialising = 1;
  for (int i = 0; i < kChoiceCount; ++i) {
    PageControls_Send(page, kChoices[i].list, CB_SETCURSEL, Prefs_FindComboItem(page, kChoices[i].list, g_work.slot[i]), 0);
    // The swatch depends on the slot and the colour set, neither of which the button knows, so it
    // has to be repainted by hand.
    InvalidateRect(PageControls_Item(page, kChoices[i].button), nullptr, TRUE);
  }
  const int saturation = Percent(g_work.skin.saturationLevel), blend = Percent(g_work.skin.blendLevel);
  PageControls_Send(page, IDC_DISPLAY_SATURATION, TBM_SETPOS, TRUE, saturation);
  PageControls_Send(page, IDC_DISPLAY_BLEND, TBM_SETPOS, TRUE, blend);
  ShowPercent(page, IDC_DISPLAY_SATURATION_LABEL, saturation);
  ShowPercent(page, IDC_DISPLAY_BLEND_LABEL, blend);
  PageControls_SetCheck(page, IDC_DISPLAY_USE_SCHEME, g_work.skin.useScheme ? BST_CHECKED : BST_UNCHECKED);
  for (const LayoutSwitch& s : kLayoutSwitches)
    PageControls_SetCheck(page, s.box, context->frameLayout.*s.field ? BST_CHECKED : BST_UNCHECKED);
  context->initialising = 0;
}

// With item 3 chosen, the envelope list reads colour 0 + 3 and the track list reads colour
// kEnvelopeTrackColour1 + 3.
COLORREF SlotColour(int choice) { return g_work.colours.colours[kChoices[choice].first + g_work.slot[choice]]; }

void DrawSwatch(const DRAWITEMSTRUCT* item) {
  int choice = 0;
  if (!ChoiceOfButton(static_cast<int>(item->CtlID), &choice)) return;
  RECT rect = item->rcItem;
  // BF_ADJUST shrinks `rect` to the inside of the edge, so the fill and the focus rectangle stay
  // off the border.
  DrawEdge(item->hDC, &rect, (item->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  InflateRect(&rect, -2, -2);
  HBRUSH brush = CreateSolidBrush(SlotColour(choice));
  FillRect(item->hDC, &rect, brush);
  // A brush is created at each paint, so it must be deleted here or GDI objects would pile up.
  DeleteObject(brush);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &rect);
}

// Stores the result in g_work only. A nonzero result from the picker or an unchanged colour leaves
// the flags and the sheet's state alone.
void PickColour(HWND page, PrefsSheetContext* context, int choice) {
  const COLORREF old = SlotColour(choice);
  // The pixel takes blue, green, red and alpha as floats from 0 to 1; a channel byte of 128
  // becomes about 0.502.
  tQZDIBPIXEL pixel{GetBValue(old) / 255.0f, GetGValue(old) / 255.0f, GetRValue(old) / 255.0f, 1.0f};
  if (ColorPicker_DoModal(page, &pixel, nullptr, nullptr, kChoices[choice].title, QZCOLORPICKER_NOALPHA) != 0) return;
  // Clamping comes first, since a float outside 0 to 1 would not fit a byte. Rounding brings an
  // untouched channel back to its old byte, 128 / 255 * 255 to 128, where truncation could lose
  // one and defeat the comparison with the old colour.
  auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  const COLORREF picked = RGB(byte(pixel.red), byte(pixel.green), byte(pixel.blue));
  if (picked == old) return;
  g_work.colours.colours[kChoices[choice].first + g_work.slot[choice]] = picked;
  g_work.coloursChanged = true;
  InvalidateRect(PageControls_Item(page, kChoices[choice].button), nullptr, TRUE);
  PrefsPage_MarkChanged(page, context);
}

void OnTrackbar(HWND page, PrefsSheetContext* context, HWND trackbar) {
  // A scroll message that does not come from a control carries no handle.
  if (!trackbar || context->initialising) return;
  const int id = GetDlgCtrlID(trackbar);
  if (id != IDC_DISPLAY_SATURATION && id != IDC_DISPLAY_BLEND) return;
  const int value = static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
  float& level = id == IDC_DISPLAY_SATURATION ? g_work.skin.saturationLevel : g_work.skin.blendLevel;
  ShowPercent(page, id == IDC_DISPLAY_SATURATION ? IDC_DISPLAY_SATURATION_LABEL : IDC_DISPLAY_BLEND_LABEL, value);
  // A position equal to the rounded level stops here: a stored 0.333 stays 0.333 while the thumb
  // rests at 33, instead of becoming 0.33.
  if (value == Percent(level)) return;
  level = static_cast<float>(value) / kLevelScale;
  g_work.levelsChanged = true;
  PrefsPage_MarkChanged(page, context);
}

// The active scheme's default colours for the envelopes, tracks and snap
// marks, the default icon levels and scheme switch.
void DisplayPageResetDefaults(HWND page, PrefsSheetContext* context) {
  const UIColorEnvelopePart& defaults = ActiveDefaults(g_work.custom);
  // Covers the envelope, track and snap slots; entries past the last snap slot, if the set has
  // them, keep their values.
  for (int i = 0; i < kFirstSnapColour + kSnapKinds; ++i) g_work.colours.colours[i] = defaults.colours[i];
  const SkinColourPrefs plain;
  // The comparisons must precede the assignments below, which make both sides equal. With |=, an
  // edit not yet applied stays marked even when the values already match the defaults.
  g_work.levelsChanged |= g_work.skin.saturationLevel != plain.saturationLevel || g_work.skin.blendLevel != plain.blendLevel;
  g_work.schemeChanged |= g_work.skin.useScheme != plain.useScheme;
  g_work.skin.saturationLevel = plain.saturationLevel;
  g_work.skin.blendLevel = plain.blendLevel;
  g_work.skin.useScheme = plain.useScheme;
  g_work.coloursChanged = true;
  const PrefsFrameLayout plainLayout;
  // The mark is raised only for a real difference, so defaults on an untouched layout do not
  // report a change.
  if (!(context->frameLayout == plainLayout)) {
    context->frameLayout = plainLayout;
    context->frameLayoutMark = 1;
  }
  FillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

void DisplayPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  int choice = 0;
  // A colour button's id is used up here whatever the notification, but only a click opens the
  // picker.
  if (ChoiceOfButton(id, &choice)) {
    if (code == BN_CLICKED) PickColour(page, context, choice);
    return;
  }
  for (int i = 0; i < kChoiceCount; ++i) {
    if (kChoices[i].list != id || code != CBN_SELCHANGE) continue;
    const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
    // The result is negative when nothing is selected; the previous slot is then kept.
    if (at < 0) return;
    // This only changes which slot the button shows and edits no preference, so the sheet is not
    // marked as changed.
    g_work.slot[i] = static_cast<int>(PageControls_Send(page, id, CB_GETITEMDATA, at, 0));
    InvalidateRect(PageControls_Item(page, kChoices[i].button), nullptr, TRUE);
    return;
  }
  if (id == IDC_DISPLAY_USE_SCHEME) {
    g_work.skin.useScheme = PageControls_IsChecked(page, id) == BST_CHECKED;
    // Compared with the live value, so switching the box there and back leaves no restart notice
    // to show.
    g_work.schemeChanged = g_work.skin.useScheme != g_skinColourPrefs.useScheme;
    PrefsPage_MarkChanged(page, context);
  } else if (id == IDC_PREFS_DEFAULTS) {
    DisplayPageResetDefaults(page, context);
  } else {
    for (const LayoutSwitch& s : kLayoutSwitches) {
      if (s.box != id || code != BN_CLICKED) continue;
      context->frameLayout.*s.field = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      context->frameLayoutMark = 1;
      PrefsPage_MarkChanged(page, context);
    }
  }
}

// OK or Apply: the preference block first, then what the page holds itself.
// The scheme switch takes effect at the next start; the colours and levels now.
void DisplayPageApply(HWND page, PrefsSheetContext* context) {
  HWND owner = GetWindow(GetParent(page), GW_OWNER);
  PrefsPage_Commit(context);
  if (g_work.coloursChanged) {
    // Goes to the set that was active when the page opened; the live copy is refreshed only if
    // that scheme is still the active one.
    ActiveSet(g_work.custom) = g_work.colours;
    // The windows draw from the live copy: it takes the edited set at once.
    if ((Skin_IsSchemeOn() != FALSE) == g_work.custom) SkinColors_SelectState(g_work.custom, kColourStateToLive);
    EnvelopeColors_Reload();  // the track colours too
  }
  if (g_work.schemeChanged) {
    g_skinColourPrefs.useScheme = g_work.skin.useScheme;
    PrefsPage_ShowNotice(IDS_PREFS_RESTART, owner);
  }
  if (g_work.levelsChanged) {
    // Written before the skin reload below, so the new levels are in place when it runs.
    g_skinColourPrefs.saturationLevel = g_work.skin.saturationLevel;
    g_skinColourPrefs.blendLevel = g_work.skin.blendLevel;
  }
  if (g_work.coloursChanged || g_work.levelsChanged) PrefsPage_ReloadSkin(owner);
  // Without this, OK after Apply would repeat the reload and the restart notice.
  g_work.coloursChanged = g_work.levelsChanged = g_work.schemeChanged = false;
}

}  // namespace

INT_PTR CALLBACK DisplayPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    // The order matters: FillControls reads g_work and selects list items, so both must exist
    // before it runs.
    StartEditing();
    InitControls(page);
    FillControls(page, context);
    context->filledAtInit = page;
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  // Messages that arrive while the page has no context are left to the dialog's default handling.
  if (!context) return FALSE;
  switch (message) {
    // The page passes its own apply routine because g_work lies outside the preference block.
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &FillControls, &DisplayPageApply);
    case WM_COMMAND: DisplayPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HSCROLL: OnTrackbar(page, context, reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_DRAWITEM: DrawSwatch(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
  }
  return FALSE;
}
