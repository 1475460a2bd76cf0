// The refresh flags: the four change masks (RefreshFlags, framework/appprefs.h)
// that code all over the program ORs bits into and the frame's idle refresh
// hands, all four at once, to every view; and the bits of each word that have
// names. Includes nothing of ours, so every library may.
#pragma once

#include <cstdint>

// Where each mask lives in RefreshFlags: the active project's change word
// comes first (the project points its change-word pointer at it), then the
// word after it, the user-interface mask and the track-header mask.
enum : int {
  REFRESH_WORD_PROJECT = 0,
  REFRESH_WORD_PROJECT_EXTRA = 1,
  REFRESH_WORD_UI = 2,
  REFRESH_WORD_TRACK_HEADER = 3,
};

// The project word. Change bits of the project change word.
enum : uint32_t {
  QZCHANGE_MEDIABINS = 0x1,
  QZCHANGE_EVENTS_ADDED = 0x4,
  QZCHANGE_EVENT_CONTENT = 0x8,
  QZCHANGE_EVENT_ORDER = 0x20,
  QZCHANGE_EVENT_PLAYBACK = 0x40,
  QZCHANGE_EVENT_POSITION = 0x80,
  QZCHANGE_MEDIA_OFFLINE = 0x400,
  QZCHANGE_BUS_SETTING = 0x800,
  QZCHANGE_MASTER_MODE = 0x1000,
  QZCHANGE_BUSES = 0x2000,
  QZCHANGE_MUTE_SOLO = 0x4000,
  QZCHANGE_TRACK_REMOVED = 0x8000,
  QZCHANGE_TRACK_EVENTS = 0x10000,
  QZCHANGE_TRACK_SWITCHES = 0x20000,
  QZCHANGE_VIDEO_FORMAT = 0x40000,
  QZCHANGE_EVENT_EXTENTS = 0x80000,
  QZCHANGE_ENVELOPES = 0x100000,
  QZCHANGE_LENGTH = 0x200000,
  QZCHANGE_TRACK_LIST = 0x400000,
  QZCHANGE_TRACK_FLAGS = 0x800000,
  QZCHANGE_NAMES = 0x1000000,
  QZCHANGE_PREVIEW_QUALITY = 0x2000000,
  QZCHANGE_AUDIO_FX_REMOVED = 0x10000000,
};
// Change bit: markers or regions moved.
constexpr uint32_t QZCHANGE_MARKERS = 0x100;
// The same bit of the project word: video FX presets were saved or deleted
// (the effect browser panes read their preset thumbnails again).
constexpr uint32_t kRefreshPresetsChanged = QZCHANGE_MARKERS;
// Project mask bits the frame itself acts on.
enum : uint32_t {
  REFRESH_PROJECT_CREATED = 0x20000000,  // cleared in the project's word after the refresh
};
// Refresh bits of the user-interface word: keyframes of a track or of the
// video output FX changed.
constexpr uint32_t kRefreshKeyframesChanged = 0x40800;
// Refresh bits the track list's focus and selection set.
constexpr uint32_t kRefreshFocusChanged = 0x400;
constexpr uint32_t kRefreshTrackSelection = 0x1000;

// The user-interface word. Bits the frame itself acts on.
enum : uint32_t {
  REFRESH_UI_FRAME_TITLE = 0x8,       // the project's modified state changed: rebuild the title
  REFRESH_UI_COMMAND_STATE = 0x200,   // commands, tools, selection and frame state
  REFRESH_UI_MENU_BAR = 0x20000000,   // redraw the menu bar
};
// The media-pool refresh: bit 0x20 of the third change mask.
constexpr int kMediaPoolRefreshMask = REFRESH_WORD_UI;
constexpr uint32_t kMediaPoolRefreshBit = 0x20;
// What ends every edit of the clipboard and range commands: the edit bit
// (0x200) in the third refresh mask.
constexpr int kEditRefreshMask = REFRESH_WORD_UI;
constexpr uint32_t kEditRefreshBit = REFRESH_UI_COMMAND_STATE;
// A change in which envelopes are shown.
constexpr uint32_t kRefreshEnvelopeVisibility = REFRESH_UI_COMMAND_STATE;
// The ripple record changed.
constexpr uint32_t QZREFRESH_RIPPLE = 0x100000;
// A video track's composite level typed into its header: the compositing
// views and the header's level slider read it again.
constexpr uint32_t kRefreshCompositeLevelTyped = 0x18000;
// The status bit set whenever the key translation's pending chord changes.
constexpr uint32_t kRefreshPendingChord = 0x800000;
