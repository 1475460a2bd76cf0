// Video and folder preferences of the preference block: the settings a new
// project's video contexts start from, the video caching budget and the
// folder of every folder kind.
#pragma once

#include <cstdint>

// One stereoscopic 3-D setting; a context keeps one per mode (0 to 14).
struct QZSTEREOSETTINGS {
  int32_t swapLeftRight;
  float crosstalkCancellation;
  int32_t cancelWhenRendering;  // apply the cancellation when rendering and printing to tape
};
static_assert(sizeof(QZSTEREOSETTINGS) == 12, "stored stereoscopic setting is 12 bytes");
constexpr int kStereoModeCount = 15;
constexpr int kAppPathChars = 260;  // a path or display text of the block

struct AppVideoPrefs {
  // New-project video settings.
  int32_t pixelFormat = 28;
  int32_t width = 720;
  int32_t height = 480;
  int32_t rotation = 0;
  double frameRate = 30000.0 / 1001.0;  // NTSC DV's, the "Default VideoTemplate"
  int32_t fieldWord = 0;
  double pixelAspect = 10.0 / 11.0;       // NTSC DV's
  uint32_t extensionWord = 0;           // third word of the format block
  double compositingGamma = 2.222;
  int32_t idleQuality = 3;
  int32_t playbackQuality = 3;
  int32_t renderQuality = 3;            // full-resolution rendering quality, 1 draft to 4 best
  uint8_t quads[4][16] = {};            // values of kinds 0, 5, 3, 4
  int32_t motionBlurValue = 0;
  double motionBlurAmount = 0.0;
  int32_t motionBlurType = 0;
  int32_t deinterlaceMethod = 0;
  int32_t adaptSourceMedia = 0;
  int32_t stereoMode = 0;
  QZSTEREOSETTINGS stereo[kStereoModeCount] = {};
  int32_t previewSwitches[4] = {};      // preview flag bits 1 to 4

  // How video events show their frames ("Video Thumbnails Shown": 0 none,
  // 1 the first, 2 the ends, 3 the ends and the middle, 4 all) and the frame
  // numbers drawn on them ("Draw Video Frame Nums"; "Video Frame Num Format":
  // 0 frames, 1 time, 2 the media's time code).
  int32_t thumbnailsShown = 3;
  int32_t drawFrameNumbers = 0;
  int32_t frameNumberFormat = 2;
  // Whether video events show frames at all ("Draw Video Frames"), only their
  // first and last ("Draw End Frames Only"), how many frames each event keeps
  // read ("Default Cached Thumbnails Per Event"), and how the Trimmer's
  // thumbnails follow the play position ("Animate video frames in Trimmer",
  // "Trimmer Single Frame": one centred thumbnail that always follows).
  int32_t drawVideoFrames = 1;
  int32_t drawEndFramesOnly = 0;
  int32_t cachedThumbnailsPerEvent = 6;
  int32_t animateInTrimmer = 1;
  int32_t trimmerSingleFrame = 0;
  // The preview's grid divisions: across (metric 10310) and down (metric 10311).
  int32_t gridColumns = 10;
  int32_t gridRows = 10;

  // Video caching.
  int32_t enableDynamicVideoCaching = 1;  // "Enable Dynamic Video Caching"
  int32_t maxVideoRamBufferMiB = 64;      // "cmbMaxVideoRamBuffer_ByBitness"
  int32_t cacheInsertionThreshold = 100;  // "RAM Cache Insertion Threshold (percent)"
  int32_t videoCacheMaxExpected = 16;     // "Video Cache max expected"

  // The preview's split view (bypass selection) and the failed-frame colour.
  int32_t bypassSelectionOn = 0;                         // "Enable Video Bypass Selection"
  float bypassSelection[4] = {0.0f, 0.0f, 0.5f, 1.0f};  // x, y, width, height as fractions
  int32_t auxiliaryVideoSource = 0;                      // "Auxilary Video Source"
  float errorColour[3] = {1.0f, 0.0f, 0.0f};             // "DefVidErrRed", "DefVidErrGreen", "DefVidErrBlue"
  // The tiles effect chains that work in place render in ("Tile Width",
  // "Tile Height"; 0: the whole frame) and the two greys of the checkerboard
  // behind pictures with alpha ("rgbChecker1", "rgbChecker2", 0x00BBGGRR).
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  uint32_t checkerColours[2] = {0x00A0A0A0, 0x00C4C4C4};

  // Render and reader threads.
  int32_t minRenderThreads = 1;           // "Minimum Video Render Threads"
  int32_t maxRenderThreads = 4;           // "Maximum Video Render Threads"
  int32_t disableMultiCoreRendering = 0;  // "Disable multi-core rendering"
  int32_t maxForMaxRenderThreads = 4;     // "Max For Maximum Video Render Threads"
  int32_t maxTrackCacheElements3D = 8;    // "Max Track Cache Elements for 3D Rendering"
  int32_t maxTotalCacheElements3D = 16;   // "Max Total Cache Elements for 3D Rendering"
  int32_t useVideoReaderThread = 1;       // "Use Video Reader Thread"
  int32_t readerThreadMax = 4;            // "Reader thread Max"

  // The external capture program File > Capture Video starts (metric 10826
  // switches it on; "Video Capture App" is its path).
  int32_t useExternalCaptureApp = 0;
  wchar_t captureApp[kAppPathChars] = {};
  int32_t captureAppKind = 0;  // found by the validation, never stored: 1 the maker's own program
  // The active take's colour in multicamera editing ("Multicam video color"),
  // packed 0x00BBGGRR.
  uint32_t multicamActiveColour = 0x00FFFF40;

  // The full-screen video monitor: on (metric 10409), when (10402: 1 only
  // while playing, 2 always, which needs a second display), on which display
  // (10403, its text as the display list shows it) and in which mode (10404
  // to 10406: width, height and bit depth, 0 for the display's own).
  int32_t fullScreenOn = 0;
  int32_t fullScreenMode = 1;
  wchar_t fullScreenDisplay[kAppPathChars] = {};
  int32_t fullScreenWidth = 0;
  int32_t fullScreenHeight = 0;
  int32_t fullScreenDepth = 0;
};
constexpr int32_t kFullScreenWhilePlaying = 1;
constexpr int32_t kFullScreenAlways = 2;
constexpr int32_t kFullScreenLargestSide = 8191;  // a display mode's side packs into 13 bits

// Folder preferences by folder kind ("Record Path" and "Prerender Folder Path"
// are the block's recordPath and prerenderFolderPath).
struct AppFolderPrefs {
  wchar_t defaultFolder[260] = {};        // metric 10061, the default documents folder
  wchar_t mediaPath[260] = {};            // "Media Path"
  wchar_t generatedMusicPath[260] = {};   // "Generated Music Path"
  wchar_t renderedMediaPath[260] = {};    // "Rendered Media Path"
  wchar_t renderPath[260] = {};           // "Render Path"
  wchar_t discImagesPath[260] = {};       // "Disc Images Path (for Make Movie Wizard)"
  wchar_t bdBurnImagePath[260] = {};      // "BD Burn Image Path"
  wchar_t importedMediaPath[260] = {};    // "Imported Media Path"
  wchar_t vobImportPath[260] = {};        // "VOB Import Path"
  wchar_t capturePath[260] = {};          // "Capture Path"
  wchar_t cdExtractPath[260] = {};        // "CD Extract Path"
  wchar_t getMediaPath[260] = {};         // "Get Media Path"
  wchar_t photoPath[260] = {};            // "Photo Path (for WIA)"
  wchar_t snapshotSavePath[260] = {};     // "Snapshot Save Path"
  wchar_t mixToNewTrackPath[260] = {};    // "Mix to New Track Path"
  wchar_t newTakesPath[260] = {};         // "New Takes Path"
  wchar_t vcdBurnImagePath[260] = {};     // "VCD Burn Image Path"
  wchar_t printToTapeImagePath[260] = {}; // "Print To Tape Image Path"
  wchar_t kintoRenderImagePath[260] = {}; // "Kinto Render Image Path"
  wchar_t multimediaBurnImagePath[260] = {};  // "Multimedia Burn Image Path"
  wchar_t daoBurnImagePath[260] = {};     // "DAO Burn Image Path"
};
