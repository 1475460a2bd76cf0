/*
 * Builds, lays out, paints and runs a strip's toolbar, with command buttons from the left and the
 * time boxes after them in one band at the bottom of the free area. Init fills ctx->toolbar from
 * the toolbar definition, and layout then gives each button a rectangle. Hit testing, painting and
 * the More buttons menu read those rectangles, where an empty one means not shown, so layout has
 * to run after each init. A press is carried across mouse messages by dragMode, pressedButton and
 * the mouse capture, and ends in a WM_COMMAND to the strip's window, a menu or a time box editor.
 */
#include "timeline/view/trackviewtoolbar.h"

#include <windowsx.h>

#include <algorithm>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarlayouts.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr int kTrackViewToolbarUiFont = 100;
constexpr int kBandPad = 16;
// The time boxes' band starts this many digit widths plus kBoxesStartPad from the pane's left:
// with digits 8 pixels wide, 20 * 8 + 12 = 172 pixels.
constexpr int kBoxesStartChars = 20;
constexpr int kBoxesStartPad = 12;
constexpr int kButtonPadY = 6;
constexpr int kSeparatorWidth = 8;
constexpr int kDropDownWidth = 14;
constexpr int kButtonPadX = 8;
constexpr int kImageOffset = 4;
constexpr int kImageOffsetY = 3;
constexpr int kDefaultImageSize = 16;
constexpr int kSeparatorInset = 3;
// Values of ctx->dragMode while the left button is down: 3 for a press that began on a button, 1
// for a press elsewhere, and 4 once such a press has moved past the drag threshold. 0 means no
// press.
constexpr int kDragMode = 3;
constexpr int kDragModeOutside = 1;
constexpr int kDragModeMoved = 4;
constexpr uint32_t kStateDoubleClick = 0x20000;

// Held down, these send their command again at each timer tick; init marks their buttons with
// kButtonRepeats.
const int32_t kRepeatingCommands[] = {CMD_CURSOR_TO_LEFT_BY_FRAME, CMD_CURSOR_TO_RIGHT_BY_FRAME, CMD_TRANSPORT_REWIND, CMD_TRANSPORT_FAST_FORWARD};

// The hidden bit is tested first, so a hidden drop-down takes no room; layout relies on that while
// it decides which drop-downs to reveal. An ordinary button with a 16-pixel image is 24 wide.
int ButtonWidth(const TrackViewToolbar& bar, const TrackViewToolbarButton& b) {
  if (b.state & kButtonHidden) return 0;
  if (b.style & kButtonSeparator) return kSeparatorWidth;
  if (b.extra & kButtonDropDown) return kDropDownWidth;
  return bar.imageWidth + kButtonPadX;
}

constexpr int kFallbackFontHeight = 13;
int FontHeight() {
  const int h = QzGetUIFontTextHeight(kTrackViewToolbarUiFont, L"Ag");
  return h > 0 ? h : kFallbackFontHeight;
}

int CharWidth() {
  HDC dc = GetDC(nullptr);
  HFONT font = QzGetUIFont(kTrackViewToolbarUiFont);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // The size is preset, so a failed measurement that leaves it untouched still gives a usable
  // width of 8.
  SIZE size{8, 13};
  GetTextExtentPoint32W(dc, L"0", 1, &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// The hide threshold: buttons of this level or higher have no room.
int HideThreshold(const TrackViewToolbar& bar, int left, int right) {
  // Tries the levels from 0 up, each time adding the widths of the buttons up to that level. With
  // three 24-pixel buttons of levels 0, 1 and 2 and 60 pixels of room, the sums are 24, 48 and 72,
  // so the result is 2 and the last button goes.
  int largest = 0;
  for (int i = 0; i < bar.buttonCount; ++i) largest = std::max<int>(largest, bar.buttons[i].hideLevel);
  for (int level = 0; level <= largest; ++level) {
    int x = left;
    for (int i = 0; i < bar.buttonCount; ++i)
      if (bar.buttons[i].hideLevel <= level) x += ButtonWidth(bar, bar.buttons[i]);
    // At least 1, so level 0 buttons stay below the threshold even when they alone are too wide;
    // layout then cuts them off at the right edge one by one.
    if (x > right) return std::max(level, 1);
  }
  // Everything fits: one above the largest level, so that no button reaches the threshold.
  return largest + 1;
}

int ButtonAt(const TrackViewToolbar& bar, int x, int y) {
  const POINT p = {x, y};
  for (int i = 0; i < bar.buttonCount; ++i) {
    const TrackViewToolbarButton& b = bar.buttons[i];
    // Buttons that are not shown have empty rectangles, and separators take no clicks; the mouse
    // passes through both.
    if (b.rect.right > b.rect.left && !(b.style & kButtonSeparator) && PtInRect(&b.rect, p)) return i;
  }
  return -1;
}

// Sent, not posted: the command has been handled by the time this returns, so it may already have
// changed the strip's state.
void SendCommand(TrackViewContext* ctx, int32_t command, WORD notification) {
  SendMessageW(ctx->window, WM_COMMAND, MAKEWPARAM(command, notification), 0);
}

void RepaintButton(TrackViewContext* ctx, uint32_t hit) {
  const TrackViewToolbar& bar = ctx->toolbar;
  // A hit code holds the part in its low 16 bits and the pane's hitBase above them. Codes of
  // boxes, or 0 for no hit, are below kToolbarPartButton and repaint nothing.
  const uint32_t part = hit & 0xffff;
  if (part < kToolbarPartButton) return;
  const int index = static_cast<int>(part - kToolbarPartButton);
  if (index < bar.buttonCount) InvalidateRect(ctx->window, &bar.buttons[index].rect, FALSE);
}

// The button named by pressedButton, or null when the mouse has slid off the buttons or nothing is
// pressed.
const TrackViewToolbarButton* PressedButton(const TrackViewContext* ctx) {
  const uint32_t part = ctx->toolbar.pressedButton & 0xffff;
  if (part < kToolbarPartButton) return nullptr;
  const int index = static_cast<int>(part - kToolbarPartButton);
  return index < ctx->toolbar.buttonCount ? &ctx->toolbar.buttons[index] : nullptr;
}

void ShowMoreButtons(TrackViewContext* ctx, const TrackViewToolbarButton& button) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  if (TrackView_FillMoreButtonsMenu(ctx, button.command, menu) > 0) {
    POINT p = {button.rect.left, button.rect.bottom};
    ClientToScreen(ctx->window, &p);
    // With TPM_RETURNCMD the menu returns the chosen id and sends no WM_COMMAND itself; 0 means
    // that it was cancelled, so nothing is sent then.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0,
                                      ctx->window, nullptr);
    if (chosen > 0) SendCommand(ctx, chosen, kButtonNotifyPress);
  }
  DestroyMenu(menu);
}

// The lists a toolbar draws with: the owner's own, else the program's
// toolbar images, looked up at each paint (a skin change makes them again).
ToolButtonImages ImagesOf(const TrackViewToolbar& bar) {
  // Missing second and third lists fall back to the first, so an owner may supply one list alone.
  HIMAGELIST normal = bar.images[0] ? bar.images[0] : Toolbar_GetSharedImageList();
  return {normal, bar.images[1] ? bar.images[1] : normal, bar.images[2] ? bar.images[2] : normal};
}

// A button's glyph: its index in the owner's lists, or its command's image
// among the program's (none for a command without one).
int ImageOf(const TrackViewToolbar& bar, const TrackViewToolbarButton& b) {
  if (bar.images[0]) return b.image;
  const int image = Command_GetImageIndex(b.command);
  return image >= 0 && image < kCommandStripUnit ? image : -1;
}

// A button's state as it shows now: its own bits, greyed where its command's
// state word is not enabled and checked where that word is checked.
uint8_t ShownState(const TrackViewToolbarButton& b, const uint32_t words[kToolbarStateWords]) {
  // A command without a state word shows its button's own bits. With a word, the enabled bit can
  // be taken away but not given, and the checked bit given but not taken away.
  const int word = TrackView_ToolbarStateWordOf(b.command);
  if (word < 0) return b.state;
  uint8_t state = b.state;
  if (!(words[word] & kToolbarWordEnabled)) state &= static_cast<uint8_t>(~kButtonEnabled);
  if (words[word] & kToolbarWordChecked) state |= kButtonChecked;
  return state;
}

// The toolbar's help topic: the trimmer's toolbar has its own; the preview
// transport strip's has none.
LRESULT ToolbarHelp(TrackViewContext* ctx, TrackViewPane*, WPARAM, LPARAM) {
  return TrackView_ToolbarHelpTopic(ctx ? ctx->toolbar.definitionId : 0);
}
LPCWSTR ToolbarCursor(TrackViewContext*, TrackViewPane*, uint32_t) { return IDC_ARROW; }

// The entries are matched by position, so their order has to follow the fields of
// TrackViewPaneHandlers.
const TrackViewPaneHandlers kToolbarHandlers = {
    TrackView_ToolbarInit,  TrackView_ToolbarLayout, TrackView_ToolbarHitTest, TrackView_ToolbarMessage,
    TrackView_ToolbarPaint, ToolbarCursor,           nullptr,                  nullptr,
    ToolbarHelp};

}  // namespace

const TrackViewPaneHandlers* TrackView_ToolbarHandlers() { return &kToolbarHandlers; }

int TrackView_ToolbarStateWordOf(int32_t command) {
  switch (command) {
    case CMD_TRANSPORT_LOOP_PLAYBACK: return kToolbarWordLoop;
    case CMD_TRANSPORT_PLAY: return kToolbarWordPlay;
    case CMD_TRANSPORT_RECORD: return kToolbarWordRecord;
    case CMD_EDIT_TRIMMER_OVERWRITE: return kToolbarWordOverwrite;
    case CMD_EDIT_TRIMMER_CUT_FROM_CURSOR: return kToolbarWordAddFromCursor;
    case CMD_EDIT_TRIMMER_CUT_TO_CURSOR: return kToolbarWordAddUpToCursor;
    case CMD_EDIT_TRIMMER_FIT_TO_FILL: return kToolbarWordFitToFill;
    case CMD_TRIMMER_CREATE_SUBCLIP: return kToolbarWordCreateSubclip;
    case CMD_TRIMMER_SAVE_MARKERS: return kToolbarWordSaveMarkers;
    case CMD_TRIMMER_INSERT_MARKER: return kToolbarWordInsertMarker;
    case CMD_TRIMMER_INSERT_REGION: return kToolbarWordInsertRegion;
    case CMD_TRACK_VIEW_SELECT_MARK_IN: return kToolbarWordSetIn;
    case CMD_TRACK_VIEW_SELECT_MARK_OUT: return kToolbarWordSetOut;
    case CMD_CURSOR_TO_LEFT_BY_FRAME:
    case CMD_CURSOR_TO_RIGHT_BY_FRAME: return kToolbarWordFrameSteps;
    default:
      // The whole id range from rewind to fast forward shares the frame-step word; ids in it that
      // have a case above keep their own word.
      return command >= CMD_TRANSPORT_REWIND && command <= CMD_TRANSPORT_FAST_FORWARD ? kToolbarWordFrameSteps : -1;
  }
}

void TrackView_GetToolbarStates(const TrackViewContext* ctx, uint32_t words[kToolbarStateWords]) {
  // The words are filled before the null test, so a caller can read them without a strip too: all
  // enabled, none checked.
  for (int i = 0; i < kToolbarStateWords; ++i) words[i] = kToolbarWordEnabled;
  if (!ctx) return;
  if (TrackView_IsLoopOn(ctx)) words[kToolbarWordLoop] |= kToolbarWordChecked;
  if (ctx->state & kStatePlaying) words[kToolbarWordPlay] |= kToolbarWordChecked;
}

int TrackView_ToolbarInit(TrackViewContext* ctx, TrackViewPane*, int phase) {
  if (phase != 0) return 1;
  TrackViewToolbar& bar = ctx->toolbar;
  // Clears the old rectangles as well, so after a new init no button can be hit or painted until
  // the next layout.
  for (TrackViewToolbarButton& b : bar.buttons) b = TrackViewToolbarButton{};
  if (bar.definitionId == 0) bar.definitionId = kToolbarMainTimeline;
  // The definition's buttons as the user laid them out (the factory layout
  // until the program's settings are open).
  QZTOOLBARBUTTONRECORD records[kToolbarMaxButtons] = {};
  const int count = Toolbar_BuildButtons(Toolbar_LayoutStore(), bar.definitionId, records, kToolbarMaxButtons);
  bar.buttonCount = count;
  for (int i = 0; i < count; ++i) {
    const QZTOOLBARBUTTONRECORD& r = records[i];
    TrackViewToolbarButton& b = bar.buttons[i];
    b.image = r.image;
    b.hideLevel = r.hideLevel;
    b.command = r.command;
    // Command 0 marks a separator. It gets no state bits, so it is never hidden by state and keeps
    // its width in the layout.
    b.state = r.command == 0 ? 0 : static_cast<uint8_t>(r.state & (kButtonChecked | kButtonEnabled | kButtonHidden));
    b.style = r.command == 0 ? kButtonSeparator : 0;
    // Ties buttons to their More buttons button: an ordinary button's group is the command of the
    // drop-down that lists it, while a drop-down has group 0 and so is in no menu itself.
    b.group = r.overflowFlag ? 0 : r.overflowCommand;
    b.extra = r.overflowFlag ? kButtonDropDown : 0;
    if (std::find(std::begin(kRepeatingCommands), std::end(kRepeatingCommands), b.command) !=
        std::end(kRepeatingCommands))
      b.style |= kButtonRepeats;
  }
  // Button widths come from the image size, so this has to be done before the first layout. The
  // null pane skips the repaint.
  TrackView_LoadToolbarImages(ctx, nullptr);
  return 1;
}

void TrackView_LoadToolbarImages(TrackViewContext* ctx, TrackViewPane* pane) {
  if (!ctx) return;
  TrackViewToolbar& bar = ctx->toolbar;
  int width = 0, height = 0;
  // The shared list's size is taken when the owner set no images of its own; otherwise the size
  // already in the toolbar stands, with 16 for a side that is not positive.
  if (!bar.images[0]) {
    HIMAGELIST shared = Toolbar_GetSharedImageList();
    if (shared && ImageList_GetIconSize(shared, &width, &height)) {
      bar.imageWidth = width;
      bar.imageHeight = height;
    }
  }
  if (bar.imageWidth <= 0) bar.imageWidth = kDefaultImageSize;
  if (bar.imageHeight <= 0) bar.imageHeight = kDefaultImageSize;
  if (pane && ctx->window) InvalidateRect(ctx->window, &pane->rect, FALSE);
}

int TrackView_ToolbarCommand(TrackViewContext* ctx, TrackViewPane*, int command) {
  if (!ctx) return 0;
  // Maps three consecutive command ids to boxes 1 to 3: CMD_EDIT_SELECTION_START + 2 gives box 3.
  // Other commands return 0 as not handled.
  const int box = command - CMD_EDIT_SELECTION_START + kTimeBoxStart;
  if (box < kTimeBoxStart || box > kTimeBoxLength) return 0;
  TrackView_EditTimeBox(ctx, ctx->toolbarBoxes, box);
  return 1;
}

void TrackView_ToolbarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  TrackViewToolbar& bar = ctx->toolbar;
  // Font height plus 16, but no more than what is free: a 13-pixel font asks for 29, and with 20
  // pixels left the band is 20 high.
  const int h = std::min<int>(FontHeight() + kBandPad, std::max<int>(free->bottom - free->top, 0));
  pane->rect = {free->left, free->bottom - h, free->right, free->bottom};
  pane->width = std::max<int>(free->right - free->left, 0);
  pane->height = h;
  // Takes the band off the bottom of the free area, so panes laid out after this one end above it.
  free->bottom -= h;
  RECT boxBand = pane->rect;
  boxBand.left = std::min<LONG>(pane->rect.left + kBoxesStartChars * CharWidth() + kBoxesStartPad, pane->rect.right);
  // Where the boxes begin is where the buttons have to end; without boxes it is the band's right
  // edge.
  const int right = TrackView_LayoutTimeBoxes(ctx, pane->flags, &boxBand, ctx->toolbarBoxes, ctx->toolbarBoxIcons);
  const int left = pane->rect.left;
  // Each layout starts with the drop-downs hidden, so those revealed in a narrower window go away
  // again when there is room.
  for (int i = 0; i < bar.buttonCount; ++i)
    if (bar.buttons[i].extra & kButtonDropDown) bar.buttons[i].state |= kButtonHidden;
  int g = HideThreshold(bar, left, right);
  // A button without room shows its More buttons button.
  bool again = true;
  // A revealed drop-down needs 14 pixels itself, which can push out further buttons with other
  // groups, so the threshold is worked out again and the search restarted. It ends because each
  // round reveals at least one drop-down and none is hidden again here.
  while (again) {
    again = false;
    for (int i = 0; i < bar.buttonCount && !again; ++i) {
      const TrackViewToolbarButton& b = bar.buttons[i];
      if (b.hideLevel < g || b.group == 0) continue;
      for (int j = 0; j < bar.buttonCount; ++j)
        if (bar.buttons[j].command == b.group && (bar.buttons[j].state & kButtonHidden)) {
          bar.buttons[j].state &= ~kButtonHidden;
          again = true;
        }
    }
    if (again) g = HideThreshold(bar, left, right);
  }
  int total = 0;
  for (int i = 0; i < bar.buttonCount; ++i)
    if (bar.buttons[i].hideLevel < g) total += ButtonWidth(bar, bar.buttons[i]);
  int x = left;
  // With 300 pixels of room and 200 of buttons the row starts 50 pixels in; a row wider than the
  // room starts at the left edge.
  if (pane->flags & kToolbarFlagCentred) x += std::max(right - left - total, 0) / 2;
  const int bh = bar.imageHeight + kButtonPadY;
  const int top = pane->rect.top + (h - bh) / 2;
  bar.buttonArea = {x, top, x, top + bh};
  for (int i = 0; i < bar.buttonCount; ++i) {
    TrackViewToolbarButton& b = bar.buttons[i];
    const int w = ButtonWidth(bar, b);
    // The right edge is tested again, since level 0 buttons pass the threshold even when they do
    // not fit. A button not shown gets an empty rectangle at x and does not move the next one.
    const bool shown = b.hideLevel < g && w > 0 && x + w <= right;
    b.rect = {x, top, shown ? x + w : x, top + bh};
    if (shown) {
      x += w;
      bar.buttonArea.right = x;
    }
  }
}

namespace {

// The key-map lists whose keys a strip's button tooltips name: the main
// timeline's and the preview transport's the common, global and timeline
// keys; the trimmer's the first two; the keyframe strip's none.
int ShortcutListCount(int32_t definitionId) {
  switch (definitionId) {
    case kToolbarMainTimeline:
    case kToolbarPreviewTransport: return kToolbarShortcutListCount;
    case kToolbarTrimmer: return 2;
    default: return 0;
  }
}

// A button's tooltip (disabled buttons have one too), with its keys.
void SetButtonTooltip(TrackViewContext* ctx, int32_t command) {
  wchar_t text[kTooltipTextChars] = {};
  if (const wchar_t* tip = Command_GetTooltipText(command)) lstrcpynW(text, tip, kTooltipTextChars);
  const int lists = ShortcutListCount(ctx->toolbar.definitionId);
  // An unknown command leaves the text empty, and then no keys are added, so there is no tooltip
  // made of keys alone.
  if (lists > 0 && text[0])
    Text_AppendShortcut(text, kTooltipTextChars, static_cast<UINT>(command), Toolbar_ShortcutKeyLists(), lists);
  TrackView_SetHitTooltipText(ctx, text);
}

}  // namespace

LRESULT TrackView_ToolbarHelpTopic(int32_t definitionId) {
  switch (definitionId) {
    case kToolbarMainTimeline:
    case kToolbarKeyframeStrip: return kStripToolbarHelpTopic;
    case kToolbarTrimmer: return kTrimmerToolbarHelpTopic;
    default: return 0;
  }
}

uint32_t TrackView_ToolbarHitTest(TrackViewContext* ctx, TrackViewPane*, int x, int y) {
  const POINT p = {x, y};
  // The boxes and their icons are tested before the buttons. A hit also sets the tooltip text, so
  // the hit test is not free of side effects.
  for (int i = 0; i < 3; ++i)
    if (PtInRect(&ctx->toolbarBoxes[i], p) || PtInRect(&ctx->toolbarBoxIcons[i], p)) {
      TrackView_SetTimeBoxTooltip(ctx, i + 1, CMD_EDIT_SELECTION_START, Toolbar_ShortcutKeyLists(),
                                  ShortcutListCount(ctx->toolbar.definitionId));
      return static_cast<uint32_t>(i + 1);
    }
  const int index = ButtonAt(ctx->toolbar, x, y);
  if (index < 0) return 0;
  SetButtonTooltip(ctx, ctx->toolbar.buttons[index].command);
  uint32_t words[kToolbarStateWords];
  TrackView_GetToolbarStates(ctx, words);
  // A disabled button still takes the hit and its tooltip, but returns a common code without its
  // index.
  return (ShownState(ctx->toolbar.buttons[index], words) & kButtonEnabled)
             ? kToolbarPartButton + static_cast<uint32_t>(index)
             : kToolbarPartDisabled;
}

LRESULT TrackView_ToolbarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
  TrackViewToolbar& bar = ctx->toolbar;
  // For kMsgPaneItemRect lparam is a pointer, so x and y mean nothing there; that branch returns
  // without using them.
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const bool held = GetCapture() == ctx->window;
  if (message == kMsgPaneItemRect) {
    // The button of the command in `left`, while it is shown.
    auto* rect = reinterpret_cast<RECT*>(lparam);
    int32_t r[4] = {};
    if (!rect || FAILED(TrackView_GetToolbarButton(ctx, rect->left, r)) || r[2] <= r[0]) return 0;
    *rect = {r[0], r[1], r[2], r[3]};
    return 1;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (ctx->dragMode != 0) return 0;
      ctx->dragStartX = x;
      ctx->dragStartY = y;
      // Remembered until the release, which opens the box editor; a plain press clears it.
      if (message == WM_LBUTTONDBLCLK) ctx->state |= kStateDoubleClick;
      else ctx->state &= ~kStateDoubleClick;
      const uint32_t part = ctx->hitCode & 0xffff;
      if (part >= kToolbarPartButton) {
        bar.pressedButton = ctx->hitCode;
        ctx->dragMode = kDragMode;
        RepaintButton(ctx, ctx->hitCode);
        const TrackViewToolbarButton* b = PressedButton(ctx);
        if (b && (b->style & kButtonRepeats)) {
          // A repeating button acts on the press: one command now, more from the tick while it is
          // held, and none on release.
          TrackView_StartHostTimer(ctx, TrackView_ToolbarRepeatTick);
          SendCommand(ctx, b->command, kButtonNotifyPress);
        }
      } else {
        ctx->dragMode = kDragModeOutside;
      }
      // Keeps the moves and the release coming when the mouse leaves the window. The move, release
      // and tick code also take this capture as the sign that a press is under way.
      SetCapture(ctx->window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!held) {
        if ((ctx->hitCode & 0xffff) >= kToolbarPartButton) {
          const int index = static_cast<int>((ctx->hitCode & 0xffff) - kToolbarPartButton);
          if (index < bar.buttonCount)
            TrackView_SetHoverFrame(ctx, &bar.buttons[index].rect, ctx->hitCode, TrackView_RepaintHoverItem, &pane->rect);
        }
        return 0;
      }
      if (ctx->dragMode == kDragModeOutside &&
          (std::abs(x - ctx->dragStartX) > ctx->dragThresholdX || std::abs(y - ctx->dragStartY) > ctx->dragThresholdY))
        ctx->dragMode = kDragModeMoved;
      if (ctx->dragMode == kDragMode) {
        const POINT p = {x, y};
        // Points outside the pane count as no hit, so a part number of another pane is not taken
        // for a button of this one.
        const uint32_t under = PtInRect(&pane->rect, p) ? TrackView_HitTestPoint(ctx, x, y) : 0;
        if (under != bar.pressedButton) {
          RepaintButton(ctx, bar.pressedButton);
          // The pressed button follows the mouse: the release acts on the button under it then,
          // not on the one first pressed, and does nothing when there is none.
          bar.pressedButton = (under & 0xffff) >= kToolbarPartButton ? under : 0;
          RepaintButton(ctx, bar.pressedButton);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!held) return 0;
      ReleaseCapture();
      const int mode = ctx->dragMode;
      // Cleared before anything is opened or sent, because a new press is ignored while dragMode
      // is not 0.
      ctx->dragMode = 0;
      // A double click that moved past the threshold has mode 4 by now and opens no editor.
      if (mode == kDragModeOutside && (ctx->state & kStateDoubleClick)) {
        const int box = static_cast<int>(ctx->hitCode & 0xffff);
        if (box >= kTimeBoxStart && box <= kTimeBoxLength) TrackView_EditTimeBox(ctx, ctx->toolbarBoxes, box);
        return 0;
      }
      if (mode != kDragMode) return 0;
      TrackView_StopHostTimer(ctx);
      // Has to be read before pressedButton is cleared, as the button is found through that field.
      const TrackViewToolbarButton* b = PressedButton(ctx);
      const uint32_t hit = bar.pressedButton;
      bar.pressedButton = 0;
      RepaintButton(ctx, hit);
      if (!b) return 0;
      if (b->extra & kButtonDropDown) ShowMoreButtons(ctx, *b);
      else if (!(b->style & kButtonRepeats)) SendCommand(ctx, b->command, kButtonNotifyClick);
      return 0;
    }
    case WM_RBUTTONDOWN:
      // While the left button is down the right one is ignored, so it can neither take nor release
      // the capture of the left press.
      if (ctx->dragMode != 0 || (wparam & MK_LBUTTON)) return 0;
      SetCapture(ctx->window);
      return 0;
    case WM_RBUTTONUP:
      if (!held || (wparam & MK_LBUTTON)) return 0;
      ReleaseCapture();
      TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
      return 0;
    case WM_CONTEXTMENU: {
      // Only a box has a menu, and only for the mouse.
      const int box = static_cast<int>(ctx->menuHitCode & 0xffff);
      if (!ctx->timeBoxMenu || !ctx->menuFlags || box < kTimeBoxStart || box > kTimeBoxLength) return 0;
      const int lists = ShortcutListCount(bar.definitionId);
      ctx->timeBoxMenu(ctx, pane, box, POINT{x, y}, lists > 0 ? Toolbar_ShortcutKeyLists() : nullptr, lists);
      return 0;
    }
    case WM_CANCELMODE:
      ctx->dragMode = 0;
      // Reset before the repaint, so that UpdateWindow draws the button raised at once. No command
      // is sent for the abandoned press.
      bar.pressedButton = 0;
      TrackView_Invalidate(ctx, kBandsEverything);
      TrackView_StopHostTimer(ctx);
      if (held) ReleaseCapture();
      UpdateWindow(ctx->window);
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

void TrackView_ToolbarRepeatTick(TrackViewContext* ctx) {
  // Ticks count only during a captured press on a button. Sliding off the button makes
  // PressedButton null, which pauses the repeats without stopping the timer; sliding back resumes
  // them.
  if (!ctx || GetCapture() != ctx->window || ctx->dragMode != kDragMode) return;
  const TrackViewToolbarButton* b = PressedButton(ctx);
  if (b && (b->style & kButtonRepeats)) SendCommand(ctx, b->command, kButtonNotifyRepeat);
}

void TrackView_ToolbarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT*) {
  if (pane->width <= 0 || pane->height <= 0) return;
  RECT band = pane->rect;
  if (pane->flags & kToolbarFlagFlat) {
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &band, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
  }
  for (RECT r : ctx->toolbarBoxes)
    if (r.right > r.left) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  TrackView_DrawTimeBoxTexts(ctx, dc, ctx->toolbarBoxes);
  TrackView_DrawTimeBoxIcons(ctx, dc, ctx->toolbarBoxIcons);
  const TrackViewToolbar& bar = ctx->toolbar;
  const ToolButtonImages images = ImagesOf(bar);
  uint32_t words[kToolbarStateWords];
  TrackView_GetToolbarStates(ctx, words);
  for (int i = 0; i < bar.buttonCount; ++i) {
    const TrackViewToolbarButton& b = bar.buttons[i];
    if (b.rect.right <= b.rect.left) continue;
    if (b.style & kButtonSeparator) {
      // The flag drops the line alone: the separator's 8 pixels were already given out by the
      // layout and stay as a gap.
      if (pane->flags & kToolbarFlagNoSeparators) continue;
      RECT line = {b.rect.left + kSeparatorInset, pane->rect.top + 2, b.rect.left + kSeparatorInset + 2,
                   pane->rect.bottom - 2};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
      continue;
    }
    // The full code with the pane's hitBase, so the same button index in another pane does not
    // light up this one.
    const uint32_t hit = pane->hitBase | (kToolbarPartButton + static_cast<uint32_t>(i));
    const uint8_t shown = ShownState(b, words);
    ToolButtonState state{};
    state.enabled = shown & kButtonEnabled;
    state.hot = ctx->hitCode == hit && ctx->hoverId == hit;
    // A button looks pressed only while it is also hot, so it rises when the mouse leaves it
    // during a press.
    state.pressed = state.hot && bar.pressedButton == hit;
    state.checked = shown & kButtonChecked;
    // A 16-pixel image in the 14-pixel drop-down starts at (14 - 16) / 2 = -1, centred and
    // reaching one pixel past each side; in other buttons the offset of 4 is half of the padding.
    const int glyphX = (b.extra & kButtonDropDown) ? (kDropDownWidth - bar.imageWidth) / 2 : kImageOffset;
    DrawToolButton(dc, &b.rect, glyphX, kImageOffsetY, ImageOf(bar, b), images, state);
  }
}

HRESULT TrackView_GetToolbarButton(const TrackViewContext* ctx, int32_t command, int32_t out[4]) {
  if (!ctx || !out) return E_INVALIDARG;
  for (int i = 0; i < ctx->toolbar.buttonCount; ++i) {
    const TrackViewToolbarButton& b = ctx->toolbar.buttons[i];
    if (b.command != command || (b.style & kButtonSeparator)) continue;
    // The rectangle is empty for a button that is not shown, and the result is still S_OK, so
    // callers have to check the width as the kMsgPaneItemRect branch does.
    out[0] = b.rect.left;
    out[1] = b.rect.top;
    out[2] = b.rect.right;
    out[3] = b.rect.bottom;
    return S_OK;
  }
  return E_TOOLBAR_NO_BUTTON;
}

int TrackView_FillMoreButtonsMenu(const TrackViewContext* ctx, int32_t group, HMENU menu) {
  if (!ctx || !menu) return 0;
  uint32_t words[kToolbarStateWords];
  TrackView_GetToolbarStates(ctx, words);
  int added = 0;
  for (int i = 0; i < ctx->toolbar.buttonCount; ++i) {
    const TrackViewToolbarButton& b = ctx->toolbar.buttons[i];
    // Lists the group's buttons left with an empty rectangle by the last layout, whether for lack
    // of room or because their hidden bit gives them no width.
    if (b.group != group || b.command == 0 || b.rect.right > b.rect.left) continue;
    const wchar_t* tip = Command_GetTooltipText(b.command);
    wchar_t number[16];
    wsprintfW(number, L"%d", b.command);
    // A command without a tooltip text shows its number, so that its menu item is not blank.
    const wchar_t* text = tip && tip[0] ? tip : number;
    const uint8_t shown = ShownState(b, words);
    UINT flags = MF_STRING;
    if (!(shown & kButtonEnabled)) flags |= MF_GRAYED;
    if (shown & kButtonChecked) flags |= MF_CHECKED;
    AppendMenuW(menu, flags, static_cast<UINT_PTR>(b.command), text);
    ++added;
  }
  const int lists = ShortcutListCount(ctx->toolbar.definitionId);
  if (added > 0 && lists > 0) Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), lists, FALSE);
  // 0 tells the caller that there is nothing to pop up.
  return added;
}
