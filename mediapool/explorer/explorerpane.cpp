/*
 * Hosts the Explorer control in a pane window, answers its notifications, and builds and runs the
 * menus it asks for. HostProc creates the control and passes its WM_NOTIFY messages to OnNotify,
 * which starts previews, drags, menus and renames. A menu choice either becomes a message to the
 * control, through Explorer_ExecuteCommand, or is carried out here on a list of entries. g_pane
 * holds the one open pane, and the installed storage is shared with the control through a wrapper.
 * Explorer_SetStorage has to run before ExplorerPane_Create, which returns null without a storage.
 */
#include "mediapool/explorer/explorerpane.h"

#include <shellapi.h>
#include <dbt.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "audio/transportpreview.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzexpstoragefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/explorer/explorerdrop.h"
#include "mediapool/explorer/explorerfiles.h"
#include "mediapool/explorer/explorermenuhelp.h"
#include "mediapool/explorer/explorermenuitems.h"
#include "mediapool/explorer/sourceproject.h"
#include "mediapool/preview/previewstart.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/edit/mediaadd.h"
#include "model/services/transport.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/edit/openers/eventopeners.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"
#include "kernel/base/qzservice.h"

const wchar_t kExplorerHostClassName[] = L"Tavro.ExplorerHost";

namespace {

// Times kDefaultFontSize this is the tree's width when no saved state can be used: 30 * 8 = 240.
constexpr int kFontUnits = 30;
constexpr int kDefaultFontSize = 8;
// The filtered flag is the reverse of the All Files item, so that item starts unchecked; the
// region and details views start hidden.
constexpr uint32_t kDefaultViews = kExpViewFiltered | kExpViewTree | kExpViewSummary;
constexpr DWORD kControlStyle = 0x52000051;  // child, visible, clip children; media tools and border
// Size of the buffer for both reading and writing the recent-folder block; the two must stay equal
// so that a saved block fits when it is loaded again.
constexpr int kRecentBytes = 2048;
// Left free above and below the control; its width is not inset.
constexpr int kPaneInset = 2;
constexpr UINT IDS_CANNOT_OPEN = 17116;
constexpr UINT IDS_EXPLORE_FAILED = 17385;
constexpr UINT IDS_EXPLORER_PANE_PROPERTIES = 16416;

// Allocated by ExplorerPane_Create, reached through the window's GWLP_USERDATA and deleted in
// WM_NCDESTROY. The record destroys the recent list and releases its storage wrapper; project,
// actions and settings are borrowed and must outlive the window.
struct Pane {
  HWND window = nullptr;
  HWND control = nullptr;
  // The folder last reported by QZEXPN_FOLDER; Explore falls back on it when the first entry is
  // not a folder.
  wchar_t folder[MAX_PATH] = {};
  bool dragging = false;
  // Null means App_CurrentProject, looked up at each use.
  QZPROJECT* project = nullptr;
  // May be null: activated entries are then added to the project here, and drags are left to the
  // control.
  IExplorerHostActions* actions = nullptr;
  HQZMETRIC settings = nullptr;
  tQZLIST* recent = nullptr;     // QzExpPath records, kept between sessions
  QZMEDIA* previewed = nullptr;  // held with a use while its preview plays
  PendingPreview pending;        // a preview waiting for the last one to stop
  IExpStorage* storage = nullptr;  // the control's: the program's storage carrying out dropped files' actions
};

// Set before the window is created and cleared in its WM_DESTROY, so it is null whenever no pane
// is open.
Pane* g_pane = nullptr;
QzService<IExpStorage> g_storage;  // holds a reference to the installed storage
QzService<IQzMenuChooser> g_menuChooser;  // none: the system's popup menu

// The fallback is shown when the string resource is missing or empty.
struct ToolTip {
  UINT command;
  UINT text;
  const wchar_t* fallback;
};
constexpr ToolTip kToolTips[] = {
    {kExpCmdFileUp, 16959, L"Up One Level"},           {kExpCmdRefresh, 16960, L"Refresh"},
    {kExpCmdFileNewFolder, 16961, L"New Folder"},      {kExpCmdDelete, 16962, L"Delete"},
    {kExpCmdAddFavorite, 16963, L"Add to Favorites"},  {kExpCmdStartPreview, 16964, L"Start Preview"},
    {kExpCmdStopPreview, 16965, L"Stop Preview"},      {kExpCmdAutoPreview, 16966, L"Auto Preview"},
    {kExpCmdViews, 16967, L"Views"},
};
// What Explorer_ExecuteCommand sends to the control for a menu command. The lParam is not in the
// table, because QZEXP_REFRESH needs a string there and the others take 0.
struct OwnCommand {
  UINT command;
  UINT message;
  WPARAM wParam;
};
// Open types of media files (Explorer_ClassifyFile): with no stream known,
// audio, video, both; a project.
constexpr int kTypeMedia = 2, kTypeAudio = 3, kTypeVideo = 4, kTypeAudioVideo = 5, kTypeProject = 6;
// The audio editor item's texts by the configured editor's kind.
constexpr UINT IDS_OPEN_IN_AUDIO_EDITOR_KIND1 = 16401, IDS_OPEN_IN_AUDIO_EDITOR_KIND2 = 16402,
               IDS_OPEN_IN_AUDIO_EDITOR = 16403;
constexpr int64_t kHundredNsPerSecond = 10000000;
constexpr wchar_t kMenuKeysSeparator = 0x08;  // a menu text's keys follow it, right-aligned
constexpr int kMenuKeyChars = 130;
// The view commands must keep the order of the name arrays in AppendViews and ViewsMenu and of the
// checks in Explorer_CheckViewMenu, which number them from CMD_EXPLORER_VIEW_FIRST.
// CMD_EXPLORER_VIEW_LAST therefore has to equal CMD_EXPLORER_VIEW_FIRST + 4.
constexpr OwnCommand kOwnCommands[] = {
    {CMD_EXPLORER_VIEW_FIRST + 0, WM_COMMAND, kExpCmdToggleTree},
    {CMD_EXPLORER_VIEW_FIRST + 1, WM_COMMAND, kExpCmdToggleRegions},
    {CMD_EXPLORER_VIEW_FIRST + 2, WM_COMMAND, kExpCmdToggleSummary},
    {CMD_EXPLORER_VIEW_FIRST + 3, WM_COMMAND, kExpCmdToggleDetails},
    {CMD_EXPLORER_VIEW_LAST, WM_COMMAND, kExpCmdToggleAllFiles},
    {CMD_EXPLORER_DELETE, QZEXP_DELETE, 0},
    {CMD_EXPLORER_RENAME, QZEXP_RENAME, 0},
    {kExplorerCmdRefresh, QZEXP_REFRESH, 0},
    {kExplorerCmdNewFolder, QZEXP_NEWFOLDER, 0},
    {CMD_EXPLORER_FAVORITES_ADD, QZEXP_ADDFAVORITE, 0},
    {kExplorerCmdPlay, QZEXP_PLAY, 0},
};

// Returns a copy, so a caller that passes c_str() of the result straight into a call has it valid
// until that call returns.
std::wstring ExplorerPaneText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// The control's filter callback has an untyped list; LoadState stores this function beside the
// extension list that is cast back here.
int FilterAdapter(const void* list, BOOL isFile, const wchar_t* path) {
  return Explorer_FileFilter(static_cast<const ExplorerExtensionList*>(list), isFile, path);
}

// Does no range check: callers keep i below Count(list).
const QzExplorerEntry& At(const tQZLIST* list, int i) { return *QzList_Item<QzExplorerEntry>(list, i); }
// A null list counts as empty, so loops bounded by this do nothing for it.
int Count(const tQZLIST* list) { return list ? list->count : 0; }

// The range 2 to 5 is kTypeMedia to kTypeAudioVideo; a project, 6, is not media. Folders are ruled
// out before their path is classified.
bool IsMedia(const QzExplorerEntry& e) {
  if (e.itemFlags & kExpItemFolder) return false;
  const int type = Explorer_ClassifyFile(e.path);
  return type >= 2 && type <= 5;
}

// The waiting preview is cancelled first, so that it cannot start once the playing one has
// stopped. The use on the media is given back last, when playback no longer needs it. With nothing
// previewed the release is skipped, so repeated calls do no harm.
void StopPreview(Pane* p) {
  PreviewStart_Cancel(p->window, &p->pending);
  TransportClient_StopPreviewOf(p);
  if (p->previewed) {
    if (MediaList* global = MediaList_GetGlobal()) global->Release(p->previewed, FALSE, nullptr, FALSE);
    p->previewed = nullptr;
  }
}

// Plays a file (or one region of it): its audio through the engine's media preview, its video on the preview.
void Preview(Pane* p, const QzExpPreviewRequest& request) {
  // This also gives back the use on the former media; overwriting previewed without it would lose
  // that use for good.
  StopPreview(p);
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!global || FAILED(global->FindOrCreate(request.path, nullptr, &media, 0, nullptr, 0)) || !media) return;
  // Taken before playback starts and matched by the Release in StopPreview.
  global->AddUse(media, FALSE);
  p->previewed = media;
  // Without the region flag the preview starts at 0 with length -1, the value for no length given.
  // A region of length 0 keeps its start but also gets -1.
  const bool region = (request.flags & kExpEntryRegion) != 0;
  PreviewStart_Play(p->window, p, media, region ? request.start : 0, region && request.length > 0 ? request.length : -1,
                    &p->pending);
}

// Adds the media among the entries to the project.
void AddToProject(Pane* p, const tQZLIST* items) {
  // The pane's own project goes first, then the current one; with neither there is nothing to add
  // to.
  QZPROJECT* project = p->project ? p->project : App_CurrentProject;
  if (!project) return;
  for (int i = 0; i < Count(items); ++i) {
    if (!IsMedia(At(items, i))) continue;
    QZMEDIA* media = nullptr;
    Media_AddFileToList(At(items, i).path, project, &media);
  }
  // Raised once after the loop rather than for each file. The interlocked OR leaves the other bits
  // of the mask as they are.
  InterlockedOr(&RefreshFlags[kMediaPoolRefreshMask], static_cast<LONG>(kMediaPoolRefreshBit));
}

// Without the legacy path behaviour media go only into a project that has
// been saved (its folder is where their copies and peaks belong).
bool AddRefused(const Pane* p) {
  // Without any project this answers false, and AddToProject then returns on its own.
  const QZPROJECT* project = p->project ? p->project : App_CurrentProject;
  return !g_appPrefs.editing.legacyPathBehavior && project && Project_IsUntitled(project);
}

// The host gets the path of every entry, folders included, while the fallback adds just the media.
// The pointers handed over belong to the entries, so the list has to live until OpenFiles returns.
void OpenItems(Pane* p, const tQZLIST* items) {
  if (!Count(items)) return;
  if (p->actions) {
    std::vector<const wchar_t*> paths;
    for (int i = 0; i < Count(items); ++i) paths.push_back(At(items, i).path);
    p->actions->OpenFiles(paths.data(), static_cast<int>(paths.size()));
  } else {
    AddToProject(p, items);
  }
}

// The media among the entries go to the trimmer, the first one shown; a playing preview stops first.
void OpenInTrimmer(Pane* p, const tQZLIST* items) {
  std::vector<const wchar_t*> paths;
  for (int i = 0; i < Count(items); ++i)
    if (IsMedia(At(items, i))) paths.push_back(At(items, i).path);
  // Tested before the preview is stopped, so a selection without media leaves it playing.
  if (paths.empty()) return;
  StopPreview(p);
  // StopPreview ends this pane's own preview; one that is still playing after it is stopped here.
  if (TransportState_IsPreviewPlaying()) TransportClient_StopPreview(0);
  Trimmer_OpenMedia(paths.data(), static_cast<int>(paths.size()), TRUE, FALSE);
}

// Folders give 0, which equals none of the type constants, so tests against those leave folders
// out.
int TypeOf(const QzExplorerEntry& e) { return (e.itemFlags & kExpItemFolder) ? 0 : Explorer_ClassifyFile(e.path); }

// The pictures among the entries (media files with video, or whose streams
// are not known yet) go to the image editor the preferences name, in order,
// until one does not open.
void OpenInImageEditor(const tQZLIST* items) {
  ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
  if (!editors) return;
  for (int i = 0; i < Count(items); ++i) {
    const int type = TypeOf(At(items, i));
    if (type != kTypeMedia && type != kTypeVideo && type != kTypeAudioVideo) continue;
    // Any result but S_OK ends the loop, S_FALSE included.
    if (editors->OpenImage(At(items, i).path) != S_OK) return;
  }
}

// kTypeMedia counts although its streams are not known, so a file that passes may turn out to have
// no sound; RegionSamples answers -1 for it.
bool HasAudio(int type) { return type == kTypeMedia || type == kTypeAudio || type == kTypeAudioVideo; }

// The audio editor's item, named by the configured editor's kind, greyed
// while a project is among the entries; none without sound among them.
void AppendAudioEditorItem(HMENU menu, const tQZLIST* items) {
  // Both flags gather over all entries: one file with sound brings the item in, and one project
  // greys it. A song together with a project thus shows a greyed item.
  bool audio = false, project = false;
  for (int i = 0; i < Count(items); ++i) {
    const int type = TypeOf(At(items, i));
    audio = audio || HasAudio(type);
    project = project || type == kTypeProject;
  }
  if (!audio) return;
  ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
  // Without an editors object the kind is -1, which picks the general text.
  const int kind = editors ? editors->AudioEditorKind() : -1;
  const UINT text = kind == 1 ? IDS_OPEN_IN_AUDIO_EDITOR_KIND1
                    : kind == 2 ? IDS_OPEN_IN_AUDIO_EDITOR_KIND2
                                : IDS_OPEN_IN_AUDIO_EDITOR;
  // The keys are those of the program's audio editor command.
  std::wstring label = ExplorerPaneText(text, L"Open in A&udio Editor");
  // Stays empty when no key list exists or no key is bound; the label then gets no separator
  // either.
  wchar_t keys[kMenuKeyChars] = {};
  if (const tQZLIST* const* lists = Explorer_ShortcutKeyLists();
      lists && QzApp_GetKeyNamesForCommand(keys, kMenuKeyChars, lists, kExplorerShortcutListCount,
                                           CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR) > 0)
    label += kMenuKeysSeparator + std::wstring(keys);
  AppendMenuW(menu, MF_STRING | (project ? MF_GRAYED : 0), kExplorerCmdOpenInAudioEditor, label.c_str());
}

// A region's time (100 ns) as samples of the file's sound; -1 when the file
// has no sound the media list can read.
int64_t RegionSamples(const wchar_t* path, int64_t hundredNs) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!global || FAILED(global->FindOrCreate(path, nullptr, &media, 0, nullptr, 0)) || !media) return -1;
  const MediaStream* audio = media->FindStream(kMediaStreamAudio);
  const int64_t rate = audio ? audio->sampleRate : 0;
  // Multiplying first keeps fractions of a second: 1,000,000 units at 44100 Hz give 4410 samples,
  // while dividing first would give 0. The result is cut down to a whole sample.
  return rate > 0 ? hundredNs * rate / kHundredNsPerSecond : -1;
}

// The entries with sound go to the audio editor the preferences name, in
// order, each with its region when it carries one, until one does not open.
void OpenInAudioEditor(const tQZLIST* items) {
  ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
  if (!editors) return;
  for (int i = 0; i < Count(items); ++i) {
    const QzExplorerEntry& e = At(items, i);
    if (!HasAudio(TypeOf(e))) continue;
    // Both stay -1 for an entry that carries no region or an empty one.
    int64_t start = -1, length = -1;
    if ((e.entryFlags & kExpEntryRegion) && e.regionLength > 0) {
      start = RegionSamples(e.path, e.regionStart);
      length = start < 0 ? -1 : RegionSamples(e.path, e.regionLength);
      // Start and length are passed as a pair or not at all. A region of 100 units at 48000 Hz
      // comes to 0.48 samples, cut to 0, so both go back to -1.
      if (length <= 0) start = length = -1;
    }
    if (editors->OpenAudio(e.path, start, length) != S_OK) return;
  }
}

void ShellOpen(Pane* p, const wchar_t* verb, const wchar_t* target) {
  const HINSTANCE done = ShellExecuteW(GetAncestor(p->window, GA_ROOT), verb, target, nullptr, nullptr, SW_SHOWDEFAULT);
  // ShellExecuteW reports success by a value above 32; smaller values are error codes, not
  // handles.
  if (reinterpret_cast<INT_PTR>(done) > 32) return;
  // Used as the format string below, so each translation must keep exactly one %s for the target.
  const std::wstring text = ExplorerPaneText(IDS_EXPLORE_FAILED, L"An error occurred while exploring '%s'.");
  wchar_t message[MAX_PATH * 2] = {};
  swprintf(message, MAX_PATH * 2, text.c_str(), target);
  QzErrorHandler_ShowText(p->window, nullptr, message, MB_OK | MB_ICONEXCLAMATION);
}

// Looks at the first entry alone: a folder there is explored itself, while a file or an empty
// selection leads to the pane's current folder.
void Explore(Pane* p, const tQZLIST* items) {
  const wchar_t* target =
      Count(items) && (At(items, 0).itemFlags & kExpItemFolder) ? At(items, 0).path : p->folder;
  ShellOpen(p, L"explore", target);
}

void Properties(Pane* p, const tQZLIST* items) {
  if (Count(items) != 1) return;
  ExplorerTextRecord record{};
  // The record's text goes in holding the path and is read back below as the description, which is
  // why the message takes the path from the entry again.
  lstrcpynW(record.text, At(items, 0).path, MAX_PATH);
  Explorer_GetFileInfoText(&record);
  QzErrorHandler_ShowText(p->window, ExplorerPaneText(IDS_EXPLORER_PANE_PROPERTIES, L"File Properties").c_str(),
                          (std::wstring(At(items, 0).path) + L"\r\n\r\n" + record.text).c_str(),
                          MB_OK | MB_ICONINFORMATION);
  // Comes after the box, which still reads the record's text.
  Explorer_ReleaseInfoRecord(&record);
}

// The menus show the keys bound to their commands behind the items.
UINT ShowMenu(Pane* p, HMENU menu, POINT at) {
  if (const tQZLIST* const* lists = Explorer_ShortcutKeyLists())
    Menu_AddShortcutTexts(menu, lists, kExplorerShortcutListCount, TRUE);
  // A position of 0,0 is taken as none given: the menu then opens 4 pixels in from the control's
  // top left corner.
  if (at.x == 0 && at.y == 0) {
    at = POINT{4, 4};
    ClientToScreen(p->control, &at);
  }
  return ExplorerPane_TrackMenu(menu, at);
}

// The views under the items of the item, folder and region menus: letters
// those items leave free.
void AppendViews(Pane* p, HMENU menu) {
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const wchar_t* names[kExplorerViewCount] = {L"Tree &View", L"Re&gion View", L"&Summary View", L"Detai&ls",
                                              L"All Fil&es"};
  // The ids follow the array's order, so a name may not be moved without the matching entries in
  // kOwnCommands and Explorer_CheckViewMenu.
  for (UINT i = 0; i < kExplorerViewCount; ++i) AppendMenuW(menu, MF_STRING, CMD_EXPLORER_VIEW_FIRST + i, names[i]);
  // Has to follow the appends, since the check marks are set by looking up the items' commands.
  Explorer_CheckViewMenu(p->control, menu);
}

// The storage decides from the entry's flags and location. No storage or a failed request counts
// as no, which greys the menu item.
bool MayBeFavorite(const QzExplorerEntry& e) {
  if (!g_storage) return false;
  ExpStorageRequest request{};
  request.op = kExpOpCanBeFavorite;
  request.itemFlags = e.itemFlags;
  request.location = e.location;
  return SUCCEEDED(g_storage->Request(&request)) && request.result != 0;
}

// Shows one of two menus: for the selected entries, or for the current folder when nothing is
// selected. The items list holds the selection and the folder list the current folder; both live
// until the chosen command has run.
void ItemMenu(Pane* p, POINT at) {
  tQZLIST* items = QzExp_CreateEntryList();
  tQZLIST* folder = QzExp_CreateEntryList();
  HMENU menu = items && folder ? CreatePopupMenu() : nullptr;
  // An empty folder list ends it here too, because its first entry is read below without another
  // test. Each object is freed only if it was made.
  if (!menu || !SendMessageW(p->control, QZEXP_GETCURRENT, 0, reinterpret_cast<LPARAM>(folder)) || !folder->count) {
    if (menu) DestroyMenu(menu);
    if (items) QzList_Destroy(items);
    if (folder) QzList_Destroy(folder);
    return;
  }
  SendMessageW(p->control, QZEXP_GETSELECTION, 1, reinterpret_cast<LPARAM>(items));
  const bool special = QzExp_IsSpecialLocation(At(folder, 0).location);
  // Depends on the folder shown, not on the entries: inside a special location neither the player
  // nor Explore is offered.
  const UINT greySpecial = special ? MF_GRAYED : 0;
  if (items->count) {
    // Each flag becomes true as soon as one entry meets it, and the commands skip entries that do
    // not fit. With a song and a folder selected, Play is enabled, but Open Project and Properties
    // are grey because two entries are selected.
    bool media = false, project = false, deletable = false, favorite = false, video = false;
    for (int i = 0; i < items->count; ++i) {
      const int type = TypeOf(At(items, i));
      media = media || IsMedia(At(items, i));
      project = project || type == kTypeProject;
      video = video || type == kTypeVideo || type == kTypeAudioVideo;
      deletable = deletable || !(At(items, i).itemFlags & kExpItemNoDelete);
      // The storage is asked until the first entry that may be a favorite, and no more after it.
      favorite = favorite || MayBeFavorite(At(items, i));
    }
    const UINT greyMedia = media ? 0 : MF_GRAYED;
    const bool one = items->count == 1;
    AppendMenuW(menu, MF_STRING | (one && project ? 0 : MF_GRAYED), kExplorerCmdOpenProject, L"&Open Project");
    AppendMenuW(menu, MF_STRING | (media && !AddRefused(p) ? 0 : MF_GRAYED), kExplorerCmdAddToProject,
                L"&Add to Project Media List");
    AppendMenuW(menu, MF_STRING | greyMedia, kExplorerCmdPlay, L"&Play");
    AppendMenuW(menu, MF_STRING | greyMedia, kExplorerCmdOpenInTrimmer, L"Open in &Trimmer");
    AppendAudioEditorItem(menu, items);
    // The image editor, when one is set, for pictures.
    ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
    if (video && editors && editors->HasImageEditor())
      AppendMenuW(menu, MF_STRING, kExplorerCmdOpenInImageEditor, L"Open in &Image Editor");
    // One media file's link: the project's file name, with its application's.
    wchar_t source[MAX_PATH] = {};
    // The tests before the call spare the lookup for several entries or none with media; source is
    // used below only when the call succeeded.
    const bool linked = one && media && Explorer_GetSourceProjectName(At(items, 0).path, source, MAX_PATH);
    AppendMenuW(menu, MF_STRING | (linked ? 0 : MF_GRAYED), kExplorerCmdEditSourceProject,
                MediaPool_EditSourceTextOf(linked ? source : nullptr).c_str());
    AppendMenuW(menu, MF_STRING | greySpecial, kExplorerCmdOpenInPlayer, L"Open in Pla&yer");
    AppendMenuW(menu, MF_STRING | greySpecial, kExplorerCmdExplore, L"E&xplore");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (deletable ? 0 : MF_GRAYED), CMD_EXPLORER_DELETE, L"&Delete");
    // Follows the first entry's flag, even with several selected.
    AppendMenuW(menu, MF_STRING | ((At(items, 0).itemFlags & kExpItemNoRename) ? MF_GRAYED : 0), CMD_EXPLORER_RENAME,
                L"Re&name");
    AppendMenuW(menu, MF_STRING | (favorite ? 0 : MF_GRAYED), CMD_EXPLORER_FAVORITES_ADD, L"Add to &Favorites");
    AppendMenuW(menu, MF_STRING | (one ? 0 : MF_GRAYED), kExplorerCmdProperties, L"P&roperties");
  } else {
    const uint32_t flags = At(folder, 0).itemFlags;
    // The first flag greys the item by itself; kExpItemNoNewFolderHere does so only together with
    // kExpItemSpecial. An ordinary folder with just the latter flag keeps New Folder enabled.
    const bool noNewFolder = (flags & kExpItemNoNewFolder) ||
                             (flags & (kExpItemSpecial | kExpItemNoNewFolderHere)) ==
                                 (kExpItemSpecial | kExpItemNoNewFolderHere);
    AppendMenuW(menu, MF_STRING | (noNewFolder ? MF_GRAYED : 0), kExplorerCmdNewFolder, L"&New Folder");
    AppendMenuW(menu, MF_STRING, kExplorerCmdRefresh, L"&Refresh");
    AppendMenuW(menu, MF_STRING | greySpecial, kExplorerCmdOpenInPlayer, L"Open in Pla&yer");
    AppendMenuW(menu, MF_STRING | greySpecial, kExplorerCmdExplore, L"E&xplore");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, CMD_EXPLORER_FAVORITES_ADD, L"Add to &Favorites");
  }
  AppendViews(p, menu);
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  // The control gets the first chance: view, delete, rename, refresh, new folder, favorite and
  // play commands become messages to it. A 0 leaves the command to the switch, whose cases need
  // the entries or the pane.
  if (chosen && !Explorer_ExecuteCommand(p->control, chosen)) {
    switch (chosen) {
      case kExplorerCmdAddToProject:
        // Asked again because messages are handled while the menu is open, so the project's state
        // may differ from when the item was built.
        if (!AddRefused(p)) AddToProject(p, items);
        break;
      case kExplorerCmdOpenProject: OpenItems(p, items); break;
      case kExplorerCmdExplore: Explore(p, items); break;
      case kExplorerCmdOpenInPlayer:
        // Entries are opened one at a time, each with its own error box on failure; one failure
        // does not stop the rest.
        for (int i = 0; i < items->count; ++i) ShellOpen(p, L"open", At(items, i).path);
        break;
      case kExplorerCmdProperties: Properties(p, items); break;
      case kExplorerCmdOpenInTrimmer: OpenInTrimmer(p, items); break;
      case kExplorerCmdOpenInImageEditor: OpenInImageEditor(items); break;
      case kExplorerCmdOpenInAudioEditor: OpenInAudioEditor(items); break;
      case kExplorerCmdEditSourceProject:
        if (Count(items) == 1) Explorer_EditSourceProject(p->control, At(items, 0).path);
        break;
      default: break;
    }
  }
  QzList_Destroy(items);
  QzList_Destroy(folder);
}

// The folder tree's menu for the folder under the click.
void FolderMenu(Pane* p, const tQZLIST* folder, POINT at) {
  if (Count(folder) != 1) return;
  const QzExplorerEntry& e = At(folder, 0);
  const auto* location = static_cast<const ExpLocation*>(e.location);
  // Special locations get no menu, except an audio disc. The null test matters because the kind
  // can be read only from an existing location.
  if (QzExp_IsSpecialLocation(location) && (!location || location->kind != kExpLocAudioDisc)) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING | ((e.itemFlags & kExpItemNoDelete) ? MF_GRAYED : 0), CMD_EXPLORER_DELETE, L"&Delete");
  AppendMenuW(menu, MF_STRING | ((e.itemFlags & kExpItemNoRename) ? MF_GRAYED : 0), CMD_EXPLORER_RENAME, L"Re&name");
  AppendMenuW(menu, MF_STRING | (MayBeFavorite(e) ? 0 : MF_GRAYED), CMD_EXPLORER_FAVORITES_ADD, L"Add to &Favorites");
  // An audio disc has the menu but not this item.
  AppendMenuW(menu, MF_STRING | (location && location->kind == kExpLocAudioDisc ? MF_GRAYED : 0), kExplorerCmdExplore,
              L"E&xplore");
  AppendViews(p, menu);
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  // Goes straight to the storage with the path of the clicked folder, because the control's
  // QZEXP_ADDFAVORITE message carries no path.
  if (chosen == CMD_EXPLORER_FAVORITES_ADD && g_storage) {
    ExpStorageRequest add{};
    add.op = kExpOpAddFavorite;
    add.text1 = e.path;
    g_storage->Request(&add);
  } else if (chosen == kExplorerCmdExplore) {
    ShellOpen(p, L"explore", e.path);
  } else if (chosen) {
    Explorer_ExecuteCommand(p->control, chosen);
  }
}

// The region list's menu: the regions go to the trimmer or the project media.
void RegionMenu(Pane* p, const tQZLIST* regions, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // One region of a media file is enough to enable the items; the commands leave out the other
  // entries themselves.
  bool media = false;
  for (int i = 0; i < Count(regions); ++i) media = media || IsMedia(At(regions, i));
  AppendMenuW(menu, MF_STRING | (media ? 0 : MF_GRAYED), kExplorerCmdOpenInTrimmer, L"Open in &Trimmer");
  AppendMenuW(menu, MF_STRING | (media && !AddRefused(p) ? 0 : MF_GRAYED), kExplorerCmdAddToProject,
              L"&Add to Project Media List");
  AppendAudioEditorItem(menu, regions);
  AppendViews(p, menu);
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  // The region list itself is passed on, so the audio editor gets each region's start and length,
  // while the trimmer and the project get file paths.
  if (chosen == kExplorerCmdOpenInTrimmer) OpenInTrimmer(p, regions);
  else if (chosen == kExplorerCmdOpenInAudioEditor) OpenInAudioEditor(regions);
  else if (chosen == kExplorerCmdAddToProject && !AddRefused(p)) AddToProject(p, regions);
  else if (chosen) Explorer_ExecuteCommand(p->control, chosen);
}

// Runs the Explorer's take of a command of its key list on the selection.
bool RunBoundCommand(Pane* p, UINT command) {
  // False means the command is not one of the Explorer's and the caller may handle it. Every later
  // return is true, so the key counts as used even when the selection gives nothing to do.
  if (command != CMD_EDIT_DELETE && command != CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR) return false;
  // While an operation of the control's own runs, the key does nothing.
  if (!IsWindowEnabled(p->control)) return true;
  tQZLIST* items = QzExp_CreateEntryList();
  if (!items) return true;
  SendMessageW(p->control, QZEXP_GETSELECTION, 1, reinterpret_cast<LPARAM>(items));
  bool audio = false, project = false, deletable = false;
  for (int i = 0; i < items->count; ++i) {
    const int type = TypeOf(At(items, i));
    audio = audio || HasAudio(type);
    project = project || type == kTypeProject;
    deletable = deletable || !(At(items, i).itemFlags & kExpItemNoDelete);
  }
  // The same rules as the item menu: one deletable entry is enough to delete, and the audio editor
  // needs sound and no project among the entries.
  if (command == CMD_EDIT_DELETE && deletable) Explorer_ExecuteCommand(p->control, CMD_EXPLORER_DELETE);
  if (command == CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR && audio && !project) OpenInAudioEditor(items);
  QzList_Destroy(items);
  return true;
}

void ViewsMenu(Pane* p, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Summary's letter is U: the control's Search below has the S.
  const wchar_t* names[kExplorerViewCount] = {L"&Tree View", L"&Region View", L"S&ummary View", L"&Details",
                                              L"&All Files"};
  for (UINT i = 0; i < kExplorerViewCount; ++i) AppendMenuW(menu, MF_STRING, CMD_EXPLORER_VIEW_FIRST + i, names[i]);
  Explorer_CheckViewMenu(p->control, menu);
  // The control's list views and its search; the menu's own Details item stands for the control's.
  QzExplorer_AppendViewItems(p->control, menu);
  // Removed by command after the control has appended its items. The pane's own Details has a
  // different id, CMD_EXPLORER_VIEW_FIRST + 3, and stays.
  DeleteMenu(menu, kExpCmdViewDetails, MF_BYCOMMAND);
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  if (chosen) Explorer_ExecuteCommand(p->control, chosen);
}

// A drag out of the pane: files that cannot be opened refuse it, in one error box.
LRESULT BeginDrag(Pane* p, const tQZLIST* files) {
  if (!Count(files)) return 1;
  // Collects a line for each file with a failed status; a single one refuses the whole drag,
  // including the files that could be opened.
  std::wstring failed;
  for (int i = 0; i < files->count; ++i)
    if (FAILED(At(files, i).status))
      failed += ExplorerPaneText(IDS_CANNOT_OPEN, L"Cannot open the file:") + L" " + At(files, i).path + L"\r\n";
  if (!failed.empty()) {
    QzErrorHandler_ShowText(p->window, nullptr, failed.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Done once the drag is sure to go ahead, so that a refused drag leaves the preview playing.
  StopPreview(p);
  if (!p->actions) return 1;  // the control's own drag: moves between its folders
  p->dragging = true;
  // Copies of the paths, so the host does not depend on the control's list during the drag.
  std::vector<std::wstring> paths;
  for (int i = 0; i < files->count; ++i) paths.push_back(At(files, i).path);
  p->actions->DragFiles(paths);
  p->dragging = false;
  return kExpDragRunByParent;
}

// What is returned here goes back to the control as the result of its WM_NOTIFY, so each code has
// its own meaning for the value. Records and lists may be null, and the cases that read them
// directly test for it.
LRESULT OnNotify(Pane* p, QzExpNotify* n) {
  switch (n->header.code) {
    case QZEXPN_BEGINDRAG: return BeginDrag(p, n->files);
    case QZEXPN_DRAGOVER: return kExpCursorNoDrop;
    case QZEXPN_DROP:
    case QZEXPN_DRAGCANCEL:
      p->dragging = false;
      return 1;
    case QZEXPN_PREVIEW:
      if (n->record) Preview(p, *static_cast<const QzExpPreviewRequest*>(n->record));
      return 0;
    case QZEXPN_STOPPREVIEW: {
      // Read before StopPreview clears it; the answer tells the control whether a preview was
      // held, a waiting one included.
      const bool playing = p->previewed != nullptr;
      StopPreview(p);
      return playing ? 1 : 0;
    }
    case QZEXPN_CONTEXTMENU: ItemMenu(p, n->screen); return 0;
    case QZEXPN_TOOLTIP: {
      auto* tip = static_cast<QzExpToolTip*>(n->record);
      // The 80 characters include the terminating null, so a longer tip is cut to 79.
      if (tip) lstrcpynW(tip->text, Explorer_GetToolTipText(tip->command), 80);
      return 0;
    }
    case QZEXPN_VIEWSMENU: ViewsMenu(p, n->screen); return 0;
    case QZEXPN_FOLDERMENU: FolderMenu(p, n->files, n->screen); return 0;
    case QZEXPN_REGIONMENU: RegionMenu(p, n->files, n->screen); return 0;
    case QZEXPN_ACTIVATE:
      OpenItems(p, n->files);
      return 1;
    case QZEXPN_INFOTEXT:
      return n->record ? Explorer_GetFileInfoText(static_cast<ExplorerTextRecord*>(n->record)) : E_POINTER;
    case QZEXPN_FREEINFO:
      Explorer_ReleaseInfoRecord(static_cast<ExplorerTextRecord*>(n->record));
      return 0;
    case QZEXPN_FOLDER:
      if (n->record) lstrcpynW(p->folder, static_cast<const wchar_t*>(n->record), MAX_PATH);
      return 0;
    case QZEXPN_FOCUS:
      // Names the control as the modeless dialog while it has the focus; QZEXPN_KILLFOCUS takes it
      // back.
      if (p->actions) p->actions->SetModelessDialog(n->header.hwndFrom);
      return 0;
    case QZEXPN_KILLFOCUS:
      if (p->actions) p->actions->SetModelessDialog(nullptr);
      return 0;
    case QZEXPN_DELETECHECK: {
      // Other modes are answered with 0 and without a question.
      if (!n->files || (n->mode != 1 && n->mode != 2)) return 0;
      // Parallel lists: folders[i] tells whether paths[i] is a folder, so both must be filled in
      // the same step.
      std::vector<std::wstring> paths;
      std::vector<bool> folders;
      for (int i = 0; i < n->files->count; ++i) {
        paths.push_back(At(n->files, i).path);
        folders.push_back((At(n->files, i).itemFlags & kExpItemFolder) != 0);
      }
      return Explorer_ConfirmDelete(paths, folders, p->window);
    }
    case QZEXPN_RENAME: {
      // No file is renamed while any transport is active.
      if (TransportClient_IsAnyActive() || !n->record) return 0;
      auto* request = static_cast<QzExpRenameRecord*>(n->record);
      RenameRequest r{};
      r.owner = p->window;
      lstrcpynW(r.oldPath, request->oldPath, MAX_PATH);
      lstrcpynW(r.newPath, request->newPath, MAX_PATH);
      const int done = Explorer_RenameFile(&r, FALSE, FALSE);
      request->status = r.status;
      // Status and path are copied back whatever the outcome, so the control sees the path as
      // Explorer_RenameFile left it.
      lstrcpynW(request->newPath, r.newPath, MAX_PATH);
      // The media pool is refreshed only after a completed rename.
      if (done == kRenameDone)
        InterlockedOr(&RefreshFlags[kMediaPoolRefreshMask], static_cast<LONG>(kMediaPoolRefreshBit));
      return done;
    }
    default:
      return 0;
  }
}

// Builds the state the control is created with: the saved layout or the defaults, then the
// pointers that are not part of the saved bytes.
QzExpState LoadState(Pane* p, int clientHeight) {
  QzExpState state{};
  DWORD size = kExpStatePersistedBytes;
  // The size has to match exactly, so a block of another length is dropped whole. The state is
  // cleared again then, because the read may already have filled part of it.
  if (!p->settings || FAILED(QzGetMetricBinary(p->settings, kExplorerStateMetric, &state, &size)) ||
      size != kExpStatePersistedBytes) {
    state = QzExpState{};
    state.viewFlags = kDefaultViews;
    state.treeWidth = kFontUnits * kDefaultFontSize;
    state.summaryHeight = clientHeight / 2;
  }
  p->recent = QzExp_CreatePathList();
  if (p->settings && p->recent) {
    std::vector<uint8_t> block(kRecentBytes, 0);
    DWORD bytes = kRecentBytes;
    // bytes goes in as the buffer's size and comes back as the length read, which limits what is
    // parsed.
    if (SUCCEEDED(QzGetMetricBinary(p->settings, kExplorerRecentMetric, block.data(), &bytes)))
      QzExp_ReadPathBlock(block.data(), bytes, p->recent);
  }
  // Set after the layout, since the reset to defaults above would clear them.
  state.storage = p->storage;
  state.extensionList = Explorer_BuildExtensionList();
  state.filter = &FilterAdapter;
  state.recentFolders = p->recent;
  return state;
}

void SaveFavorites(Pane* p) {
  if (!p || !p->settings || !g_storage) return;
  tQZLIST* favorites = QzExp_CreatePathList();
  if (!favorites) return;
  ExpStorageRequest request{};
  request.op = kExpOpGetFavorites;
  request.files = favorites;
  // A failed request leaves the saved favorites as they were instead of replacing them with an
  // empty list.
  if (SUCCEEDED(g_storage->Request(&request)))
    QzExplorer_SaveMyFavorites(p->settings, kExplorerFavoritesMetric, favorites);
  QzList_Destroy(favorites);
}

// Accepts null, since Explorer_SaveState passes g_pane without a test. Favorites are saved before
// the control is looked at because they come from the storage and need no control.
void SaveState(Pane* p) {
  if (!p || !p->settings) return;
  SaveFavorites(p);
  if (!p->control) return;
  QzExpState state{};
  SendMessageW(p->control, QZEXP_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  std::vector<uint8_t> block(kRecentBytes, 0);
  const DWORD bytes = QzExp_WritePathBlock(state.recentFolders, block.data(), kRecentBytes);
  QzSetMetricBinary(p->settings, kExplorerRecentMetric, block.data(), bytes);
  // Must write the same byte count that LoadState demands, or the next load falls back on the
  // defaults.
  QzSetMetricBinary(p->settings, kExplorerStateMetric, &state, kExpStatePersistedBytes);
}

void LoadFavorites(Pane* p) {
  if (!p->settings || !g_storage) return;
  // Made by the reading call but destroyed here, also when that call fails after making it.
  tQZLIST* favorites = nullptr;
  if (SUCCEEDED(QzExplorer_GetMyFavorites(p->settings, kExplorerFavoritesMetric, nullptr, &favorites)) && favorites) {
    ExpStorageRequest request{};
    request.op = kExpOpSetFavorites;
    request.files = favorites;
    request.window = p->window;
    g_storage->Request(&request);
  }
  if (favorites) QzList_Destroy(favorites);
}

LRESULT CALLBACK HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE stores it and again after WM_NCDESTROY clears it. Windows sends messages
  // in both spans, hence the tests of p below.
  Pane* p = reinterpret_cast<Pane*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      p = static_cast<Pane*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      if (!g_storage || FAILED(ExplorerDrop_WrapStorage(g_storage.Installed(), &p->storage))) return -1;
      p->window = w;
      // From here on other messages find the record, and WM_NCDESTROY frees it, also when creating
      // the control fails below.
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
      // Comes before the control is created, so the storage already holds the favorites, and after
      // window is set, because the request passes it.
      LoadFavorites(p);
      RECT client{};
      GetClientRect(w, &client);
      QzExpState state = LoadState(p, client.bottom);
      QzExplorer_RegisterClass();
      p->control = CreateWindowExW(0, kQzExplorerClass, L"", kControlStyle, 0, 0, client.right, client.bottom, w,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExplorerControlId)),
                                   GetModuleHandleW(nullptr), &state);
      return p->control ? 0 : -1;
    }
    case WM_SIZE: {
      if (!p || !p->control) return 0;
      const int width = LOWORD(lParam), height = HIWORD(lParam);
      // A pane 300 high gives a control at 2 with height 296. Below 4 the height becomes 0 instead
      // of negative.
      MoveWindow(p->control, 0, kPaneInset, width, height < 2 * kPaneInset ? 0 : height - 2 * kPaneInset, TRUE);
      return 0;
    }
    case WM_TIMER:
      if (p && wParam == kPreviewRetryTimer) PreviewStart_OnTimer(w, p, &p->pending);
      return 0;
    case WM_SETFOCUS:
      if (p && p->control) SetFocus(p->control);
      return 0;
    // Claims the background as erased; WM_PAINT fills it, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      // While an operation of the control's own has it disabled, closing is ignored.
      if (p && p->control && !IsWindowEnabled(p->control)) return 0;
      break;
    case WM_COMMAND:
      // Dialog keyboard handling turns Esc into IDCANCEL; the control gets it as WM_CANCELMODE.
      if (p && LOWORD(wParam) == IDCANCEL && p->control) SendMessageW(p->control, WM_CANCELMODE, 0, 0);
      return 0;
    case WM_MENUSELECT: ExplorerMenu_PassSelection(w, wParam, lParam); return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (p && header->idFrom == kExplorerControlId) return OnNotify(p, reinterpret_cast<QzExpNotify*>(lParam));
      return 0;
    }
    case WM_DESTROY:
      if (p) {
        // A parent gets WM_DESTROY before its children do, so the control still exists here and
        // can give its state to SaveState.
        StopPreview(p);
        SaveState(p);
        if (g_pane == p) g_pane = nullptr;
      }
      return 0;
    case WM_NCDESTROY:  // after the control, which keeps the recent-folder list until it goes
      if (p) {
        // Cleared before the delete, so that a later message cannot reach the freed record.
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        if (p->recent) QzList_Destroy(p->recent);
        if (p->storage) p->storage->Release();
        delete p;
      }
      return DefWindowProcW(w, message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

}  // namespace

bool ExplorerPane_RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // A class that is already registered is kept, which lets this run before each creation. The
  // failed query may have changed the structure, so its size is set again.
  if (!GetClassInfoExW(instance, kExplorerHostClassName, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kExplorerHostClassName;
    if (!RegisterClassExW(&wc)) return false;
  }
  return QzExplorer_RegisterClass() != FALSE;
}

void Explorer_SetStorage(IExpStorage* storage) {
  // The new storage gets its reference before the former one loses its own, so installing the same
  // object again cannot free it. Null removes the storage.
  if (storage) storage->AddRef();
  if (IExpStorage* previous = g_storage.Install(storage)) previous->Release();
}

// No reference is added: a caller that keeps the pointer must add its own.
IExpStorage* Explorer_GetStorage() { return g_storage.Installed(); }

// With a pane already open its window is returned and the arguments are ignored. With a parent the
// pane is a child filling its client area; without one it is a top-level window of 640 by 400.
HWND ExplorerPane_Create(HWND parent, QZPROJECT* project, IExplorerHostActions* actions, HQZMETRIC settings) {
  if (g_pane) return g_pane->window;
  if (!g_storage || !ExplorerPane_RegisterClasses(GetModuleHandleW(nullptr))) return nullptr;
  auto* p = new Pane;
  p->project = project;
  p->actions = actions;
  p->settings = settings;
  Explorer_SetProject(project);
  RECT r{};
  if (parent) GetClientRect(parent, &r);
  const DWORD style = (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE | WS_CLIPCHILDREN;
  // Set before the call because WM_CREATE runs inside it, and code reached from there may ask for
  // the pane.
  g_pane = p;
  HWND w = CreateWindowExW(0, kExplorerHostClassName, ExplorerPaneText(IDS_EXPLORER_TITLE, L"Explorer").c_str(), style, 0, 0,
                           parent ? r.right : 640, parent ? r.bottom : 400, parent, nullptr, GetModuleHandleW(nullptr), p);
  if (!w) g_pane = nullptr;  // the window's last message freed the pane record
  return w;
}

HWND ExplorerPane_Window() { return g_pane ? g_pane->window : nullptr; }
HWND ExplorerPane_Control() { return g_pane ? g_pane->control : nullptr; }

// False also when there is no pane or control, which leaves the command to the caller.
bool ExplorerPane_RunBoundCommand(UINT command) {
  return g_pane && g_pane->control && RunBoundCommand(g_pane, command);
}

// Explorer_SetProject is told even with no pane open.
void ExplorerPane_SetProject(QZPROJECT* project) {
  if (g_pane) g_pane->project = project;
  Explorer_SetProject(project);
}

// Hands back the chooser that was installed before. No reference is counted, so the installer
// keeps its chooser alive while it is in place.
IQzMenuChooser* ExplorerPane_InstallMenuChooser(IQzMenuChooser* chooser) { return g_menuChooser.Install(chooser); }

UINT ExplorerPane_TrackMenu(HMENU menu, POINT screen) {
  HWND owner = ExplorerPane_Control();
  // An installed chooser replaces the system menu entirely, and its answer is returned as it is.
  if (IQzMenuChooser* chooser = g_menuChooser.Installed())
    return chooser->Choose(menu, owner ? owner : GetActiveWindow(), screen);
  // The menu tells the pane which item is highlighted, and the pane passes
  // it on to the frame, whose status bar shows the item's help.
  HWND told = g_pane && g_pane->window ? g_pane->window : GetActiveWindow();
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it, 0 when the menu
  // is dismissed.
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, told, nullptr));
}

void Explorer_NotifyFileWritten(const wchar_t* path, BOOL force) {
  if (!g_pane || !g_pane->control) return;
  // A call from another thread than the window's does nothing, so a writing thread never waits on
  // the pane in SendMessageW.
  if (GetWindowThreadProcessId(g_pane->window, nullptr) != GetCurrentThreadId()) return;
  // Only a path that begins with two backslashes and something after them counts as network; a
  // mapped drive letter counts as local.
  const bool network = path && path[0] == L'\\' && path[1] == L'\\' && path[2] != 0;
  const AppStartupPrefs& prefs = g_appPrefs.startup;
  // force overrides the preferences. With automatic refresh on and network refresh off, D:\a.wav
  // refreshes the view and \\server\a.wav does not; a null path counts as local.
  if (force || (prefs.explorerAutoRefresh && (prefs.explorerRefreshNetwork || !path || !network)))
    SendMessageW(g_pane->control, QZEXP_REFRESH, 0, reinterpret_cast<LPARAM>(path ? path : L""));
}

void Explorer_OnDeviceChange(UINT event, const DEV_BROADCAST_HDR* header) {
  if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME) return;
  const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
  // Changes of a medium in a drive pass; a drive that itself comes or goes lacks this flag and is
  // ignored.
  if (!(volume->dbcv_flags & DBTF_MEDIA)) return;
  HWND control = ExplorerPane_Control();
  // The view reads its drives again only when the user asks for it.
  HWND refreshed = g_appPrefs.startup.explorerRefreshOnMediaChange ? control : nullptr;
  if (event == DBT_DEVICEARRIVAL) {
    // In the unit mask bit 0 is drive A, so drive D is 8.
    if (refreshed) SendMessageW(refreshed, QZEXP_MEDIACHANGE, 1, static_cast<LPARAM>(volume->dbcv_unitmask));
  } else if (event == DBT_DEVICEREMOVECOMPLETE) {
    // The preview goes first, so its media is let go before the storage learns of the removal; the
    // view is told last. The storage is told even with no pane open, with a null window.
    if (g_pane) StopPreview(g_pane);
    if (g_storage) {
      ExpStorageRequest request{};
      request.op = kExpOpMediaRemoved;
      request.index = 1;
      request.window = control;
      g_storage->Request(&request);
    }
    if (refreshed) SendMessageW(refreshed, QZEXP_MEDIACHANGE, 0, static_cast<LPARAM>(volume->dbcv_unitmask));
  }
}

BOOL Explorer_IsEnabled() {
  // Without a pane no operation of the control can be running, so the answer is yes.
  if (!g_pane || !g_pane->control) return TRUE;
  return IsWindowEnabled(g_pane->control) ? TRUE : FALSE;
}

void Explorer_SaveState() { SaveState(g_pane); }

void Explorer_CheckViewMenu(HWND control, HMENU menu) {
  QzExpState state{};
  SendMessageW(control, QZEXP_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  const uint32_t f = state.viewFlags;
  // In the order of the commands from CMD_EXPLORER_VIEW_FIRST. The last test is reversed: All
  // Files is checked when the filter is off.
  const bool checks[] = {(f & kExpViewTree) != 0, (f & kExpViewRegions) != 0, (f & kExpViewSummary) != 0,
                         (f & kExpViewDetails) != 0, (f & kExpViewFiltered) == 0};
  for (UINT i = 0; i < 5; ++i)
    CheckMenuItem(menu, CMD_EXPLORER_VIEW_FIRST + i, MF_BYCOMMAND | (checks[i] ? MF_CHECKED : MF_UNCHECKED));
}

// Returns 1 once the command has gone to the control, even if the control then does nothing, and 0
// for a command known to neither the control's view commands nor the table.
int Explorer_ExecuteCommand(HWND control, UINT command) {
  if (QzExplorer_RunViewCommand(control, command)) return 1;
  for (const OwnCommand& c : kOwnCommands) {
    if (c.command != command) continue;
    SendMessageW(control, c.message, c.wParam, c.message == QZEXP_REFRESH ? reinterpret_cast<LPARAM>(L"") : 0);
    return 1;
  }
  return 0;
}

const wchar_t* Explorer_GetToolTipText(UINT command) {
  // Static, so the returned pointer holds only until the next call and has to be copied at once,
  // as OnNotify does. An unknown command gives an empty text.
  static std::wstring text;
  text.clear();
  for (const ToolTip& t : kToolTips)
    if (t.command == command) text = ExplorerPaneText(t.text, t.fallback);
  return text.c_str();
}
