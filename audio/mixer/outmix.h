// The bus-strip pane of the mixer window: one vertical strip per bus of the
// project's bus list (the master, the buses, the assignable effects and, when
// asked for, the preview bus), laid side by side and scrolled horizontally,
// with a header row and a scroll bar. Each strip is the mixer's view context
// on its bus (`MixerStrip`, kind 2 in the bus's component list); it carries
// its fader windows (the kernel's fader, one or two thumbs), its meters, its
// pan control (the kernel's surround pan control or the windowless stereo
// trackbar) and the rectangles of its buttons.
//
// The strip's values live in the project: its fader and pan move the bus's
// automation interface (the one its bus row keeps), its buttons go through
// the bus commands of audio/mixer/busmenus.h.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer/mixerpane.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzslider.h"
#include "model/mixer/buscontext.h"

struct QZPROJECT;
struct QzMeter;
class CAutomationInterface;
class OutMix;

// Strip kinds: the kernel kind of the strip's bus.
enum : int32_t {
  kStripMaster = 2,
  kStripBus = 3,
  kStripFxSend = 4,
  kStripSoftSynth = 5,
  kStripNoOutput = 6,
  kStripPreview = 7,
  kStripInputBus = 11,
};

// Part codes of a strip.
enum : uint32_t {
  kPartNone = 64,
  kPartFader = 65,
  kPartMeter = 67,
  kPartLabelText = 68,
  kPartInputFader = 69,
  kPartInputMeter = 70,
  kPartPairFader = 71,   // + pair
  kPartPairMeter = 76,   // + pair
  kPartPan = 81,
  kPartLabelArea = 96,   // + 1 master, 2 bus, 3 assignable FX, 4 preview
  kPartFirstButton = 128,
  kPartMute = 130,
  kPartSolo = 131,
  kPartFx = 132,
  kPartOutput = 133,
  kPartLock = 142,
  kPartInputLock = 143,
  kPartAutomationSettings = 144,
  kPartAutomationMode = 145,
  kPartPairLock = 147,   // + pair
  kPartLastButton = 153,
};

// Commands of a strip and of the pane beside the part codes and the
// program's command ids.
enum : UINT {
  kCmdStripRename = 68,
  kCmdMixerProperties = 134,
  kCmdToggleFxFaders = 138,
  kCmdTogglePreview = 139,
  kCmdToggleDim = 146,
  kCmdToggleDownmix = 152,
};

// Strip flags.
enum : uint32_t {
  kStripNeedsLayout = 0x1,
  kStripFaderAutomation = 0x2,
  kStripFxWindowOpen = 0x4,
  kStripHasFx = 0x8,
  kStripGroupContinuesLeft = 0x10,
  kStripGroupContinuesRight = 0x20,
  kStripFocused = 0x40,
  kStripAnchor = 0x80,
  kStripPainted = 0x100,
  kStripInputAutomation = 0x200,
  kStripFaderAssigned = 0x400,
};

// The saved state word (the fourth of the five saved words).
enum : uint32_t {
  kStateSelected = 0x1,
  kStateInputUnlocked = 0x4,
  kStateChannelsUnlocked = 0x10,
  kStateAutomation = 0x20,
};
constexpr int kStripStateWords = kMixStripStateWords;
constexpr int kStripStateWord = 3;

// Fader values in tenths of a dB.
constexpr int32_t kFaderFloor = -600;
constexpr int32_t kFaderMaxAutomation = 60;
constexpr int32_t kFaderMaxTrim = 120;

// A fader of a strip: one fader window, or two side by side (left and
// right thumbs) when the strip's channels are shown apart.
struct StripFader {
  HWND thumbs[2] = {};
  RECT rect{};
  BOOL made = FALSE;
  BOOL twoThumbs = FALSE;
  int32_t maximum = kFaderMaxTrim;
};

// One channel record of a surround master strip.
struct ChannelPair {
  uint32_t mask = 0;
  int32_t channels = 0;  // 1 single channel, 2 a pair
  UINT longName = 0, shortName = 0;
  BOOL locked = TRUE;
  StripFader fader;
  QzMeter* meter = nullptr;
  RECT meterRect{}, lockRect{}, labelRect{}, readoutRect{};
};
constexpr int kMaxChannelPairs = 4;

class MixerStrip : public SMixViewBusContext {
 public:
  MixerStrip(OutMix* owner, MixerChannel* channel);

  void Destroy(BOOL deleteSelf) override;
  HRESULT Attach(QZPROJECT* attachTo) override;
  void OnChange(QZPROJECT* changed, int32_t code) override;
  // The saved state carries the channel lock and the automation mode in its state word.
  void GetSavedState(uint32_t words[kMixStripStateWords]) const override;
  void ApplySavedState(const uint32_t words[kMixStripStateWords]) override;
  void SetMode(int32_t mode);
  // The automation controls the bus row shows (the strip's own without a row).
  int32_t RowShowsAutomation() const;
  // The channels the output meter shows: one for the master with "Master
  // Show Mono" (the louder of its pair), else two.
  int MeterChannels() const;

  // The rectangles of the controls inside the strip's rectangle.
  void LayoutControls(const RECT& strip);
  void BuildChannelRecords();
  void ComputeWidth();
  BOOL Selected() const { return (state[kStripStateWord] & kStateSelected) != 0; }

  MixerChannel* bus = nullptr;  // referenced
  int32_t automationMode = 0;
  int32_t channelsUnlocked = 0;
  int32_t hidden = 0;  // the bus is hidden in the mixer (its bus row's flag)
  OutMix* pane = nullptr;
  QZPROJECT* project = nullptr;
  int32_t index = -1;
  int32_t stripKind = 0;
  int32_t masterMode = 1;
  int32_t builtMasterMode = 0;
  wchar_t name[128] = {};
  uint32_t flags = 0;
  int width = 0, meterWidth = 0;
  ChannelPair pairs[kMaxChannelPairs];
  int pairCount = 0;
  StripFader fader, inputFader;
  QzMeter* meter = nullptr;
  QzMeter* inputMeter = nullptr;
  QzPan* surroundPan = nullptr;
  QzSlider* panTrackbar = nullptr;
  RECT whole{}, label{}, nameRect{}, meterRect{}, readout{}, mute{}, solo{}, fx{}, output{}, lock{}, inputLock{},
      automationSettings{}, automationArea{}, pan{}, panText{}, inputMeterRect{}, inputReadout{}, outLabel{},
      inLabel{}, frontLabel{};
  // Group-move references: trim levels in tenths, pans x 100.
  int32_t refLeft = 0, refRight = 0, refPanX = 0, refPanY = 0;

 private:
  ~MixerStrip() override;
};

// The header row: the mixer's caption, the project's sample format and a
// toolbar of five mixer commands.
class OutMixTop : public TM_ROW {
 public:
  BOOL Init(TrackMixer* pane, BOOL teardown) override;
  void Layout(TrackMixer* pane, RECT* remaining) override;
  uint32_t HitTest(TrackMixer* pane, int x, int y) override;
  LRESULT OnDrop(TrackMixer* pane, const MixerDropItems* items, int x, int y, int phase) override;
  LRESULT OnMouse(TrackMixer* pane, UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(TrackMixer* pane, HDC dc, const RECT* rect) override;
  void OnCreate(TrackMixer* pane) override;
  void OnDestroy(TrackMixer* pane) override;
  void OnWindowChanged(TrackMixer* pane, BOOL tooltipRecreated) override;
  void UpdateButtons();

  HWND toolbar = nullptr;  // the wrapper
  HWND toolbarTooltip = nullptr;
  uint32_t pressedPart = 0;
  RECT caption{}, formatArea{}, toolbarRect{};
  wchar_t format[64] = {}, shortFormat[32] = {};
  int labelsShown = 3;
  BOOL rightPressed = FALSE;
};
void OutMixTop_UpdateButtons(OutMix* pane);

// What a drop carries: the plug-in classes (with names) or an effect package.
struct MixerDropItems {
  uint32_t kinds;       // kDropPlugIns, kDropPackage
  std::vector<CLSID> classes;
  std::vector<std::wstring> names;
  std::vector<uint32_t> itemFlags;  // per item: bit 0 refused, bit 2 skipped
  std::wstring packagePath;
  std::vector<std::vector<uint8_t>> states;  // per item: the plug-in's saved state, or none
};
constexpr uint32_t kDropPackage = 0x100;
constexpr uint32_t kDropPlugIns = 0x80;

class OutMix : public TrackMixer {
 public:
  OutMix();
  ~OutMix() override;

  // Rows.
  BOOL Init(TrackMixer* pane, BOOL teardown) override;
  uint32_t HitTest(TrackMixer* pane, int x, int y) override;
  LRESULT OnDrop(TrackMixer* pane, const MixerDropItems* items, int x, int y, int phase) override;
  LRESULT OnMouse(TrackMixer* pane, UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(TrackMixer* pane, HDC dc, const RECT* rect) override;
  BOOL OnHelp(TrackMixer* pane) override;
  // The steps of OnMouse: the pan area's control, the meters (true when they
  // took the message), a left press and its release on a strip.
  bool OnPanMouse(MixerStrip* strip, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnMeterMouse(MixerStrip* strip, uint32_t part, UINT message, WPARAM wParam, LPARAM lParam);
  void OnLeftPress(MixerStrip* strip, uint32_t part, UINT message, WPARAM wParam);
  void OnLeftRelease(WPARAM wParam);
  // The pane.
  LRESULT OnNotify(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCommand(UINT command, LPARAM argument) override;
  LRESULT OnKey(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT RunCommand(UINT command, UINT modifiers, LPARAM lParam) override;
  LRESULT OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnWindowReplaced(HWND old, HWND replacement) override;
  LRESULT OnSetFocus(UINT message, WPARAM wParam) override;
  LRESULT OnKillFocus(UINT message, WPARAM wParam) override;
  SIZE WantedDockSize() override;

  // Set-up.
  HRESULT Initialise();
  void SetProject(QZPROJECT* project);
  void OnRefresh(uint32_t mask1, uint32_t mask3);
  void ApplySkin();
  void BuildStrips();
  void RemoveStrips();
  // WM_VSCROLL of the faders.
  LRESULT OnChildScroll(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Strips.
  int StripCount() const;
  MixerStrip* StripAt(int index) const;
  // Strips shown: every strip but input buses and, unless shown, the preview.
  bool IsShown(const MixerStrip* strip) const;
  int StripIndexAtX(int x) const;
  int GetTotalStripWidth() const;
  MixerStrip* GetFocusedStrip() const;
  int GetFocusedIndex() const;
  int GetAnchorIndex() const;
  void SetAnchor(int index);
  void SelectStrip(int index, BOOL selected);
  void SelectRange(int from, int to, BOOL add);
  void SetFocusStrip(int index);
  void ClickStrip(int index, UINT keys);
  int EnsureVisible(int index);
  MixerStrip* FindStrip(const MixerChannel* bus) const;
  MixerStrip* StripOfBusIndex(int32_t kind, int32_t busIndex) const;
  // The strips placed from the scroll position: their rectangles and controls.
  void PlaceStrips();

  // Meters.
  void UpdateMeters(int64_t time, int64_t previewTime);
  // Every meter to no signal; `clearHolds` also drops the holds and clip lamps.
  void ResetMeters(BOOL clearHolds = FALSE);
  void SetMeterRange(int32_t range);
  void SetMeterOptions(uint32_t oldBits, uint32_t newBits);
  void UpdateEnableStates();
  void UpdateOutputNames();

  // Controls (audio/mixer/stripcontrols.cpp).
  void MakeStripControls(MixerStrip* strip);
  void DestroyStripControls(MixerStrip* strip);
  float GetStripVolume(MixerStrip* strip, BOOL trim, uint32_t mask);
  void SetStripVolume(MixerStrip* strip, float gain, BOOL trim, uint32_t mask);
  float GetInputLevel(MixerStrip* strip, int channel);
  void SetInputLevel(MixerStrip* strip, float gain, int channel);
  void UpdateFaderPositions(MixerStrip* strip);
  void UpdatePanTrackbar(MixerStrip* strip);
  void UpdateSurroundPan(MixerStrip* strip, BOOL keepMode);
  void UpdateFilmPanFlag(MixerStrip* strip);
  void OnFaderNotify(MixerStrip* strip, int pair, int code, int32_t left, int32_t right, uint32_t moved);
  void OnInputFaderNotify(MixerStrip* strip, int code, int32_t left, int32_t right, uint32_t moved);
  void OnPanTrackbarNotify(MixerStrip* strip, int code, int32_t position);
  void OnSurroundPanNotify(MixerStrip* strip, int code, BOOL quiet);
  void ToggleMute(MixerStrip* strip, BOOL exclusive, BOOL forceTrim);
  void ToggleSolo(MixerStrip* strip, BOOL exclusive);
  void SetChannelsLocked(MixerStrip* strip, BOOL locked);
  void SetStripAutomationMode(MixerStrip* strip, BOOL on);
  void ShowAutomationSettings(MixerStrip* strip);
  void ShowAutomationModeMenu(MixerStrip* strip);
  void ApplyReadModeEnable(MixerStrip* strip);
  void UpdateEnableState(MixerStrip* strip);
  void OnAutomationModeChanged(MixerStrip* strip);
  // A strip was hidden or shown again: the others close up or make room.
  void OnStripShownChanged(MixerStrip* strip);
  void RefreshAutomatedStrips();
  BOOL IsActive(const MixerStrip* strip) const;
  // The bus's automation interface (its bus row's), made when missing.
  CAutomationInterface* AutomationOf(MixerStrip* strip) const;
  int32_t BusAutomationState(MixerStrip* strip) const;

  // Commands (audio/mixer/stripcommands.cpp).
  LRESULT OnStripCommand(UINT command, MixerStrip* strip);
  void ShowPaneMenu();
  void ShowOutputMenu(MixerStrip* strip);
  void ShowMasterOutputMenu(MixerStrip* strip);
  void AssignOutputToSelection(MixerChannel* bus, uint32_t output);
  BOOL CanDeleteSelection() const;
  void DeleteSelectedBusses();
  void TogglePreviewStrip();
  void ToggleDim();
  void ToggleDownmix();
  void OpenFxWindow(MixerStrip* strip);
  void ShowFaderMenu(MixerStrip* strip, POINT screen);
  // The meter menu of one meter (its range, labels, clip lamp and holds): a
  // range or look chosen there goes to every meter of the pane and stays for
  // the next mixer window.
  void ShowMeterMenu(QzMeter* meter, POINT screen);

  // Painting (audio/mixer/strippaint.cpp).
  void PaintStrip(HDC dc, MixerStrip* strip);
  void PaintLabel(HDC dc, MixerStrip* strip);
  // `lit`: the face colour of a checked button (CLR_INVALID: the plain checked face).
  void PaintButton(HDC dc, MixerStrip* strip, const RECT& rect, uint32_t part, const wchar_t* glyph, bool checked,
                   bool enabled, COLORREF lit = CLR_INVALID);
  void PaintReadout(HDC dc, MixerStrip* strip);
  void DrawMeter(HDC dc, QzMeter* meter, BOOL input);
  void RedrawPart(const RECT& rect);

  QZPROJECT* project = nullptr;
  std::vector<MixerStrip*> strips;  // in bus-list order (input buses left out)
  int hitStrip = -1;
  BOOL mixerTypeOne = FALSE;
  BOOL showFxFaders = TRUE;
  BOOL showPreview = FALSE;
  BOOL hasFocus = FALSE;
  // Group moves.
  struct {
    BOOL running = FALSE;
    BOOL input = FALSE;
    uint32_t moved = 0;
    int32_t left = 0, right = 0;
    std::vector<MixerStrip*> members;
  } group;
  struct {
    BOOL running = FALSE;
    BOOL surround = FALSE;
    int32_t x = 0, y = 0;
    std::vector<MixerStrip*> members;
  } groupPan;
  RECT hotControl{};
  // A pressed button: its code ((strip << 8) | part), 0 while the pointer is off it.
  uint32_t pressedCode = 0, pressCode = 0;
  RECT pressRect{};
  // Metrics.
  int buttonImageWidth = 16, buttonImageHeight = 16;
  int buttonWidth = 20, buttonHeight = 18;
  int valueTextWidth = 0, valueTextHeight = 0;
  int32_t meterRange = 0;
  BOOL resetView = FALSE;
  int faderMeterColumnWidth = 0;
  BOOL rebuild = FALSE;
  int meterFrame = 2, meterPreferredWidth = 14;
  int faderColumnWidth = 23;
  int labelRowHeight = 21;
  int thumbWidth = 12;
  OutMixTop header;
  HWND faderOwner = nullptr;
  // The tick count of the last meter pass, for the benchmark and tests.
  uint64_t meterPasses = 0;
  // Set while the pane writes to the project, so that the change notices it
  // causes do not re-read what it wrote.
  int writing = 0;
};

// Fader window ids: base + strip index * 16 + which (0/1 output thumbs,
// 2/3 input thumbs, 4 + 2 pair + thumb for pair faders).
constexpr int kFaderIdBase = 0x4000;
constexpr int kFaderIdStride = 16;
