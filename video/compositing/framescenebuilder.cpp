/*
 * Decides how the record of one instant is made: from a lone event, from a frame of a prerendered
 * segment, or from the full compositing tree, tried in that order. Edit-point pairs are first
 * resolved from ids to events and then handed to the scene code. The one builder object keeps no
 * state between builds except an atomic pointer to the clipboard source. Installing it remembers
 * the builder it displaced, so that taking it out can put that one back.
 */
#include "video/compositing/framescenebuilder.h"

#include <atomic>
#include <cmath>

#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/prerendered.h"
#include "model/video/videocontext.h"
#include "model/services/prerenderedfiles.h"
#include "model/core/track.h"
#include "video/layers/compositingnode.h"
#include "video/compositing/framekeys.h"
#include "video/compositing/framescene.h"
#include "video/layers/framesource.h"
#include "video/layers/layerprepare.h"
#include "video/layers/subframelist.h"
#include "video/layers/trackframe.h"

namespace {

// An event named by its track id and its identity.
const QZEVENT* FindEvent(QZPROJECT* project, const int64_t id[2]) {
  // A negative track id names no event, so a pair without a second event gets null here and the
  // first event then fills the frame.
  if (id[0] < 0) return nullptr;
  const QZTRACK* track = Project_FindTrackById(project, static_cast<int32_t>(id[0]));
  if (!track || !track->events) return nullptr;
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // The identity is looked for only inside the named track, so an event that has moved to
    // another track is not found under its old pair of ids.
    if (event && event->identity == id[1]) return event;
  }
  return nullptr;
}

// A frame of a prerendered file serves the instant: the file's frame at the
// instant's place in the segment, when the file's picture has the output's size.
HRESULT BuildFromSegment(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                         const SubFrameInstant& instant, const PrerenderedSegment* segment) {
  // S_FALSE means the segment cannot serve, and the record is still untouched then, because it is
  // reset only after the last check. The picture size must equal the output size exactly, since
  // the direct path sets up no scaling.
  MediaStream* stream = segment->media ? segment->media->GetStreamOfType(QZTRACK_VIDEO, 0) : nullptr;
  const SIZE size = VideoContext_OutputSize(context);
  if (!stream || stream->width != size.cx || stream->height != size.cy || stream->frameRate <= 0) return S_FALSE;
  IQzReadVideoStream* reader = nullptr;
  if (FAILED(MediaStream_GetVideoStream(stream, &reader)) || !reader) return S_FALSE;
  *record = SubFrameRecord{};
  record->flags = kSubFrameDirect;
  record->direct.stream = reader;  // the record keeps the reference
  record->direct.streamIndex = 0;
  // Times are in 100-ns units, and the small addition absorbs the truncation of frame times. At
  // 29.97 frames per second, 333666 units into the segment give 0.999997; with 0.00001 added the
  // floor is frame 1, where it would otherwise be frame 0 again.
  record->direct.frameIndex =
      static_cast<int64_t>(std::floor((instant.time - segment->start) * stream->frameRate / 1e7 + 1e-5));
  record->direct.size = size;
  record->direct.pixelAspect = stream->pixelAspect;
  record->direct.rotation = 0;
  record->serial = static_cast<uint64_t>(segment->id);
  record->width = size.cx;
  record->height = size.cy;
  record->pixelType = VideoContext_WorkPixelType(context);
  record->quality = context->effectiveQuality;
  record->fieldOrder = context->format.fieldWord;
  record->rotation = context->rotation;
  record->frameNumber = instant.frameNumber;
  record->passKind = instant.passKind;
  (void)project;
  return S_OK;
}

PassThroughMotion MotionOf(const MotionLayerRecord& layer) {
  PassThroughMotion m{};
  m.level = layer.level;
  m.mode = layer.mode;
  m.flags = layer.flags;
  m.destination = layer.destination;
  m.shadowGlowCount = layer.shadowGlow ? layer.shadowGlow->count : 0;
  return m;
}

class FrameSceneBuilder final : public ISubFrameBuilder {
 public:
  HRESULT BuildInstant(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                       const SubFrameInstant& instant, FrameAccumulator*, int32_t allowDirect, int32_t,
                       const FrameSourceSelector* source) override {
    // A selector that names a lone event settles the matter before prerendered segments are
    // considered, even when direct frames are allowed. For an owner on the media the event is
    // built without effects, so that the effect reads the plain media frame; other owners read it
    // with effects.
    if (const QZEVENT* alone = FrameSource_EventAlone(source))
      return FrameScene_BuildEventAlone(record, project, context, alone, instant.time,
                                        source->owner.kind != kVideoFxOwnerMedia);
    // S_FALSE from BuildFromSegment is an ordinary answer and falls through to the tree. The test
    // is therefore for S_OK; SUCCEEDED would accept a record that was never filled.
    if (allowDirect && project) {
      if (const PrerenderedSegment* segment = PrerenderedVideo_FindSegmentAt(project, instant.time))
        if (BuildFromSegment(record, project, context, instant, segment) == S_OK) return S_OK;
    }
    // A single instant has no field partner, so the same time is given for both instants.
    return FrameScene_Build(record, project, context, instant.time, instant.time, instant.passKind);
  }
  HRESULT BuildEventPair(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                         const SubFrameEventPair& events) override {
    const QZEVENT* first = project ? FindEvent(project, events.firstId) : nullptr;
    // S_FALSE counts as success for SUCCEEDED, so the record is zeroed to keep a caller from
    // reading old contents.
    if (!first) {
      *record = SubFrameRecord{};
      return S_FALSE;
    }
    const QZEVENT* second = FindEvent(project, events.secondId);
    return FrameScene_BuildEditPointPair(record, project, context, first, events.firstAtEnd, second,
                                         events.secondAtEnd);
  }
  HRESULT BuildSingleMedia(SubFrameRecord* record, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, int64_t,
                           const FrameSourceSelector*) override {
    *record = SubFrameRecord{};
    return E_NOTIMPL;
  }
  HRESULT GetKey(SubFrameRecord* record, IHash** key) override {
    *key = SubFrame_GetKey(record);
    return *key ? S_OK : E_OUTOFMEMORY;
  }
  void Release(SubFrameRecord* record) override { SubFrame_Release(record); }
  int DescribeLayer(const SubFrameRecord* record, PassThroughLayer* layer) override {
    const CompositingNode* root = record->root;
    // Only the simplest tree is described: one child under the root, with one source in its track
    // record. Everything else answers 0 and leaves `layer` unwritten, including a record served
    // from a segment, which gets no root.
    if (!root || !root->children || root->children->count != 1) return 0;
    const CompositingNode* child = CompositingNode_Child(root, 0);
    const TrackFrameRecord* r = child ? child->record : nullptr;
    if (!r || r->sourceCount != 1 || !r->sources[0]) return 0;
    *layer = PassThroughLayer{};
    layer->rootChildren = root->children->count;
    layer->eventSources = r->sourceCount;
    layer->trackEffects = r->trackEffectCount;
    layer->postMotionEffects = r->postMotionEffectCount;
    layer->trackFade = r->fadeAmount;
    layer->own = MotionOf(r->own);
    // A missing child list and an empty one both make the node a leaf.
    layer->isLeaf = !(child->children && child->children->count > 0);
    layer->parent = MotionOf(r->parent);
    // This is a plain pointer into the record, so the description must not be used after the
    // record is released.
    layer->source = r->sources[0];
    return 1;
  }
  BOOL HasPrerenderedSegment(QZPROJECT* project, int64_t time) override {
    // TRUE says only that a segment covers the time; BuildInstant may still turn it down for its
    // size or its stream and build the tree.
    return project && PrerenderedVideo_FindSegmentAt(project, time) ? TRUE : FALSE;
  }
  IQzReadVideoStream* GetClipboardStream() override {
    // The pointer is loaded once, so the one tested is the one called even if another thread
    // installs a different source in between.
    const ClipboardStreamSource source = clipboardSource.load();
    return source ? source() : nullptr;
  }

  std::atomic<ClipboardStreamSource> clipboardSource{nullptr};
};

FrameSceneBuilder g_builder;
// Whether the scene builder is installed, and the builder it replaced.
struct SceneBuilderInstall {
  // Meaningful only while `installed` is true; it may be null when no builder was in place before.
  ISubFrameBuilder* replaced;
  bool installed;
};
SceneBuilderInstall g_install = {nullptr, false};

}  // namespace

ISubFrameBuilder* FrameSceneBuilder_Get() { return &g_builder; }

void FrameSceneBuilder_InstallClipboardSource(ClipboardStreamSource source) { g_builder.clipboardSource.store(source); }

void FrameSceneBuilder_Install(bool install) {
  // A repeated call must do nothing: a second install would note this builder as the one it
  // replaced, and removal would then put it back in place.
  if (install == g_install.installed) return;
  if (install)
    g_install.replaced = SubFrameBuilder_Install(&g_builder);
  else
    SubFrameBuilder_Install(g_install.replaced);
  g_install.installed = install;
}
