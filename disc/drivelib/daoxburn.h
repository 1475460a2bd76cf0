// The drive library's disc-at-once audio CD: the block the program fills
// (recorder, speed, the reader of the mix, the disc's track list, the disc
// information), the dialog that chooses the recorder and speed and burns,
// and the burn itself, which lays the tracks out, writes the image on the
// image recorder and reports into the program's progress object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disc/drivelib/cdaudioreader.h"
#include "disc/drivelib/cdiprogress.h"
#include "disc/drivelib/cuesheet.h"
#include "kernel/base/qzlist.h"

constexpr uint32_t kDaoxFastestSpeed = 65535;
constexpr int kDaoxCatalogChars = 13;
// The Red Book: at most 99 tracks, none shorter than four seconds.
constexpr int kRedBookMaxTracks = 99;
constexpr int64_t kRedBookMinTrackSectors = 4 * 75;

struct QzDaoxBurn {
  int32_t recorder = 0;                       // index in ImageRecorder_List
  uint32_t writeSpeed = kDaoxFastestSpeed;    // a speed factor, 65535 the fastest
  IQzCDAudioReader* reader = nullptr;         // opened
  const tQZLIST* tracks = nullptr;            // _qzmarker* entries, positions on the disc
  wchar_t catalog[kDaoxCatalogChars + 1] = {};  // UPC / Media Catalog Number
  int32_t firstTrack = 1;
  uint32_t strictRedBook = 1;                 // the layout must keep to the Red Book (kDiscE_NotRedBook)
  // The file the passes of one burn share the disc's image through
  // (DiscImageCache): the dialog uses it for a burn after its test only;
  // null: each pass renders the mix.
  const wchar_t* imageCachePath = nullptr;
  QzCdiCreateProgress createProgress = nullptr;
  // A test write: the drive simulates the whole burn and the disc stays as it
  // was. The dialog clears it for a drive that cannot simulate.
  BOOL testWrite = FALSE;
  // With a test write: burn the disc once the test succeeded (test, then burn).
  BOOL burnAfterTest = FALSE;
  // The dialog's help topic (0: no Help button).
  uint32_t helpContext = 0;
};

// The tracks of the disc: the sectors of each track's start, pregap and
// index points as the 44.1 kHz samples of the entries' positions give them;
// E_INVALIDARG when the list has no track. `discSectors` is the image's size.
HRESULT DaoxBurn_LayOut(const tQZLIST* tracks, int32_t firstTrack, int64_t discSectors, std::vector<CueTrack>* out);

// The Red Book's rules for a laid-out disc of `sectors`: at most 99 tracks,
// each at least four seconds from its start to the next track's gap (or the
// disc's end). S_OK, or kDiscE_NotRedBook.
HRESULT DaoxBurn_CheckRedBook(const std::vector<CueTrack>& layout, int64_t sectors);
// Burns the block's disc on the recorder whose folder is given, reporting
// into the progress object (null: none). The image is written under
// temporary names and takes the disc's names only when whole: a failure or
// a cancel (0x8004E00C) leaves the disc as it was. A test write reads and
// paces the whole disc, writes nothing and erases nothing;
// kDiscE_NoTestWrite on a drive that cannot simulate.
HRESULT DaoxBurn_Run(QzDaoxBurn* block, const std::wstring& folder, IQZCDIProgressEx* progress);

// The track-at-once block: the reader is opened by the library once the
// user chose between the whole mix and the loop region.
struct QzTaoxBurn {
  int32_t recorder = 0;
  uint32_t writeSpeed = kDaoxFastestSpeed;
  IQzCDTAOXAudioReader* reader = nullptr;  // null for an empty project
  BOOL hasLoopRegion = FALSE;              // the loop region may be burned alone
  BOOL useLoopRegion = FALSE;              // the user's choice, out
  QzCdiCreateProgress createProgress = nullptr;
  BOOL testWrite = FALSE;                  // as the disc-at-once block's
  BOOL burnAfterTest = FALSE;              // as the disc-at-once block's
  uint32_t helpContext = 0;                // as the disc-at-once block's
};

// The library's track-at-once dialog: the mix (or the loop region) as one track.
HRESULT QzTAOX_Dialog(HWND owner, QzTaoxBurn* block);

// The library's dialog: recorder, speed and burn mode (burn, test then burn,
// test only), then Burn. The burn's result, 0x8004E00C when the user closed
// the dialog.
HRESULT QzDAOX_Dialog(HWND owner, QzDaoxBurn* block);
// The library's error box for an outcome (nothing for success or a cancel),
// under the title given (null: the disc-at-once dialog's).
void QzCDUI_ShowErrorBox(HWND owner, HRESULT result, const wchar_t* detail, const wchar_t* title = nullptr);
