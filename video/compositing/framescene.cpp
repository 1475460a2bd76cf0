/*
 * Fills a sub-frame record with the scene to be drawn: the project's compositing tree at a given
 * time, one event alone, or two edit points side by side. For the project it copies the context
 * values, clones the tree, prepares a record for each node, hands 3-D matrices down, prunes, and
 * then settles the child flags and the per-field count. The event views make a bare root instead
 * and hang one node per event under it. The public builders hold a project read lock while they
 * work, and the helpers rely on it. After a failure the record may be partly filled, and
 * SubFrame_Release frees what it holds.
 */
#include "video/compositing/framescene.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzvideolevels.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/compositenode.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/video/videocontext.h"
#include "video/layers/compositingnode.h"
#include "video/cookedeffects.h"
#include "video/compositing/framekeys.h"
#include "video/layers/layerprepare.h"
#include "video/scene3d/scenematrix.h"
#include "video/compositing/scenepruning.h"
#include "kernel/maths/qzeditbox.h"

namespace {

// Destination rectangles use fixed-point pixels with 14 fraction bits: one pixel is 16384, and a
// width of 1920 becomes 31457280. Sizes must stay below 131072 pixels for the result to fit in 32
// bits.
constexpr int kFrameSceneFixedShift = 14;
// An edit point is shown this far inside the event (100-ns units).
constexpr int64_t kEditPointInset = 90;

constexpr int kFirstOutputFadeColour = 1;
constexpr int kSecondOutputFadeColour = 2;

// The output's fade to colour at the time: the video bus's fade value, a
// negative one selecting the second colour; premultiplied.
void SetOutputFade(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t time) {
  if (context->flagWord & kContextFlagNoOutputProcessing) return;
  CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project);
  const QZTRACK* busTrack = Project_GetVideoBusTrack(project);
  if (!bus || !busTrack) return;
  float amount = bus->GetValueAt(kParamFadeToColor, 0, time);
  // With no fade the function returns early, and the fade fields keep the zeros of the freshly
  // cleared record.
  if (amount == 0.0f) return;
  // The sign picks the colour and the magnitude is the strength: -0.25 selects entry 2 and stores
  // a fadeAmount of 0.25, while 0.25 selects entry 1 with the same amount.
  const QZCOLOR4& colour = busTrack->video.colors[amount < 0.0f ? kSecondOutputFadeColour : kFirstOutputFadeColour];
  record->fadeAmount = std::fabs(amount);
  // The colour the user chose, made the engine's studio RGB.
  float studio[3];
  QzLevels_FullToStudioColour(colour.c, studio);
  // The level conversion is done before the multiplication, because it works on the plain colour.
  // A converted component of 0.4 with alpha 0.5 is stored as 0.2, and alpha itself is stored
  // unconverted.
  const float alpha = colour.c[3];
  for (int i = 0; i < 3; ++i) record->fadeColour[i] = studio[i] * alpha;
  record->fadeColour[3] = alpha;
}

// The output effects at the time (the project's output chain), unless the
// context switches output processing off.
void SetOutputEffects(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                      int64_t time) {
  if (context->flagWord & kContextFlagNoOutputProcessing) return;
  const CookedEffectsRequest request{project->videoOutputFx, time, 0, -1, context->format.frameRate, 0.0,
                                     kCookedFilterAll};
  // The record owns the built entries; SubFrame_Release frees them with this count.
  record->outputEffectCount = CookedEffects_Build(request, &record->outputEffects, nullptr);
}

// Carries the build's inputs through the tree walk's untyped context pointer. The is3D member
// starts at zero and is shared by all the nodes, since PrepareNode passes its address to each
// TrackFrame_Prepare call.
struct PrepareArgs {
  QZPROJECT* project;
  const QZVIDEOCONTEXTSETTINGS* context;
  int64_t time;
  int64_t secondTime;
  int32_t passKind;
  int32_t is3D;
};

// Must run before anything that needs the output size: pruning and the fixed-point destinations
// read width and height from the record, not from the context.
void CopyContextValues(SubFrameRecord* record, const QZVIDEOCONTEXTSETTINGS* context) {
  const SIZE size = VideoContext_OutputSize(context);
  record->width = size.cx;
  record->height = size.cy;
  record->pixelType = VideoContext_WorkPixelType(context);
  record->quality = context->effectiveQuality;
  record->fieldOrder = context->format.fieldWord;
  record->blurType = context->motionBlurType;
  record->rotation = context->rotation;
  record->stereoMode = context->stereoMode;
  record->contextValues[0] = context->deinterlaceMethod;
  record->contextValues[1] = context->adaptSourceMedia;
}

static_assert(sizeof(QZCAMERASETTINGS) <= kCameraSettingsBytes, "the camera block holds the project's camera");

// The camera of the project's 3-D track motion (the project is read-locked).
void CopyCamera(SubFrameRecord* record, const QZPROJECT* project) {
  // The block may be larger than the camera. The bytes beyond it keep the zeros of the cleared
  // record, which matters because the sub-frame key hashes the whole block.
  std::memcpy(record->camera, &project->camera, sizeof(project->camera));
}

// The root gets track id -1, and the walk callbacks recognise it by that negative id. If Init
// fails, the block stays in record->root for the caller's release.
HRESULT NewRoot(SubFrameRecord* record) {
  record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
  if (!record->root) return E_OUTOFMEMORY;
  return CompositingNode_Init(record->root, -1, 0);
}

HRESULT PrepareNode(CompositingNode* node, void* context, intptr_t) {
  auto* args = static_cast<PrepareArgs*>(context);
  node->record = TrackFrame_Create();
  if (!node->record) return E_OUTOFMEMORY;
  // A negative id marks the root, which has no track to prepare; its record carries just the root
  // flag.
  if (node->trackId < 0) {
    node->record->flags = kTrackRecordRoot;
    return S_OK;
  }
  QZTRACK* track = Project_FindTrackById(args->project, node->trackId);
  // A missing, non-video or muted track is not an error. Its node stays in the tree with a hidden
  // record, so its children keep their place and the walk goes on.
  if (!track || track->type != QZTRACK_VIDEO || (track->flags & QZTRACK_F_EFFECTIVE_MUTE)) {
    node->record->flags |= kTrackRecordHidden;
    return S_OK;
  }
  const HRESULT hr = TrackFrame_Prepare(node->record, args->project, track, args->context, args->time,
                                        args->secondTime, args->context->format.frameRate, args->passKind, 0,
                                        &args->is3D);
  if (FAILED(hr)) {
    // The node must not keep a pointer to the freed record, or releasing the tree later would free
    // it a second time.
    NodeRecord_Free(node->record);
    node->record = nullptr;
  }
  return hr;
}

// Runs after pruning, because it looks at the children that are left. A parent whose children were
// removed still counts as having children through its state bit, and this flag decides whether its
// parent side enters the key.
HRESULT FinishNode(CompositingNode* node, void* context, intptr_t) {
  auto* perField = static_cast<int32_t*>(context);
  TrackFrameRecord* record = node->record;
  if (!record || node->trackId < 0) return S_OK;
  if (record->perField) ++*perField;
  const bool children = (node->children && node->children->count > 0) || (node->state & kNodeStateChildrenRemoved);
  if (children)
    record->flags |= kTrackRecordHasChildren;
  else
    record->flags &= ~kTrackRecordHasChildren;
  return S_OK;
}

// The 3-D matrix of every node: the children of a parent composited in 3-D
// are carried by that parent's parent-side motion box, concatenated with
// whatever carries the parent; any other node's children start afresh.
void SetMatrices(CompositingNode* node, const QZMATRIXDP& handed) {
  // The matrix handed in is the one that carries this node; the node's own parent-side box affects
  // only its children.
  if (node->record) std::memcpy(node->record->matrix, handed.m, sizeof(handed.m));
  const int count = node->children ? node->children->count : 0;
  if (!count) return;
  QZMATRIXDP down;
  SceneMatrix_Identity(&down);
  // For example, under a root without the 3-D flag, track A receives the identity. If A is a 3-D
  // parent, its children receive the identity combined with A's box, and if child B is one too,
  // B's children receive that result combined with B's box.
  if ((node->flags & kNodeParent3D) && node->record) {
    tBOUNDINGEDITBOX box;
    std::memcpy(&box, node->record->parent.motionBox, sizeof(box));
    down = handed;
    // A box with both sizes zero places nothing, so the children inherit the handed matrix
    // unchanged. One non-zero size is enough to apply the box.
    if (box.size.x != 0.0 || box.size.y != 0.0) {
      QZMATRIXDP placed;
      box.GetMatrix(&placed);
      SceneMatrix_Concatenate(&down, &handed, &placed);
    }
  }
  for (int i = 0; i < count; ++i) SetMatrices(CompositingNode_Child(node, i), down);
}

}  // namespace

// The record is overwritten without being released, so on entry it must not own anything. Null
// arguments are refused before it is touched.
HRESULT FrameScene_Build(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                         int64_t time, int64_t secondTime, int32_t passKind) {
  if (!record || !project || !context) return E_POINTER;
  *record = SubFrameRecord{};
  ProjectLockGuard lock(project, QZLOCK_READ);
  if (FAILED(lock.Result())) return lock.Result();
  CopyContextValues(record, context);
  CopyCamera(record, project);
  record->time = time;
  record->passKind = passKind;
  SetOutputFade(record, project, context, time);
  SetOutputEffects(record, project, context, time);

  const CompositeNode* tree = Project_GetCompositingTree(project);
  HRESULT hr = S_OK;
  // A project without a compositing tree still yields a valid scene that consists of a root alone.
  if (tree) {
    record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
    if (!record->root) return E_OUTOFMEMORY;
    hr = CompositingNode_CloneTree(record->root, tree);
  } else {
    hr = NewRoot(record);
  }
  if (FAILED(hr)) return hr;
  PrepareArgs args{project, context, time, secondTime, passKind, 0};
  int32_t counter = 0;
  hr = CompositingNode_WalkPostOrder(record->root, PrepareNode, &args, 0, FALSE, &counter);
  if (FAILED(hr)) return hr;
  QZMATRIXDP identity;
  SceneMatrix_Identity(&identity);
  // The order matters from here on: the matrices need the records made by the walk above, and
  // FinishNode has to see the tree as pruning left it.
  SetMatrices(record->root, identity);
  FrameScene_Prune(record->root, record->width, record->height);
  int32_t perField = 0;
  counter = 0;
  // The result can be ignored because FinishNode returns S_OK on every path.
  CompositingNode_WalkPostOrder(record->root, FinishNode, &perField, 0, FALSE, &counter);
  record->perFieldCount = perField;
  return S_OK;
}

namespace {

// The frame of an event at a time just inside one of its ends, snapped to
// the start of the output frame holding it.
int64_t EditPointTime(const QZEVENT* event, BOOL atEnd, double rate) {
  // The inset keeps the time within the event. With start 10000000, length 50000000 and 25 frames
  // per second, the end gives 59999910, which falls in frame 149; the exact end would be frame
  // 150, already past the event. A rate of zero or less returns the inset time without snapping.
  int64_t t = atEnd ? event->start + event->length - kEditPointInset : event->start + kEditPointInset;
  if (rate > 0.0) {
    const int64_t frame = static_cast<int64_t>(std::floor(static_cast<double>(t) * 1e-7 * rate));
    t = SubFrame_FrameTime(frame, rate);
  }
  return t;
}

}  // namespace

// Adds one event as a child of the root, which must already be initialised. The time is on the
// project's timeline and the place is in fixed-point pixels. It takes no lock itself, so the
// caller must hold one. The layer returned through added still belongs to the record's tree and
// must not be freed by the caller.
HRESULT FrameScene_AddEventSource(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                  const QZEVENT* event, int32_t takeIndex, int64_t time, const RECT& place,
                                  int32_t noCook, EventLayerRecord** added) {
  if (added) *added = nullptr;
  CompositingNode node;
  HRESULT hr = CompositingNode_Init(&node, event->track ? event->track->id : 0, 0);
  if (FAILED(hr)) return hr;
  node.record = TrackFrame_Create();
  // The layer is tried only if the record exists, so one null test covers both failures, and
  // NodeRecord_Free accepts a null record.
  EventLayerRecord* layer = node.record ? EventLayer_Create() : nullptr;
  if (!layer) {
    CompositingNode_DestroyTree(&node, NodeRecord_Free);
    return E_OUTOFMEMORY;
  }
  // The layer is attached before it is prepared, so the failure path below frees it along with the
  // record.
  node.record->sources[0] = layer;
  node.record->sourceCount = 1;
  // The record comes zeroed, and a level of 0 would remain unless it is set here.
  node.record->own.level = 1.0f;
  node.record->own.destination = RECT{0, 0, record->width << kFrameSceneFixedShift, record->height << kFrameSceneFixedShift};
  const float opacity[2] = {1.0f, 1.0f};
  hr = EventLayer_Prepare(layer, &node.record->perField, context, project, event, takeIndex, 1, opacity, time, time,
                          context->format.frameRate, noCook, record->passKind);
  if (SUCCEEDED(hr)) {
    layer->destination = place;
    // A picture of the output's size is used as it is unless told to go to its place.
    const RECT full{0, 0, record->width << kFrameSceneFixedShift, record->height << kFrameSceneFixedShift};
    // Both rectangles are in the same fixed-point units, so a place covering the whole output
    // compares equal and leaves the flag alone.
    if (!EqualRect(&place, &full)) layer->flags |= kLayerForceFit;
    hr = CompositingNode_AddChild(record->root->children, -1, &node);
  }
  // Only a failure destroys the local node. After success its record and layer belong to the tree,
  // so the stack copy is simply abandoned.
  if (FAILED(hr)) {
    CompositingNode_DestroyTree(&node, NodeRecord_Free);
    return hr;
  }
  if (added) *added = layer;
  return hr;
}

// Starts an event view in a record that the caller has already cleared, with the project locked.
// No PrepareNode walk follows for views, so the root's record is made here by hand.
HRESULT FrameScene_StartView(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context) {
  CopyContextValues(record, context);
  CopyCamera(record, project);
  HRESULT hr = NewRoot(record);
  if (FAILED(hr)) return hr;
  record->root->record = TrackFrame_Create();
  if (!record->root->record) return E_OUTOFMEMORY;
  record->root->record->flags = kTrackRecordRoot;
  return S_OK;
}

namespace {

HRESULT AddEventNode(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                     const QZEVENT* event, int64_t time, const RECT& place, int32_t noCook = 0) {
  return FrameScene_AddEventSource(record, project, context, event, -1, time, place, noCook, nullptr);
}

}  // namespace

HRESULT FrameScene_BuildEditPointPair(SubFrameRecord* record, QZPROJECT* project,
                                      const QZVIDEOCONTEXTSETTINGS* context, const QZEVENT* first, BOOL firstAtEnd,
                                      const QZEVENT* second, BOOL secondAtEnd) {
  if (!record || !project || !context) return E_POINTER;
  *record = SubFrameRecord{};
  if (!first) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_READ);
  if (FAILED(lock.Result())) return lock.Result();
  HRESULT hr = FrameScene_StartView(record, project, context);
  if (FAILED(hr)) return hr;
  // For an output of 1920 by 1080 the first picture gets x 0 to 960 and the second x 960 to 1920,
  // both with y 270 to 810. Each is 960 by 540, half the size in both directions, so the output's
  // proportions are kept.
  const int32_t w = record->width, h = record->height;
  const auto fixed = [](int32_t v) { return v << kFrameSceneFixedShift; };
  const double rate = context->format.frameRate;
  // Without a second event, the first one fills the whole output.
  if (!second)
    return AddEventNode(record, project, context, first, EditPointTime(first, firstAtEnd, rate),
                        RECT{0, 0, fixed(w), fixed(h)});
  // Front to back: the two halves do not overlap, so their order does not matter.
  hr = AddEventNode(record, project, context, first, EditPointTime(first, firstAtEnd, rate),
                    RECT{0, fixed(h / 4), fixed(w / 2), fixed(3 * h / 4)});
  // If the first event fails, the second is not attempted; whatever was added stays in the record
  // until it is released.
  if (SUCCEEDED(hr))
    hr = AddEventNode(record, project, context, second, EditPointTime(second, secondAtEnd, rate),
                      RECT{fixed(w / 2), fixed(h / 4), fixed(w), fixed(3 * h / 4)});
  return hr;
}

// The time counts from the event's start, unlike in FrameScene_AddEventSource: for an event
// starting at 10000000, a time of 5000000 reads the timeline at 15000000. It is not clamped to the
// event's length. The camera is not copied, so that block stays zero.
HRESULT FrameScene_BuildEventAlone(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                   const QZEVENT* event, int64_t time, BOOL withEffects) {
  if (!record || !project || !context) return E_POINTER;
  *record = SubFrameRecord{};
  if (!event) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_READ);
  if (FAILED(lock.Result())) return lock.Result();
  CopyContextValues(record, context);
  HRESULT hr = NewRoot(record);
  if (FAILED(hr)) return hr;
  record->root->record = TrackFrame_Create();
  if (!record->root->record) return E_OUTOFMEMORY;
  record->root->record->flags = kTrackRecordRoot;
  const auto fixed = [](int32_t v) { return v << kFrameSceneFixedShift; };
  return AddEventNode(record, project, context, event, event->start + time,
                      RECT{0, 0, fixed(record->width), fixed(record->height)}, withEffects ? 0 : 1);
}
