#include "disc/audiocdburn.h"

#include "disc/burnprogress.h"
#include "framework/appprefs.h"
#include "disc/cddaoreader.h"
#include "disc/daoimagecache.h"
#include "disc/discprogram.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/imagerecorder.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"
#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"

namespace {

constexpr UINT IDS_DISC_NO_CD_TRACKS = 16283;
// The burn dialogs' help topics.
constexpr uint32_t kTrackAtOnceHelpContext = 6364;
constexpr uint32_t kDiscAtOnceHelpContext = 6365;

// The remembered recorder's place in the recorder list: the one whose folder
// the preferences name, else the first.
int32_t RememberedRecorder() {
  const std::vector<ImageRecorder> recorders = ImageRecorder_List();
  for (size_t i = 0; i < recorders.size(); ++i)
    if (lstrcmpiW(recorders[i].folder.c_str(), g_appPrefs.disc.recorderDevice) == 0) return static_cast<int32_t>(i);
  return 0;
}

// The recorder chosen in the dialog becomes the remembered one; a place
// outside the list forgets it.
void RememberRecorder(int32_t index) {
  const std::vector<ImageRecorder> recorders = ImageRecorder_List();
  AppDiscPrefs& disc = g_appPrefs.disc;
  disc.recorderVendor[0] = disc.recorderProduct[0] = disc.recorderDevice[0] = 0;
  for (int32_t& number : disc.recorderAddress) number = -1;
  if (index < 0 || size_t(index) >= recorders.size()) return;
  lstrcpynW(disc.recorderProduct, recorders[size_t(index)].name.c_str(), kRecorderIdChars);
  lstrcpynW(disc.recorderDevice, recorders[size_t(index)].folder.c_str(), kRecorderIdChars);
}

// The write speed remembered in the preferences (0 there: the fastest).
uint32_t RememberedSpeed() {
  const int32_t speed = g_appPrefs.makeMovie.cdWriteSpeed;
  return speed > 0 ? static_cast<uint32_t>(speed) : kDaoxFastestSpeed;
}

void RememberSpeed(uint32_t speed) {
  g_appPrefs.makeMovie.cdWriteSpeed = speed == kDaoxFastestSpeed ? 0 : static_cast<int32_t>(speed);
}

// The burn mode a dialog opens with is the one its last burn left (the
// dialog clears a test for a recorder that cannot simulate).
struct RememberedMode {
  int32_t* testWrite;
  int32_t* burnAfterTest;
};

RememberedMode DiscAtOnceMode() {
  return {&g_appPrefs.disc.discAtOnceTestWrite, &g_appPrefs.disc.discAtOnceBurnAfterTest};
}

RememberedMode TrackAtOnceMode() {
  return {&g_appPrefs.disc.trackAtOnceTestWrite, &g_appPrefs.disc.trackAtOnceBurnAfterTest};
}

void LoadMode(const RememberedMode& mode, BOOL* testWrite, BOOL* burnAfterTest) {
  *testWrite = *mode.testWrite ? TRUE : FALSE;
  *burnAfterTest = *testWrite && *mode.burnAfterTest ? TRUE : FALSE;
}

void StoreMode(const RememberedMode& mode, BOOL testWrite, BOOL burnAfterTest) {
  *mode.testWrite = testWrite ? 1 : 0;
  *mode.burnAfterTest = testWrite && burnAfterTest ? 1 : 0;
}

}  // namespace

std::vector<_qzmarker> AudioCd_DiscTrackList(QZPROJECT* project, int64_t* shortfall) {
  std::vector<_qzmarker> entries;
  const tQZLIST* list = Project_GetCDTrackList(project);
  const QZCDLAYOUTINFO* info = Project_GetCDLayoutInfo(project);
  const int32_t first = info ? info->firstTrack : 1;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    int track = 0, index = 0;
    CdLayout_Number(list, first, m, &track, &index);
    if (track <= 0 || index <= 0) continue;
    // The name is the project's own text, lent for the burn (it becomes the
    // track's CD-TEXT title); the copy frees nothing.
    _qzmarker copy = *m;
    copy.comment = nullptr;
    entries.push_back(copy);
  }
  std::vector<_qzmarker*> view;
  for (_qzmarker& e : entries) view.push_back(&e);
  const tQZLIST viewList{static_cast<int32_t>(view.size()), static_cast<int32_t>(sizeof(_qzmarker*)), view.data()};
  const int64_t gap = CdLayout_PregapShortfall(&viewList);
  for (_qzmarker& e : entries) e.position += gap + 1;
  if (shortfall) *shortfall = gap;
  return entries;
}

HRESULT AudioCd_BurnDiscAtOnce(HWND owner, QZPROJECT* project, HRESULT* burnResult) {
  if (burnResult) *burnResult = S_OK;
  if (!project) return QZ_E_NOPROJECT;
  int64_t shortfall = 0;
  std::vector<_qzmarker> entries = AudioCd_DiscTrackList(project, &shortfall);
  if (entries.empty()) {
    QzErrorHandler_ShowText(owner, nullptr, QzGetString(nullptr, IDS_DISC_NO_CD_TRACKS), MB_OK | MB_ICONINFORMATION);
    return QZ_S_NOTRUN;
  }
  std::vector<_qzmarker*> view;
  for (_qzmarker& e : entries) view.push_back(&e);
  const tQZLIST tracks{static_cast<int32_t>(view.size()), static_cast<int32_t>(sizeof(_qzmarker*)), view.data()};

  IQzCDAudioReaderStats* reader = CdDaoReader_Create(project, Project_GetLength(project), shortfall);
  if (!reader) return E_OUTOFMEMORY;
  HRESULT hr = reader->Open();
  if (FAILED(hr)) {
    reader->Release();
    return hr;
  }
  QzDaoxBurn block;
  block.recorder = RememberedRecorder();
  block.writeSpeed = RememberedSpeed();
  block.reader = reader;
  block.tracks = &tracks;
  if (const QZCDLAYOUTINFO* info = Project_GetCDLayoutInfo(project)) {
    lstrcpynW(block.catalog, info->text, kDaoxCatalogChars + 1);
    block.firstTrack = info->firstTrack > 1 ? info->firstTrack : 1;
  }
  block.strictRedBook = g_appPrefs.disc.strictRedBook ? 1 : 0;
  block.createProgress = &CNGBurnProgress_CreateForLibrary;
  block.helpContext = kDiscAtOnceHelpContext;
  // A test's image serves the burn after it; none outlives this burn.
  wchar_t imageCache[MAX_PATH];
  DaoImageCache_BuildPath(g_appPrefs.startup.tempFolder, imageCache);
  DaoImageCache_Delete(imageCache);
  block.imageCachePath = imageCache;
  LoadMode(DiscAtOnceMode(), &block.testWrite, &block.burnAfterTest);
  // The whole dialog is a render in progress under the frame's busy
  // overlay: the library reads the mix during its burn.
  IDiscProgram& program = Disc_Program();
  program.RenderStarted();
  program.BeginBusy();
  hr = QzDAOX_Dialog(owner, &block);
  DaoImageCache_Delete(imageCache);
  program.EndBusy();
  program.RenderFinished(hr);
  RememberRecorder(block.recorder);
  RememberSpeed(block.writeSpeed);
  StoreMode(DiscAtOnceMode(), block.testWrite, block.burnAfterTest);
  reader->Close();
  reader->Release();
  if (burnResult) *burnResult = hr;
  return S_OK;
}

HRESULT AudioCd_BurnTrackAtOnce(HWND owner, QZPROJECT* project, HRESULT* burnResult) {
  if (burnResult) *burnResult = S_OK;
  if (!project) return QZ_E_NOPROJECT;
  const int64_t length = Project_GetLength(project);
  int64_t loopStart = 0, loopLength = 0;
  Timeline_GetTimeSelection(&loopStart, &loopLength);
  if (loopLength < 0) loopStart += loopLength, loopLength = -loopLength;
  // An empty project hands the library no reader: the library says so.
  IQzCDTAOXAudioReader* reader = length > 0 ? CdTaoReader_Create(project, length, loopStart, loopLength) : nullptr;
  if (length > 0 && !reader) return E_OUTOFMEMORY;
  QzTaoxBurn block;
  block.recorder = RememberedRecorder();
  block.writeSpeed = RememberedSpeed();
  block.reader = reader;
  block.hasLoopRegion = loopLength > 0;
  block.useLoopRegion = loopLength > 0;
  block.createProgress = &CNGBurnProgress_CreateForLibrary;
  block.helpContext = kTrackAtOnceHelpContext;
  LoadMode(TrackAtOnceMode(), &block.testWrite, &block.burnAfterTest);
  IDiscProgram& program = Disc_Program();
  program.RenderStarted();
  const HRESULT hr = QzTAOX_Dialog(owner, &block);
  program.RenderFinished(hr);
  RememberRecorder(block.recorder);
  RememberSpeed(block.writeSpeed);
  StoreMode(TrackAtOnceMode(), block.testWrite, block.burnAfterTest);
  if (reader) reader->Release();
  if (burnResult) *burnResult = hr;
  return S_OK;
}
