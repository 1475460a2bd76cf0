// Sub-frame lists: the instants one output frame is composited at. A plain
// frame needs one composite, an interlaced output two (one per field), motion
// blur and supersampling one per sample. The entry points fill a renderer's
// list with these records before it renders; each record says which instant
// it shows and how the renderer uses it (its pass kind). The compositing tree
// of each record is made by the sub-frame builder (ISubFrameBuilder), which
// the frame scene code implements and installs.
//
// Also here: the pass-through test. When the frame is one untouched event
// whose media frame already has the output's size, pixel aspect, rotation and
// stereoscopic layout, the media frame is served as it is (or, in the
// stream's own compressed format, straight from the stream).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "video/cookedeffect.h"
#include "video/sources/frameaccumulator.h"
#include "video/sources/framefields.h"  // the field order codes

struct QZPROJECT;
struct QZVIDEOCONTEXTSETTINGS;
struct CompositingNode;
struct EventLayerRecord;
struct FrameSourceSelector;
struct IHash;
class CAutomationInterface;
class CImageBuffer;
class CImageBufferPool;
class CRenderer;

// Record flags.
enum : uint32_t {
  kSubFrameDirect = 0x1,     // served from the direct source, not a compositing tree (no own cache lookup)
  kSubFrameClipboard = 0x2,  // the direct source is the clipboard picture (always with kSubFrameDirect)
  kSubFrameKeyValid = 0x4,   // the record's key is computed
};

// Pass kinds.
enum : int32_t {
  kPassFrameDraft = 0,  // a whole frame at quality below 3
  kPassFrame = 1,       // a whole frame at quality 3 or more
  kPassFieldUpper = 2,  // the first field of upper-first output, the second of lower-first
  kPassFieldLower = 3,  // the other field
  kPassSample = 4,      // a motion-blur or supersampling sample
};
// 1 for the two field passes (kinds 2 and 3).
int PassKind_IsField(int passKind);

// The quality from which a whole frame is kPassFrame and fields are composited apart.
constexpr int32_t kSubFrameFieldQuality = 3;
// Below this quality there is no motion blur.
constexpr int32_t kSubFrameBlurQuality = 2;
// Context flag word bit that switches output effects, fades and motion blur off.
constexpr uint32_t kContextFlagNoOutputProcessing = 0x4;
// Blur types 0 to 5 are the accumulator's filter kinds; others count as 0.
constexpr int32_t kSubFrameMaxBlurType = 5;
// The camera block of the project's 3-D track motion, copied whole.
constexpr int kCameraSettingsBytes = 96;

// The direct source of a record (a prerendered file's stream, a single media
// stream or the clipboard picture): the stream (referenced), its index and
// the frame read, the picture's size, pixel aspect ratio and rotation code.
struct SubFrameDirectSource {
  IQzReadVideoStream* stream;
  int32_t streamIndex;
  int64_t frameIndex;
  SIZE size;
  double pixelAspect;
  int32_t rotation;
};

// One sub-frame: one instant to composite.
struct SubFrameRecord {
  uint32_t flags;
  SubFrameDirectSource direct;
  uint64_t serial;                 // from the program-wide counter, direct-source records only
  int32_t width, height;           // output size
  int32_t pixelType;
  CompositingNode* root;           // the compositing tree, or null
  uint8_t camera[kCameraSettingsBytes];
  int32_t outputEffectCount;
  CookedEffectEntry* outputEffects;
  float fadeAmount;
  float fadeColour[4];             // premultiplied B, G, R, A
  // Copies of the video context's values.
  int32_t quality;
  int32_t fieldOrder;
  int32_t blurType;
  int32_t rotation;
  int32_t stereoMode;
  int32_t stereoParams[3];
  int32_t contextValues[2];        // [0] the deinterlace method, [1] the aspect-correction switch
  int64_t frameNumber;             // at the output frame rate (at the sampling rate for samples)
  int64_t time;                    // the instant, 100 ns
  int32_t passKind;
  int32_t skip;                    // 1: takes no part in the frame
  int32_t perFieldCount;           // nodes whose track must be rendered per field
  double weights[2];               // accumulation weights of a sample: frame (or first field), second field
  CRenderer* renderer;             // the renderer owning the list (set by the renderer)
  IHash* key;
};

// The instant a record is built for.
struct SubFrameInstant {
  int64_t time;         // 100 ns
  int64_t frameNumber;  // counted at `rate`
  double rate;          // the output frame rate, or the sampling rate of samples
  int32_t secondField;  // 1 for the second field of a frame
  int32_t passKind;
};

// The two events of the edit-point view.
struct SubFrameEventPair {
  int64_t firstId[2];
  int32_t firstAtEnd;
  int64_t secondId[2];  // { -1, -1 }: none
  int32_t secondAtEnd;
};

// What the pass-through test reads of a motion layer.
struct PassThroughMotion {
  float level;
  int32_t mode;
  uint32_t flags;       // bit 0: a quad
  RECT destination;     // 18.14
  int32_t shadowGlowCount;
};

// What the pass-through test reads of a composited record's tree: the root's
// child count, the child's track and, when the child has children, its
// parent-side layer, and the event source.
struct PassThroughLayer {
  int32_t rootChildren;
  int32_t eventSources;
  int32_t trackEffects;
  int32_t postMotionEffects;
  float trackFade;
  PassThroughMotion own;
  int32_t isLeaf;
  PassThroughMotion parent;
  const EventLayerRecord* source;
  int32_t overlayValue;     // the event's overlay value
  int32_t stereoPairValue;  // the media's stereoscopic pair value
};

// The output a pass-through must match.
struct PassThroughOutput {
  int32_t width, height;
  int32_t pixelType;
  double gamma;
  double pixelAspect;
  int32_t rotation;
  int32_t stereoMode;
  int32_t stereoPairValue;  // what the media's pair value must equal (mode 1)
  int32_t stereoOffset;     // must be 0 with stereoscopic output
  int32_t quality;
};

// The source a pass-through serves.
struct PassThroughSource {
  IQzReadVideoStream* stream;  // not referenced; valid while the record lives
  int32_t streamIndex;
  int64_t frameIndex;
  int32_t handle;
};

// What the list operations need of the frame scene code (the compositing
// tree builder, the keys and the record release) and of the services.
struct ISubFrameBuilder {
  // Fills the record (zeroing it first) with the compositing tree of the
  // instant. `allowDirect`: a prerendered segment covering the instant may
  // serve it. `withEffects` 0 leaves out the output effects.
  virtual HRESULT BuildInstant(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                               const SubFrameInstant& instant, FrameAccumulator* accumulator, int32_t allowDirect,
                               int32_t withEffects, const FrameSourceSelector* source) = 0;
  // The edit-point view of two events split side by side; 1 when the first event is not found.
  virtual HRESULT BuildEventPair(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                 const SubFrameEventPair& events) = 0;
  // The frame served from the single media of the source selector.
  virtual HRESULT BuildSingleMedia(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                   int64_t frameNumber, const FrameSourceSelector* source) = 0;
  // The record's key (held by the record).
  virtual HRESULT GetKey(SubFrameRecord* record, IHash** key) = 0;
  // Frees what the record holds and zeroes it.
  virtual void Release(SubFrameRecord* record) = 0;
  // Describes a composited record's tree for the pass-through test; 0 when
  // the tree is not one child with one event source.
  virtual int DescribeLayer(const SubFrameRecord* record, PassThroughLayer* layer) = 0;
  // True when a prerendered segment (with media) covers the time.
  virtual BOOL HasPrerenderedSegment(QZPROJECT* project, int64_t time) = 0;
  // The clipboard picture's stream (a reference for the caller), or null.
  virtual IQzReadVideoStream* GetClipboardStream() = 0;

 protected:
  ~ISubFrameBuilder() = default;
};

// Installs the program's builder (null takes it back); returns the one replaced.
// While none is installed, builds answer E_NOTIMPL, there is no prerendered
// segment and no clipboard stream, keys are E_NOTIMPL and records describe nothing.
ISubFrameBuilder* SubFrameBuilder_Install(ISubFrameBuilder* builder);
ISubFrameBuilder& SubFrameBuilder_Get();

// Program-wide serial numbers of direct-source records (from 0, growing by one).
uint64_t SubFrame_NextSerial();

// Frame to 100-ns time as the list does it: n x 10,000,000 / rate, rounded down.
int64_t SubFrame_FrameTime(int64_t frame, double rate);
// The duration of one frame, rounded the same way.
int64_t SubFrame_FrameDuration(double rate);

// Motion blur at the time: length in seconds and sample count from the video
// bus automation (parameters 25 and 26); length 0 and count 1 below quality 2
// or with kContextFlagNoOutputProcessing. True when length != 0 or count > 1.
bool SubFrame_GetMotionBlur(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t time,
                            double* length, int32_t* count);
bool SubFrame_GetMotionBlurFrom(CAutomationInterface* automation, const QZVIDEOCONTEXTSETTINGS* context,
                                int64_t time, double* length, int32_t* count);

// True when the output's fields are composited apart: field order 1 or 2,
// both preview divisors 1 and quality 3 or more.
bool SubFrame_UsesFields(const QZVIDEOCONTEXTSETTINGS* context);

// The main fill: appends the records of frame `frame` to `list` (a list of
// SubFrameRecord items). See SubFrameList_FillWithBlur for the steps; the blur
// comes from SubFrame_GetMotionBlur at the frame's time.
HRESULT SubFrameList_Fill(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame, tQZLIST* list,
                          FrameAccumulator* first, FrameAccumulator* second, int32_t prerender, int32_t withEffects,
                          const FrameSourceSelector* source);
// The fill with a given blur and builder: a prerendered segment covering the
// frame's time (with `prerender`) gives one record; else motion blur (when
// `hasBlur`, an accumulator is given and the blur is more than 1.02 frames or
// 2 samples) one record per sample of the accumulators' windows; else one
// record, or two for fields. The finishing step then sets the pass kinds and
// skips a second field identical to the first. A failure of the builder ends
// the fill with it (the failed record is not kept).
HRESULT SubFrameList_FillWithBlur(ISubFrameBuilder& builder, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                  int64_t frame, tQZLIST* list, FrameAccumulator* first, FrameAccumulator* second,
                                  int32_t prerender, int32_t withEffects, const FrameSourceSelector* source,
                                  bool hasBlur, double blurLength, int32_t blurCount);
// One record of the edit-point view (1 when the first event is not found).
HRESULT SubFrameList_FillSingle(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, tQZLIST* list,
                                const SubFrameEventPair& events);
// One record served from the single media of the source selector.
HRESULT SubFrameList_FillFastPath(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame,
                                  tQZLIST* list, const FrameSourceSelector* source);
// One record served from the clipboard picture; E_UNEXPECTED without one.
HRESULT SubFrameList_FillClipboard(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, tQZLIST* list);
HRESULT SubFrameList_FillClipboardFrom(ISubFrameBuilder& builder, const QZVIDEOCONTEXTSETTINGS* context,
                                       tQZLIST* list);

// The pass-through test. `checkStream`: the source's stream index must be
// `streamIndex`; `pixelAspect` 0 leaves the media's ratio unchecked.
bool SubFrame_PassThroughSource(const SubFrameRecord* record, const PassThroughOutput& output, int32_t checkStream,
                                int32_t streamIndex, double pixelAspect, PassThroughSource* source);
// The test over a described tree (what SubFrame_PassThroughSource asks the builder for).
bool SubFrame_PassThroughLayer(const SubFrameRecord* record, const PassThroughLayer& layer,
                               const PassThroughOutput& output, int32_t checkStream, int32_t streamIndex,
                               double pixelAspect, PassThroughSource* source);
// On a passed test: the media frame in the output's pixel type and gamma,
// true when a buffer was made (the caller's use).
bool SubFrame_RenderPassThrough(const SubFrameRecord* record, const PassThroughOutput& output, CImageBuffer** out,
                                CImageBufferPool* pool, double pixelAspect, int32_t checkStream, int32_t streamIndex);
// True when the test holds and the stream reports frame information for the
// wanted header's compression and bit count.
bool SubFrame_CanPassThroughFormat(const SubFrameRecord* record, const PassThroughOutput& output,
                                   const BITMAPINFOHEADER& wanted, int32_t checkStream, int32_t streamIndex);
// On a passed test: the stream's frame information for the request (E_NOTIMPL
// turned into E_FAIL); E_FAIL when the test fails.
HRESULT SubFrame_ReadPassThroughSample(const SubFrameRecord* record, const PassThroughOutput& output,
                                       const QzFrameRequest& request, QzFrameRecord* info);
