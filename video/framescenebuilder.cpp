/*
 * Fills sub-frame records from a project by handing instants and event pairs to the FrameScene
 * functions, and describes a finished record when it consists of a single layer. One static
 * builder serves the whole program; FrameSceneBuilder_Install puts it in place of the current
 * sub-frame builder and later restores the one it replaced. A record built here is given back
 * through the builder's Release.
 */
#include "video/framescenebuilder.h"

#include "model/core/event.h"
#include "model/core/track.h"
#include "video/compositingnode.h"
#include "video/framekeys.h"
#include "video/framescene.h"
#include "video/subframelist.h"
#include "video/trackframe.h"

namespace {

// An event named by its track id and its identity.
const QZEVENT* FindEvent(QZPROJECT* project, const int64_t id[2]) {
  // A negative track id stands for no event, so the project is not searched.
  if (id[0] < 0) return nullptr;
  const QZTRACK* track = Project_FindTrackById(project, static_cast<int32_t>(id[0]));
  if (!track || !track->events) return nullptr;
  // A linear walk over the track; null entries are skipped and the first matching identity wins.
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event && event->identity == id[1]) return event;
  }
  return nullptr;
}

PassThroughMotion MotionOf(const MotionLayerRecord& layer) {
  PassThroughMotion m{};
  m.level = layer.level;
  m.mode = layer.mode;
  m.flags = layer.flags;
  m.destination = layer.destination;
  // A layer without a shadow and glow list counts as having none.
  m.shadowGlowCount = layer.shadowGlow ? layer.shadowGlow->count : 0;
  return m;
}

class FrameSceneBuilder final : public ISubFrameBuilder {
 public:
  HRESULT BuildInstant(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                       const SubFrameInstant& instant, FrameAccumulator*, int32_t, int32_t,
                       const FrameSourceSelector*) override {
    // The same time goes in twice. The accumulator, the source selector and the two integers of
    // the interface play no part in this build.
    return FrameScene_Build(record, project, context, instant.time, instant.time, instant.passKind);
  }
  HRESULT BuildEventPair(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                         const SubFrameEventPair& events) override {
    const QZEVENT* first = project ? FindEvent(project, events.firstId) : nullptr;
    // Only the first event is required. If the project or that event is gone, the record is
    // emptied and S_FALSE returned; a second event that is not found goes on as null.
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
    // The record is emptied first, so the caller does not find old contents in it after the
    // failure.
    return E_NOTIMPL;
  }
  HRESULT GetKey(SubFrameRecord* record, IHash** key) override {
    *key = SubFrame_GetKey(record);
    // A missing key is reported as lack of memory, the one failure this method tells apart.
    return *key ? S_OK : E_OUTOFMEMORY;
  }
  void Release(SubFrameRecord* record) override { SubFrame_Release(record); }
  int DescribeLayer(const SubFrameRecord* record, PassThroughLayer* layer) override {
    const CompositingNode* root = record->root;
    // Only a root with exactly one child, itself drawn from exactly one source, can be described.
    // In other cases the result is 0 and *layer stays as the caller left it.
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
    // A child list that exists but is empty still makes a leaf.
    layer->isLeaf = !(child->children && child->children->count > 0);
    layer->parent = MotionOf(r->parent);
    layer->source = r->sources[0];
    return 1;
  }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return FALSE; }
  IQzReadVideoStream* GetClipboardStream() override { return nullptr; }
};

FrameSceneBuilder g_builder;
// The builder that was active before the install, kept so that it can be put back.
ISubFrameBuilder* g_replaced = nullptr;
bool g_installed = false;

}  // namespace

ISubFrameBuilder* FrameSceneBuilder_Get() { return &g_builder; }

void FrameSceneBuilder_Install(bool install) {
  // Makes repeated calls harmless. A second install in a row would otherwise overwrite g_replaced,
  // and the earlier builder could not be restored.
  if (install == g_installed) return;
  if (install)
    g_replaced = SubFrameBuilder_Install(&g_builder);
  else
    SubFrameBuilder_Install(g_replaced);
  g_installed = install;
}
