// The header of an audio bus row, at the left of the row in the track list's
// column: the bus's number box and name, the height buttons, mute and solo,
// the automation settings button, the FX button with the pre/post-fader
// placement of the FX chain, the output (and, for input buses, the input)
// routing button, the volume fader with its value box, the pan slider, the
// surround panner of a bus feeding the 5.1 master, the level meter, the
// multipurpose slider that sends the bus to another bus or an FX send (with
// the toggle that places its send before or after the bus's fader), and
// the keyframe lanes' toggle. The header is a record (BusHeader, in the
// row's record) with the functions here; its sliders and panner are the
// kernel's controls, made for a drag and drawn at the values.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/busrows/busrowsstate.h"

struct QzPan;
class MixerChannel;
class STrackViewBusContext;
struct TrackViewContext;

// Multipurpose slider modes (the slider's send target).
constexpr int32_t kBusSliderNone = 0;
constexpr int32_t kBusSliderBusSend = 256;   // + n: the send to bus n (0-based)
constexpr int32_t kBusSliderFxSend = 512;    // + n: the send to FX send n
constexpr int32_t kBusSliderLast = 768;
// Value-text modes besides the sends.
constexpr int32_t kBusControlVolume = 0;
constexpr int32_t kBusControlPan = 2;

// The send a multipurpose slider mode shows, as the mixer's kind and index of
// its target (a bus's index being its number); false for a mode without one.
bool BusHeader_SendOfMode(int32_t mode, int32_t* kind, int32_t* index);
// Whether the send the mode shows taps the bus before its fader; false
// after it and for a mode without a send.
bool BusHeader_SendIsPreVolume(const MixerChannel* bus, int32_t mode);

// The bus channel kinds with a pre/post-fader FX placement button.
bool BusHeader_HasFxPlacement(const MixerChannel* bus);

// Attaching to the row: counts the send targets and keeps a slider mode that
// still names one (else the first target, or none).
void BusHeader_Attach(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record);
// Lays the header out in the rectangle (strip coordinates); an empty
// rectangle clears it.
void BusHeader_Layout(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record, const RECT& rect);
// Paints the header (its rectangles as laid out).
void BusHeader_Paint(HDC dc, TrackViewContext* ctx, STrackViewBusContext* context, const BusRowRecord* record,
                     int row);
// The part under a point (2048 nothing), the element's rectangle and its
// tooltip text (empty for none); `valueTip` tells a slider's value (shown at
// once under the pointer) from a fixed name (shown after the hover delay).
uint32_t BusHeader_PartAt(TrackViewContext* ctx, STrackViewBusContext* context, const BusRowRecord* record, int x,
                          int y, RECT* element, wchar_t* tip, int capacity, bool* valueTip = nullptr);

// Texts: the control's label ("Vol:", "Pan:", "Bus A:", "FX 1:") and its value
// (volume and sends in dB, pan in percent) of the bus's current values.
int BusControl_FormatLabel(int32_t mode, wchar_t* text, int capacity);
int BusControl_FormatValue(STrackViewBusContext* context, int32_t mode, int channel, wchar_t* text, int capacity);
int BusControl_FormatLabelValue(STrackViewBusContext* context, int32_t mode, wchar_t* text, int capacity);
// The label with the widest value of the volume or pan control ("Vol: -59.9 dB"), for measuring.
int BusControl_FormatSampleLabelValue(int32_t mode, wchar_t* text, int capacity);
// The bus's label: "Master", "Bus A", "FX 1", or its kind's name with its number.
int Bus_FormatLabel(const MixerChannel* bus, wchar_t* text, int capacity);
// The bus's display name: its own name, else its label.
int Bus_FormatDisplayName(const MixerChannel* bus, wchar_t* text, int capacity);
// The output routing text: the port, or the bus the bus is routed to.
int BusHeader_OutputText(TrackViewContext* ctx, const MixerChannel* bus, wchar_t* text, int capacity);

// Values in slider units: the volume (tenths of dB, -600..120, 60 while the
// automation controls show), the pan (-100..100) and the multipurpose slider's
// send level (tenths of dB).
void BusHeader_SliderRange(STrackViewBusContext* context, uint32_t part, int32_t* minimum, int32_t* maximum);
int32_t BusHeader_SliderValue(STrackViewBusContext* context, const BusHeader& header, uint32_t part);
// Writes a slider value to the bus through its automation interface.
void BusHeader_SetSliderValue(STrackViewBusContext* context, const BusHeader& header, uint32_t part, int32_t value);
// The automation parameter and index of a slider part; false without one.
bool BusHeader_SliderParameter(STrackViewBusContext* context, const BusHeader& header, uint32_t part,
                               int32_t* parameter, int32_t* index);
// The bus's surround pan position (x left to right, y rear to front).
void BusHeader_PanPosition(STrackViewBusContext* context, double* x, double* y);
// The speakers the bus feeds, as the surround pan control's speaker bits.
uint32_t BusHeader_PanSpeakers(STrackViewBusContext* context);
// Sets a fresh surround pan control up for the bus: the output layout, the
// position and speakers, the automation look and whether it may change.
void BusHeader_SetUpPanControl(QzPan* pan, STrackViewBusContext* context);
// A speaker switched on or off in the control: the bus's channel mask follows.
void BusHeader_SetPanSpeakers(STrackViewBusContext* context, uint32_t speakers);
// True when the header's controls may change values: not while the
// automation controls show and the automation reads.
bool BusHeader_ControlsEnabled(STrackViewBusContext* context);

// Mouse on a header part (the bus header area routes the track list's mouse
// messages here for audio bus rows): the slider and panner drags through the
// kernel's controls, buttons pressed and run on the release. Answers 0.
LRESULT BusHeader_OnMouse(TrackViewContext* ctx, UINT message, WPARAM wParam, LPARAM lParam);
// True while a header control holds the mouse.
bool BusHeader_ControlHeld(const TrackViewContext* ctx);
// The keypad's digits for the bus's surround panner (one step each).
void BusHeader_KeypadPan(TrackViewContext* ctx, MixerChannel* bus, int key, LPARAM lParam);

// Menus of the header's buttons.
int BusHeader_ShowOutputMenu(TrackViewContext* ctx, STrackViewBusContext* context);
// The input port menu of an input bus at its input button; 1 when there is none.
int BusHeader_ShowInputMenu(TrackViewContext* ctx, STrackViewBusContext* context);
int BusHeader_RunModeMenu(TrackViewContext* ctx, STrackViewBusContext* context);
int BusHeader_ShowAutomationMenu(TrackViewContext* ctx, STrackViewBusContext* context);
// The FX button's drop part: the menu of the bus's FX automation envelopes (a
// lane shown, all or none, the chooser) at the button's bottom left; the choice
// runs as a bus command. Answers the chosen command, 0 for none.
int BusHeader_ShowFxAutomationMenu(TrackViewContext* ctx, STrackViewBusContext* context);
// The header's context menu at a screen point; the choice runs as a bus command.
int BusHeader_ShowContextMenu(TrackViewContext* ctx, STrackViewBusContext* context, POINT screen);
// The same menu for a console of its own (a control surface's mixer): with
// kBusMenuStripWidths it also offers the strip's three widths, and hiding the
// strip or a width is not carried out but handed back in `leftToCaller` (0
// for any other choice, which runs as above).
constexpr uint32_t kBusMenuStripWidths = 0x2;
int BusHeader_ShowContextMenuFor(TrackViewContext* ctx, STrackViewBusContext* context, POINT screen, uint32_t options,
                                 UINT* leftToCaller);
// Renames the bus in an edit box over its name box; Enter keeps the name.
HRESULT BusHeader_RenameInPlace(TrackViewContext* ctx, STrackViewBusContext* context);
// Selects the send target slider mode `mode` (the slider shows the send).
void BusHeader_SetSliderMode(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode);
