// The track headers' own popup menus beside the header menu: which envelopes
// a track shows, its output bus and record input, its pan law, the FX
// button's menu, the keyframe lanes' menu and the video fade colours; and
// the commands they give, each edit one undo step. The named track-height
// commands of the timeline's keys are carried out here too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZTRACK;
struct TrackViewContext;

// Commands of the header menus.
enum : UINT {
  kCmdEnvelopeVolume = CMD_INSERT_ENVELOPE_TRACK_VOLUME,
  kCmdEnvelopePan = CMD_INSERT_ENVELOPE_TRACK_PAN,
  kCmdEnvelopeMute = CMD_INSERT_ENVELOPE_TRACK_MUTE,
  kCmdEnvelopeFxSendFirst = CMD_INSERT_ENVELOPE_FX_SEND_FIRST,  // + effect send, 32 of them
  kCmdEnvelopeFxSendLast = CMD_INSERT_ENVELOPE_FX_SEND_LAST,
  kCmdEnvelopeBusFirst = CMD_INSERT_ENVELOPE_BUS_FIRST + 1,     // + bus, 26 of them
  kCmdEnvelopeBusLast = CMD_INSERT_ENVELOPE_BUS_LAST,
  kCmdEnvelopeCompositeLevel = CMD_INSERT_ENVELOPE_TRACK_COMPOSITE_LEVEL,
  kCmdEnvelopeFadeToColour = CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR,
  kCmdEnvelopeVideoMute = CMD_INSERT_ENVELOPE_VIDEO_MUTE,
  kCmdOutputMaster = CMD_TRACK_OUTPUT_FIRST,         // + bus number (the master 0)
  kCmdOutputLast = CMD_TRACK_OUTPUT_FIRST + 26,
  kCmdInputPortStereoFirst = CMD_TRACK_INPUT_STEREO_FIRST, // + port
  kCmdInputDefaultStereo = CMD_TRACK_INPUT_DEFAULT_STEREO,
  kCmdInputStereo = CMD_TRACK_INPUT_CHANNELS_FIRST,          // + channel mode (0 stereo, 1 left, 2 right)
  kCmdInputRight = CMD_TRACK_INPUT_CHANNELS_LAST,
  kCmdInputPortMonoFirst = CMD_TRACK_INPUT_PORT_MONO_FIRST,   // + 2 x port (+ 1 for the right channel)
  kCmdInputDefaultLeft = CMD_TRACK_INPUT_DEFAULT_LEFT,
  kCmdInputDefaultRight = CMD_TRACK_INPUT_DEFAULT_RIGHT,
  kCmdMonitorOff = CMD_TRACK_VIEW_TRACK_INPUT_OFF,
  kCmdMonitorOn = CMD_TRACK_VIEW_TRACK_INPUT_ON,
  kCmdMonitorAuto = CMD_TRACK_VIEW_TRACK_INPUT_AUTO,
  kCmdPanLawFirst = CMD_TRACK_PAN_LAW_FIRST,          // + pan law, 0 to 5
  kCmdPanLawLast = CMD_TRACK_PAN_LAW_LAST,
  kCmdSurroundPan = CMD_TRACK_SURROUND_PAN,          // the pan menu: route the track for surround panning
  kCmdLfeOnly = CMD_TRACK_LFE_ONLY,              // route the track to the LFE alone
  kCmdPanTypeMenu = CMD_TRACK_PAN_TYPE_MENU,          // the pan laws' sub-menu
  kCmdSurroundPanner = CMD_TRACK_SURROUND_PANNER,       // open the surround panner window
  kCmdTrackSurroundPanner = 203,    // the dispatcher's command that opens it
  kCmdFxChooser = CMD_TRACK_FX_CHOOSER,
  kCmdFxBypassAll = CMD_TRACK_FX_BYPASS_ALL,
  kCmdFxEnableAll = CMD_TRACK_FX_ENABLE_ALL,
  kCmdFxDeleteAll = CMD_TRACK_FX_DELETE_ALL,
  kCmdOpenKeyframeLane = CMD_TRACK_OPEN_KEYFRAME_LANE,
  kCmdAutomationModeFirst = CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF,  // off, read, write (touch), write (latch)
  kCmdFadeColourFirst = CMD_TRACK_FADE_COLOUR_FIRST_COLOUR,     // the video track's first colour, edited as the fade colours are
  kCmdFadeColourTop = CMD_TRACK_FADE_COLOUR_TOP,
  kCmdFadeColourBottom = CMD_TRACK_FADE_COLOUR_BOTTOM,
  kCmdExpandLayers = CMD_TRACK_EXPAND_LAYERS,
  kCmdEnvelopeMenu = 46990,         // sub-menu items of the header menu
  kCmdOutputMenu = 46991,
  kCmdInputMenu = 46992,
  kCmdPanModelMenu = 46993,
  kCmdCompositingMenu = 46994,
  kCmdFadeColourMenu = 46995,
  // The named height commands.
  kCmdMinTrackHeight = CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT,
  kCmdMaxTrackHeight = CMD_TRACK_VIEW_ZOOM_MAX_TRACK_HEIGHT,
  kCmdDefaultTrackHeight = CMD_TRACK_VIEW_ZOOM_DEFAULT_TRACK_HEIGHT,
  kCmdLessTrackHeight = CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT,
  kCmdLessTrackHeightBy1 = CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT_BY_1,
  kCmdMoreTrackHeight = CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT,
  kCmdMoreTrackHeightBy1 = CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1,
};

// Undo steps of these commands.
enum : int {
  kUndoOpTrackOutput = 99,
  kUndoOpRecordInput = 1101,
  kUndoOpPanLaw = 105,
  kUndoOpPhaseInvert = 106,
  kUndoOpInputMonitor = 107,
  kUndoOpFxDeleteAll = 1095,
  kUndoOpFxBypass = 1098,
  kUndoOpFadeColour = 1102,
  kUndoOpVideoFxChain = 1138,
};

// Told of each colour the user tries while the fade colour dialog is up.
typedef void (*FadeColourPreview)(void* context, const float colour[4]);

// Picks a colour for the fade colour commands (the colour picker dialog
// unless another is installed; tests install their own, null takes it back).
// The dialog has the caption string captionId (0: its own) and tells the
// preview, when one is given, of every change while it runs. TRUE with the
// colour chosen.
class IFadeColourPicker {
 public:
  virtual BOOL Pick(HWND owner, float colour[4], UINT captionId, FadeColourPreview preview, void* context) = 0;

 protected:
  ~IFadeColourPicker() = default;
};
void TrackHeader_InstallFadeColourPicker(IFadeColourPicker* picker);
// Asks the installed picker (the colour picker dialog, titled by the string
// `captionId`, none for its own title) for a fade colour; `preview` (may be
// null) is told each colour tried while the dialog is up.
BOOL TrackHeader_PickFadeColour(HWND owner, float colour[4], UINT captionId = 0, FadeColourPreview preview = nullptr,
                                void* context = nullptr);

// The envelope menu of an audio track (none: of every selected track): volume,
// pan and mute, a column of bus envelopes and one of effect-send envelopes,
// each checked when the envelope exists. Update refills an existing menu.
HMENU TrackHeader_CreateEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track, BOOL envelopeWord);
HMENU TrackHeader_UpdateEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track, HMENU menu, BOOL envelopeWord);
// The envelope items of a video track: mute, composite level, fade to colour.
HMENU TrackHeader_CreateVideoEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track);
// The output menu (`input` FALSE: the master and every bus, the track's
// output checked) or the record input menu (`input` TRUE).
HMENU TrackHeader_CreateOutputBusMenu(TrackViewContext* ctx, QZTRACK* track, BOOL input);
// The pan laws with the track's own checked.
HMENU TrackHeader_CreatePanModelMenu(const QZTRACK* track);
// The pan control's menu of an audio track: the surround panner window (the
// default item, grey for a track routed to the LFE alone), surround panning
// or LFE only (the track's routing marked) and the pan laws (grey where the
// track's pan mode takes no pan envelope).
HMENU TrackHeader_CreatePanMenu(const QZTRACK* track);
// The FX button's menu of an audio or video track; the three all-effects
// items are greyed when it has none.
HMENU TrackHeader_CreateFxMenu(const QZTRACK* track);

// Menus opened at a screen point; the chosen command is carried out.
LRESULT TrackHeader_ShowFxMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen);
LRESULT TrackHeader_ShowPanMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen);
LRESULT TrackHeader_ShowRecordInputMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen);
// The lane menu for the keyframe lane under `y` of the header's lane area;
// nothing below the last lane.
LRESULT TrackHeader_ShowKeyframeLaneMenu(TrackViewContext* ctx, QZTRACK* track, int y, POINT screen);
// Opens the window of a keyframe lane (effects for FX and compositor lanes,
// track motion for motion lanes).
// The record inputs a bus, an input bus or a soft synth gives, by command:
// each kind has a range taking the source whole and a range of two ids per
// source (the even one its first channel, the odd one its second).
enum : UINT {
  kCmdInputBusFirst = 4600,        // buses 1.. whole
  kCmdInputBusChannelsFirst = 4624,
  kCmdInputBusInputFirst = 4672,   // input buses 0.. whole
  kCmdInputBusInputChannelsFirst = 4704,
  kCmdInputSynthFirst = 4768,      // soft synths 0.. whole
  kCmdInputSynthChannelsFirst = 4800,
  kCmdInputSourcesLast = 4863,
};
// The device, kind and channel selection of such a command; false for ids
// outside the ranges.
bool TrackHeader_RecordInputOfCommand(UINT command, int32_t* device, int32_t* kind, int32_t* selection);

HRESULT TrackHeader_OpenKeyframeLane(TrackViewContext* ctx, QZTRACK* track, int lane);
// The surround panner window on the audio track, coming from its pan control.
HRESULT TrackHeader_OpenSurroundPanner(TrackViewContext* ctx, QZTRACK* track);

// The automation mode menu with the track's mode checked, and the press on
// the automation button's arrow that opens it under the button.
HMENU TrackHeader_CreateAutomationMenu(const QZTRACK* track);
LRESULT TrackHeader_OnAutomationButton(TrackViewContext* ctx, QZTRACK* track);

// Adds the envelope, output, input, pan-law, compositing and fade-colour
// sub-menus to a track's header menu.
void TrackHeader_AttachMenus(TrackViewContext* ctx, QZTRACK* track, HMENU menu);

// Runs a command of these menus (and the named height commands); FALSE when
// the command is none of them. A compositing command sets the track's own
// mode.
BOOL TrackHeaderMenus_OnCommand(TrackViewContext* ctx, UINT command, LPARAM argument, QZTRACK* track,
                                LRESULT* result);
