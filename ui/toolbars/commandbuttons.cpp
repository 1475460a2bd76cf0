/*
 * Expands constant button rows into TBBUTTON records on first use and answers lookups on them by
 * command. MainToolbar_FixButtonTables rewrites those records in place, so a lookup made before it
 * sees coded image indices and one made after it sees the mapped ones. Commands in the script
 * range bypass the tables: the installed IScriptCommandSource supplies their images and names.
 * Tooltip texts come from a separate table of string ids, resolved in the current language on each
 * call. The records, strip bases, script source and audio editor kind are shared globals without
 * locking, so calls must not overlap between threads.
 */
#include "ui/toolbars/commandbuttons.h"

#include <iterator>
#include <vector>

#include "framework/application.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/base/qzservice.h"

namespace {

enum Kind : BYTE { kButton, kCheck, kGroup, kDropDown, kCheckDropDown, kSep };

// One constant row, from which Tables::Build makes a TBBUTTON. The image may be a plain index or a
// strip code such as 0x3001, and two commands may share one image.
struct QZCOMMANDBUTTON {
  int command;
  int image;  // a separator's width
  Kind kind;
};

struct QZCOMMANDTIP {
  int command;
  UINT stringId;
};

// Row order matters: the customise dialog asks for these rows by index, from 0 to 82, so the row
// count has to agree with kMainTableEntries (83). The four edit tools stand next to each other
// because a check group is formed by adjacent buttons.
const QZCOMMANDBUTTON kMainButtons[] = {
    {0, 0, kSep}, {CMD_FILE_NEW_QUICK, 0, kButton}, {CMD_FILE_NEW, 178, kButton}, {CMD_FILE_OPEN, 1, kButton}, {CMD_FILE_SAVE, 2, kButton}, {CMD_FILE_SAVE_AS, 3, kButton},
    {CMD_FILE_RENDER_AS, 122, kButton}, {CMD_FILE_PROPERTIES, 7, kButton}, {CMD_EDIT_UNDO, 11, kDropDown}, {CMD_EDIT_REDO, 12, kDropDown}, {CMD_EDIT_CUT, 14, kButton}, {CMD_EDIT_COPY, 15, kButton},
    {CMD_EDIT_PASTE, 16, kButton}, {CMD_EDIT_DELETE, 17, kButton}, {CMD_EDIT_TRIM, 19, kButton}, {CMD_EDIT_LOCK_EVENTS, 20, kCheck}, {CMD_OPTIONS_AUTO_CROSSFADE, 28, kCheck}, {0, 30, kSep},
    {CMD_OPTIONS_ENABLE_SNAPPING, 29, kCheck}, {CMD_EDIT_TOOL_NORMAL, 32, kGroup}, {CMD_EDIT_TOOL_ENVELOPE, 33, kGroup}, {CMD_EDIT_TOOL_SELECTION, 34, kGroup}, {CMD_EDIT_TOOL_ZOOM, 35, kGroup}, {CMD_TRANSPORT_PLAY, 43, kButton},
    {CMD_TRANSPORT_PAUSE, 44, kButton}, {CMD_TRANSPORT_STOP, 45, kButton}, {CMD_TRANSPORT_STEP_BACK, 46, kButton}, {CMD_TRANSPORT_REWIND, 47, kButton}, {CMD_TRANSPORT_FAST_FORWARD, 48, kButton}, {CMD_TRANSPORT_STEP_FORWARD, 49, kButton},
    {CMD_CURSOR_TO_LEFT_BY_FRAME, 199, kButton}, {CMD_CURSOR_TO_RIGHT_BY_FRAME, 200, kButton}, {CMD_TRANSPORT_PLAY_FROM_START, 42, kButton}, {CMD_TRANSPORT_RECORD, 40, kButton}, {CMD_TRANSPORT_LOOP_PLAYBACK, 38, kCheck}, {CMD_INSERT_AUDIO_TRACK, 21, kButton},
    {CMD_VIEW_ENVELOPE_TRACK_VOLUME, 51, kCheck}, {CMD_VIEW_ENVELOPE_TRACK_PAN, 52, kCheck}, {CMD_SYNC_LISTEN_TO_MTC, 82, kCheck}, {CMD_SYNC_GENERATE_MTC, 80, kCheck}, {CMD_SYNC_GENERATE_MIDI, 81, kCheck}, {CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, 27, kButton},
    {CMD_HELP_WHATS_THIS, 86, kCheck}, {CMD_OPTIONS_METRONOME, 96, kCheck}, {CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS, 24, kCheck}, {CMD_FILE_CAPTURE_VIDEO, 26, kButton}, {CMD_OPTIONS_IGNORE_EVENT_GROUPING, 113, kButton}, {CMD_FILE_PUBLISH, 55, kButton},
    {CMD_FILE_GET_MEDIA_FROM_WEB, 56, kButton}, {CMD_INSERT_AUDIO_BUS, 114, kButton}, {CMD_INSERT_AUDIO_INPUT_BUS, 209, kButton}, {CMD_TOOLS_AUDIO_INSERT_FX, 208, kButton}, {CMD_INSERT_TEXT_MEDIA, 105, kButton}, {CMD_INSERT_VIDEO_TRACK, 22, kButton},
    {CMD_OPTIONS_MUTE_ALL_AUDIO, 83, kCheck}, {CMD_OPTIONS_MUTE_ALL_VIDEO, 84, kCheck}, {CMD_FILE_GET_PHOTO, 118, kButton}, {CMD_FILE_EXTRACT_AUDIO_FROM_CD, 119, kButton}, {CMD_OPTIONS_QUANTIZE_TO_FRAMES, 133, kButton}, {CMD_FILE_IMPORT_MEDIA, 117, kButton},
    {CMD_FILE_IMPORT_CAMCORDER_DISC, 170, kButton}, {CMD_OPTIONS_DO_AUTO_RIPPLE, 134, kCheckDropDown}, {CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, 39, kCheck}, {CMD_OPTIONS_QUICKFADE_AUDIO_EDITS, 54, kCheck}, {CMD_VIEW_DOCK_AUTO_MINIMIZE, 13, kCheck}, {CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS, 18, kCheck},
    {CMD_VIEW_EVENT_MEDIA_MARKERS, 31, kCheck}, {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, 171, kButton}, {CMD_TOOLS_BURN_BLU_RAY_DISC, 172, kButton}, {CMD_TOOLS_BURN_DVD, 126, kButton}, {CMD_OPTIONS_SNAP_TO_GRID, 41, kCheck}, {CMD_OPTIONS_SNAP_TO_MARKERS, 50, kCheck},
    {CMD_OPTIONS_SNAP_TO_ALL_EVENTS, 6, kCheck}, {CMD_FILE_MAKE_MOVIE, 132, kButton}, {CMD_HELP_TUTORIAL, 161, kButton}, {CMD_HELP_INTERACTIVE_TUTORIALS, 161, kButton}, {CMD_INSERT_GENERATED_MUSIC, 162, kButton}, {CMD_FILE_UPLOAD, 173, kButton},
    {CMD_OPTIONS_SLIP_ALL_TAKES, 176, kButton}, {CMD_FILE_CREATE_SLIDE_SHOW, 179, kButton}, {CMD_HELP_WELCOME_SCREEN, 177, kButton}, {CMD_INSERT_MARKER, 192, kButton}, {CMD_INSERT_REGION, 193, kButton},
};
const QZCOMMANDBUTTON kStripButtons[] = {
    {CMD_KEYFRAME_SYNC_CURSOR, 99, kCheck}, {CMD_KEYFRAME_FIRST_KEYFRAME, 87, kButton}, {CMD_KEYFRAME_PREVIOUS, 88, kButton}, {CMD_KEYFRAME_NEXT, 89, kButton}, {CMD_KEYFRAME_LAST_KEYFRAME, 90, kButton}, {CMD_KEYFRAME_ADD, 91, kButton},
    {CMD_KEYFRAME_REMOVE, 92, kButton}, {CMD_EDIT_TRIMMER_OVERWRITE, 65, kButton}, {CMD_TRIMMER_TOOLBAR_MORE, 202, kButton}, {CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, 94, kButton}, {CMD_EDIT_TRIMMER_CUT_TO_CURSOR, 93, kButton}, {CMD_EDIT_TRIMMER_FIT_TO_FILL, 95, kButton},
    {CMD_TRACK_VIEW_SELECT_MARK_IN, 190, kButton}, {CMD_TRACK_VIEW_SELECT_MARK_OUT, 191, kButton}, {CMD_TRIMMER_INSERT_MARKER, 192, kButton}, {CMD_TRIMMER_INSERT_REGION, 193, kButton}, {CMD_EVENT_REGENERATE_MUSIC, 163, kButton}, {CMD_INSERT_AUDIO_TRANSITION, 169, kButton},
    {CMD_VIDEO_PREVIEW_EXTERNAL_MONITOR_TOGGLE, 112, kButton}, {CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, 112, kButton}, {CMD_TRIMMER_SAVE_MARKERS, 189, kButton}, {CMD_TRIMMER_CREATE_SUBCLIP, 159, kButton}, {CMD_TRIMMER_SELECT_PARENT_MEDIA, 160, kButton}, {CMD_TOOLS_VIDEO_VIDEO_EVENT_FX, 69, kButton},
    {CMD_TOOLS_VIDEO_MEDIA_FX, 69, kButton}, {CMD_EVENT_EDIT_GENERATED_MEDIA, 203, kButton}, {CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 204, kButton}, {CMD_PREVIEW_TOOLBAR_MORE, 202, kButton}, {CMD_TIMELINE_TOOLBAR_MORE, 202, kButton}, {CMD_EVENT_AUDIO_FX, 69, kButton},
    {CMD_TRACK_INVERT_PHASE, 210, kButton},
};
// These images are coded: 0x3002 means image 2 of strip 3 until MainToolbar_FixButtonTables
// replaces it with that strip's base plus 2.
const QZCOMMANDBUTTON kScriptButtons[] = {
    {CMD_SCRIPT_RUN_FILE, 0x3000, kButton}, {CMD_SCRIPT_RUN, 0x3001, kButton}, {CMD_SCRIPT_COMPILE, 0x3002, kButton}, {CMD_SCRIPT_NEW_TEMPLATE, 0x3003, kDropDown}, {CMD_SCRIPT_SWITCH_TO_SCRIPT_B, 0x3004, kButton},
};
// Strip 5 is also the one whose base Command_GetImageIndex uses as the lower limit for script
// command images.
const QZCOMMANDBUTTON kExtraButtons[] = {
    {CMD_SCRIPT_RUN_FILE, 0x5000, kButton},
};
// This table is independent of the button tables: it has commands without a button, such as
// CMD_FILE_PRINT, and some buttons have no row here and get an empty tooltip. The first row with a
// matching command wins, so a second row for the same command would have no effect.
const QZCOMMANDTIP kTooltips[] = {
    {CMD_FILE_NEW, 16642}, {CMD_FILE_NEW_QUICK, 17826}, {CMD_FILE_OPEN, 16643}, {CMD_FILE_SAVE, 16644}, {CMD_FILE_SAVE_AS, 16645}, {CMD_FILE_RENDER_AS, 16646}, {CMD_FILE_PRINT, 16647}, {CMD_FILE_PRINT_PREVIEW, 16648},
    {CMD_FILE_PROPERTIES, 16649}, {CMD_FILE_ADD_TO_PROJECT_MEDIA, 16650}, {CMD_TRACK_VIEW_REFRESH, 16651}, {CMD_EDIT_UNDO, 16652}, {CMD_EDIT_REDO, 16653}, {CMD_EDIT_REPEAT, 16654}, {CMD_EDIT_CUT, 16655}, {CMD_EDIT_COPY, 16656},
    {CMD_EDIT_PASTE, 16657}, {CMD_EDIT_DELETE, 16658}, {CMD_EDIT_MIX, 16659}, {CMD_EDIT_TRIM, 16660}, {CMD_OPTIONS_AUTO_CROSSFADE, 16661}, {CMD_OPTIONS_ENABLE_SNAPPING, 16663}, {CMD_OPTIONS_SNAP_TO_GRID, 17862}, {CMD_OPTIONS_SNAP_TO_MARKERS, 17863},
    {CMD_OPTIONS_SNAP_TO_ALL_EVENTS, 17870}, {CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS, 16662}, {CMD_EDIT_LOCK_EVENTS, 16665}, {CMD_OPTIONS_IGNORE_EVENT_GROUPING, 17438}, {CMD_OPTIONS_SLIP_ALL_TAKES, 17619}, {CMD_EDIT_TOOL_NORMAL, 16666}, {CMD_EDIT_TOOL_ENVELOPE, 16667}, {CMD_EDIT_TOOL_SELECTION, 16668},
    {CMD_EDIT_TOOL_ZOOM, 16669}, {CMD_INSERT_AUDIO_TRACK, 16670}, {CMD_INSERT_VIDEO_TRACK, 16671}, {CMD_FILE_CAPTURE_VIDEO, 17486}, {CMD_INSERT_TEXT_MEDIA, 16707}, {CMD_INSERT_AUDIO_BUS, 16373}, {158, 159}, {CMD_TOOLS_AUDIO_INSERT_FX, 16374},
    {CMD_OPTIONS_METRONOME, 17404}, {CMD_SCRIPT_RUN, 18175}, {CMD_SCRIPT_COMPILE, 18176}, {CMD_SCRIPT_FIND_IN_SCRIPT, 18177}, {CMD_SCRIPT_FIND_NEXT, 18178}, {CMD_SCRIPT_FIND_NEXT_LIKE_THIS, 18179}, {CMD_SCRIPT_FIND_PREV, 18180}, {CMD_SCRIPT_FIND_PREV_LIKE_THIS, 18181},
    {CMD_TRANSPORT_PLAY, 16673}, {CMD_TRANSPORT_STOP, 16674}, {CMD_TRANSPORT_PAUSE, 16675}, {CMD_TRANSPORT_REWIND, 16676}, {CMD_TRANSPORT_STEP_BACK, 16677}, {CMD_TRANSPORT_STEP_FORWARD, 16678}, {CMD_TRANSPORT_FAST_FORWARD, 16679}, {CMD_CURSOR_TO_LEFT_BY_FRAME, 33293},
    {CMD_CURSOR_TO_RIGHT_BY_FRAME, 33294}, {CMD_TRANSPORT_PLAY_FROM_START, 16680}, {CMD_TRANSPORT_PLAY_LOOPED, 16681}, {CMD_TRANSPORT_RECORD, 16682}, {CMD_TRANSPORT_EJECT_DISC, 16683}, {CMD_TRANSPORT_LOOP_PLAYBACK, 16684}, {CMD_TRANSPORT_CURSOR_POSITION, 16685}, {CMD_VIEW_ENVELOPE_TRACK_VOLUME, 16686},
    {CMD_VIEW_ENVELOPE_TRACK_PAN, 16687}, {CMD_VIEW_ENVELOPE_BUS_A, 16688}, {CMD_VIEW_ENVELOPE_BUS_B, 16689}, {CMD_VIEW_ENVELOPE_BUS_C, 16690}, {CMD_VIEW_ENVELOPE_BUS_D, 16691}, {CMD_VIEW_ENVELOPE_FX_SEND_FIRST, 16692}, {CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 1, 16693}, {CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 2, 16694},
    {CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 3, 16695}, {CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL, 16696}, {CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR, 16697}, {CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES, 16728}, {CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES, 16729}, {CMD_SYNC_LISTEN_TO_MTC, 16698}, {CMD_SYNC_GENERATE_MTC, 16699}, {CMD_SYNC_GENERATE_MIDI, 16700},
    {CMD_OPTIONS_MUTE_ALL_AUDIO, 16701}, {CMD_OPTIONS_MUTE_ALL_VIDEO, 16702}, {CMD_HELP_WHATS_THIS, 16706}, {CMD_KEYFRAME_SYNC_CURSOR, 17430}, {CMD_KEYFRAME_FIRST_KEYFRAME, 17374}, {CMD_KEYFRAME_PREVIOUS, 17375}, {CMD_KEYFRAME_NEXT, 17376}, {CMD_KEYFRAME_LAST_KEYFRAME, 17377},
    {CMD_KEYFRAME_ADD, 17378}, {CMD_KEYFRAME_REMOVE, 17379}, {CMD_EDIT_TRIMMER_OVERWRITE, 16797}, {CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, 16713}, {CMD_EDIT_TRIMMER_CUT_TO_CURSOR, 16712}, {CMD_EDIT_TRIMMER_FIT_TO_FILL, 16714}, {CMD_FILE_PUBLISH, 33279}, {CMD_FILE_GET_MEDIA_FROM_WEB, 16969},
    {CMD_FILE_GET_PHOTO, 17649}, {CMD_FILE_EXTRACT_AUDIO_FROM_CD, 17650}, {CMD_OPTIONS_QUANTIZE_TO_FRAMES, 17656}, {CMD_FILE_IMPORT_MEDIA, 17679}, {CMD_OPTIONS_DO_AUTO_RIPPLE, 18083}, {CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, 17812}, {CMD_OPTIONS_QUICKFADE_AUDIO_EDITS, 17828}, {CMD_VIEW_DOCK_AUTO_MINIMIZE, 17840},
    {CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS, 17841}, {CMD_VIEW_EVENT_MEDIA_MARKERS, 17842}, {CMD_VIEW_SHOW_ENVELOPES, 17996}, {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, 17843}, {CMD_FILE_MAKE_MOVIE, 519}, {CMD_HELP_TUTORIAL, 520}, {CMD_HELP_INTERACTIVE_TUTORIALS, 561}, {CMD_INSERT_GENERATED_MUSIC, 44700},
    {CMD_FILE_CREATE_SLIDE_SHOW, 33273}, {CMD_HELP_WELCOME_SCREEN, 33277}, {CMD_FILE_IMPORT_CAMCORDER_DISC, 2252}, {CMD_TOOLS_BURN_BLU_RAY_DISC, 2254}, {CMD_TOOLS_BURN_DVD, 2387}, {CMD_FILE_UPLOAD, 2255}, {CMD_TRACK_VIEW_SELECT_MARK_IN, 33295}, {CMD_TRACK_VIEW_SELECT_MARK_OUT, 33296},
    {CMD_TRIMMER_INSERT_MARKER, 33297}, {CMD_TRIMMER_INSERT_REGION, 33298}, {CMD_TRIMMER_SAVE_MARKERS, 16711}, {CMD_TRIMMER_CREATE_SUBCLIP, 16480}, {CMD_TRIMMER_TOOLBAR_MORE, 33405}, {CMD_INSERT_MARKER, 33297}, {CMD_INSERT_REGION, 33298}, {CMD_PREVIEW_TOOLBAR_MORE, 33405},
    {CMD_TIMELINE_TOOLBAR_MORE, 33405},
};

constexpr int kOpenInAudioEditor = CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR;
// Indexed by g_audioEditorKind. The command has no row in kTooltips because its text depends on
// that kind.
constexpr UINT kAudioEditorTips[3] = {16703, 16704, 16705};
constexpr int kMusicGenerator = CMD_INSERT_GENERATED_MUSIC;
// MainToolbar_FixButtonTables blanks these commands on every call, whatever its arguments are.
constexpr int kAlwaysRemoved[] = {CMD_FILE_MAKE_MOVIE, CMD_FILE_UPLOAD, CMD_FILE_CREATE_SLIDE_SHOW, CMD_HELP_WELCOME_SCREEN, CMD_HELP_TUTORIAL};

// Separators are the one kind without BTNS_AUTOSIZE, since their width is given by iBitmap and not
// by an image or text.
BYTE StyleOf(Kind kind) {
  switch (kind) {
    case kCheck: return BTNS_CHECK | BTNS_AUTOSIZE;
    case kGroup: return BTNS_CHECKGROUP | BTNS_AUTOSIZE;
    case kDropDown: return BTNS_DROPDOWN | BTNS_AUTOSIZE;
    case kCheckDropDown: return BTNS_CHECK | BTNS_DROPDOWN | BTNS_AUTOSIZE;
    case kSep: return BTNS_SEP;
    default: return BTNS_BUTTON | BTNS_AUTOSIZE;
  }
}

// The modifiable copy of the constant rows. The order of rows[] is the search order of
// Command_FindButton, and CommandButtons_MainTableEntry relies on rows[0] being the main table.
struct Tables {
  std::vector<TBBUTTON> rows[4];
  Tables() { Build(); }
  // Runs from the constructor and again from CommandButtons_Reset. It discards the old records, so
  // a pointer obtained earlier from Command_FindButton or CommandButtons_MainTableEntry must not
  // be used afterwards.
  void Build() {
    const QZCOMMANDBUTTON* sources[4] = {kMainButtons, kStripButtons, kScriptButtons, kExtraButtons};
    // Has to list the tables in the same order as sources, because both arrays are read with the
    // same index t.
    const size_t sizes[4] = {std::size(kMainButtons), std::size(kStripButtons), std::size(kScriptButtons),
                             std::size(kExtraButtons)};
    for (int t = 0; t < 4; ++t) {
      // Without this a rebuild would append a second set of rows behind the ones already changed.
      rows[t].clear();
      for (size_t i = 0; i < sizes[t]; ++i) {
        TBBUTTON b{};
        b.iBitmap = sources[t][i].image;
        b.idCommand = sources[t][i].command;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = StyleOf(sources[t][i].kind);
        rows[t].push_back(b);
      }
    }
  }
};

// The static local is built on the first call, so code that runs during static initialisation
// elsewhere can already use the tables.
Tables& TheTables() {
  static Tables tables;
  return tables;
}

// Without the scripting host no script command has an image or a name, and a
// stored one maps to nothing.
class QuietScripts final : public IScriptCommandSource {
 public:
  int ImageIndex(int) override { return 0; }
  const wchar_t* Name(int) override { return nullptr; }
  BOOL MapStoredId(int, int*) override { return FALSE; }
};
// QuietScripts answers as long as no other source is installed, which is why the lookups call
// through g_scripts without a null check.
QzService<IScriptCommandSource, QuietScripts> g_scripts;
int g_audioEditorKind = 0;
// Filled by MainToolbar_FixButtonTables and indexed by strip number, 1 to kCommandStripCount; a
// zero means the strip has no base yet.
int g_stripBases[kCommandStripCount + 1] = {};

bool IsScriptCommand(int command) { return command >= kFirstScriptCommand && command <= kLastScriptCommand; }

// Prefers the application's language and falls back to the current one when there is no
// application object or it has no language, so tooltips can be fetched before the application is
// set up.
HQZLANG Language() { return g_pQzApp && g_pQzApp->Language() ? g_pQzApp->Language() : QzLang_GetCurrent(); }

}  // namespace

// Table results point into the live records and show later changes by MainToolbar_FixButtonTables.
// Script results share one static record that the next successful script lookup overwrites, so a
// caller that needs two buttons at once has to copy the first.
const TBBUTTON* Command_FindButton(int command) {
  if (IsScriptCommand(command)) {
    static TBBUTTON scriptButton;
    const int image = g_scripts->ImageIndex(command);
    if (image <= 0) return nullptr;
    // Clears what the previous script command left in the shared record before the new values go
    // in.
    scriptButton = TBBUTTON{};
    scriptButton.iBitmap = image;
    scriptButton.idCommand = command;
    scriptButton.fsState = TBSTATE_ENABLED;
    scriptButton.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    return &scriptButton;
  }
  // Separators and blanked records both carry command 0, so a search for 0 would otherwise return
  // a blanked record as if it were a button.
  if (command == 0) return nullptr;
  for (const auto& table : TheTables().rows)
    for (const TBBUTTON& b : table)
      if (b.idCommand == command && !(b.fsStyle & BTNS_SEP)) return &b;
  return nullptr;
}

// For table commands this gives the record's iBitmap as it stands, which is still a code such as
// 0x3001 if the strip has no base.
int Command_GetImageIndex(int command) {
  if (command == 0) return -1;
  if (IsScriptCommand(command)) {
    const int image = g_scripts->ImageIndex(command);
    const int base = g_stripBases[kCommandStripCount];
    // A script image counts only once strip 5 has a base and the image lies at or beyond it. With
    // a base of 400, image 405 is returned and 399 gives -1; with a base of 0 every script command
    // gives -1.
    return base > 0 && image >= base ? image : -1;
  }
  const TBBUTTON* button = Command_FindButton(command);
  return button ? button->iBitmap : -1;
}

const wchar_t* Command_GetTooltipText(int command) {
  if (command == 0) return nullptr;
  if (command == kOpenInAudioEditor) {
    // The kind is stored unchecked by CommandButtons_SetAudioEditorKind, so the range is enforced
    // here: kind 2 selects 16705, while 7 or -1 falls back to kind 0 and 16703.
    const int kind = g_audioEditorKind >= 0 && g_audioEditorKind < 3 ? g_audioEditorKind : 0;
    return QzGetString(Language(), kAudioEditorTips[kind]);
  }
  if (IsScriptCommand(command)) {
    const wchar_t* name = g_scripts->Name(command);
    // Turns an unknown script name into an empty text, which keeps null reserved for command 0.
    return name ? name : L"";
  }
  for (const QZCOMMANDTIP& tip : kTooltips)
    if (tip.command == command) return tip.stringId ? QzGetString(Language(), tip.stringId) : L"";
  return L"";
}

// Works on the records in place and overwrites the codes it maps. To map the same tables to
// different bases, call CommandButtons_Reset first; a strip whose base was 0 keeps its codes and
// can still be mapped by a later call.
void MainToolbar_FixButtonTables(const int bases[kCommandStripCount + 1], BOOL musicGeneratorAvailable) {
  // A null array clears the bases, so coded images stay coded. Otherwise the array needs
  // kCommandStripCount + 1 elements, as index 0 is read too.
  for (int s = 0; s <= kCommandStripCount; ++s) g_stripBases[s] = bases ? bases[s] : 0;
  for (auto& table : TheTables().rows) {
    for (TBBUTTON& b : table) {
      // A separator's iBitmap is a width and must not be taken for an image code.
      if (b.fsStyle & BTNS_SEP) continue;
      // Goes from the highest strip down, so the first strip whose start is not above the index is
      // the right one. For 0x3002 strips 5 and 4 are passed over and strip 3 matches; with a base
      // of 300 the image becomes 302. Indices below 0x1000 match no strip and stay unchanged.
      for (int strip = kCommandStripCount; strip >= 1; --strip) {
        if (b.iBitmap < strip * kCommandStripUnit) continue;
        if (g_stripBases[strip]) b.iBitmap = g_stripBases[strip] + (b.iBitmap - strip * kCommandStripUnit);
        break;
      }
      bool removed = !musicGeneratorAvailable && b.idCommand == kMusicGenerator;
      for (int command : kAlwaysRemoved) removed = removed || b.idCommand == command;
      // Blanks the record instead of erasing it, so the later rows keep their index for
      // CommandButtons_MainTableEntry. With command 0 it can no longer be found by command.
      if (removed) b = TBBUTTON{};
    }
  }
}

// Also clears the strip bases, so script commands report no image index until the tables are fixed
// again.
void CommandButtons_Reset() {
  TheTables().Build();
  for (int& base : g_stripBases) base = 0;
}

void CommandButtons_InstallScriptSource(IScriptCommandSource* source) { g_scripts.Install(source); }

void CommandButtons_SetAudioEditorKind(int kind) { g_audioEditorKind = kind; }

IScriptCommandSource& CommandButtons_ScriptSource() { return g_scripts.Get(); }

// Returns blanked and separator records as well; null means only that the index is out of range.
const TBBUTTON* CommandButtons_MainTableEntry(int index) {
  const std::vector<TBBUTTON>& main = TheTables().rows[0];
  return index >= 0 && static_cast<size_t>(index) < main.size() ? &main[static_cast<size_t>(index)] : nullptr;
}
