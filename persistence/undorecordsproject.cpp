// Undo records of the project as a whole: its own record ("prja", "prjv"),
// the post-edit ripple block, the summaries, the video bus envelopes, the 3-D
// camera and the edit cursor marker record that carries only keys.
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/storage/envelopestream.h"
#include "model/storage/persistbykind.h"
#include "model/storage/projectstream.h"
#include "model/storage/subrecordstream.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecords.h"
#include "persistence/undoresults.h"

namespace {

// Serves both kTagProject and kTagProjectVideo. Their rows in the table differ only in the tag and
// the fourth value, so a change here alters both records.
HRESULT WriteProject(UndoStore* store, UndoItemHeader*, IStream* out) {
  return Model_PersistObject(store->project, kModelProject, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreProject(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  return Model_LoadObject(kModelProject, store->project, nullptr, 0, in, TRUE, nullptr);
}

HRESULT WriteRipple(UndoStore* store, UndoItemHeader*, IStream* out) {
  return Model_PersistObject(&store->project->ripple, kModelRippleState, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreRipple(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  // Loading takes the owning project as well as the block to fill, while WriteRipple passes the
  // block alone.
  return Model_LoadObject(kModelRippleState, store->project, &store->project->ripple, 0, in, TRUE, nullptr);
}

HRESULT WriteSummary(UndoStore* store, UndoItemHeader*, IStream* out) {
  // A project without a summary writes no bytes and answers S_FALSE, which is not a failure code.
  // RestoreSummary tests for that empty payload before it loads anything.
  if (!store->project->summary) return S_FALSE;
  return Model_PersistObject(store->project->summary, kModelSummary, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreSummary(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t payloadBytes) {
  if (payloadBytes == 0) return S_OK;
  return Model_LoadObject(kModelSummary, store->project, nullptr, 0, in, TRUE, nullptr);
}

// Passes the project itself as the object, not a separate summary pointer, so there is no null
// case to test as in WriteSummary.
HRESULT WriteFolderSummary(UndoStore* store, UndoItemHeader*, IStream* out) {
  return Model_PersistObject(store->project, kModelFolderSummary, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreFolderSummary(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  return Model_LoadObject(kModelFolderSummary, store->project, nullptr, 0, in, TRUE, nullptr);
}

HRESULT WriteProjectEnvelopes(UndoStore* store, UndoItemHeader*, IStream* out) {
  return EnvelopeList_Persist(&store->project->envelopes, out, TRUE);
}

HRESULT RestoreProjectEnvelopes(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  QZPROJECT* project = store->project;
  // The list is emptied first so that it ends up with the recorded envelopes alone. If the load
  // then fails, the former envelopes are already gone and the caller gets the error.
  EnvelopeList_Clear(&project->envelopes);
  return EnvelopeList_Load(in, TRUE, project, &project->envelopes, &project->envelopeOwnerTag);
}

// The project's 3-D camera in its stored forms (the stereoscopic values,
// then the eye), so that an undone lens or depth change takes the camera
// back with the track that showed it.
HRESULT WriteCamera(UndoStore* store, UndoItemHeader*, IStream* out) {
  const QZCAMERASETTINGS camera = store->project->camera;
  const HRESULT hr = CameraSettings_Persist(&camera, out);
  // Settings first, eye second: RestoreCamera reads the two parts in this order from the same
  // stream, so neither may move alone.
  return FAILED(hr) ? hr : CameraEye_Persist(&camera, out);
}

HRESULT RestoreCamera(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  // Both loads fill a local copy that starts from the current camera. The project's camera is
  // replaced only when both succeed, so a record that breaks off after the settings changes
  // nothing.
  QZCAMERASETTINGS camera = store->project->camera;
  HRESULT hr = CameraSettings_Load(in, &camera);
  if (SUCCEEDED(hr)) hr = CameraEye_Load(in, &camera);
  if (FAILED(hr)) return hr;
  store->project->camera = camera;
  return S_OK;
}

// The project's running counters (event identities, prerendered files):
// part of its stored form, so that an undone edit leaves no trace there.
struct CounterRecord {
  // The struct goes to the stream as raw memory, 16 bytes in this field order. Adding, resizing or
  // swapping fields changes the payload that RestoreCounters accepts.
  int64_t eventIdentity;
  int64_t prerendered;
};

HRESULT WriteCounters(UndoStore* store, UndoItemHeader*, IStream* out) {
  const CounterRecord record{store->project->eventIdentityCounter, store->project->prerenderedCounter};
  ULONG written = 0;
  HRESULT hr = out->Write(&record, sizeof(record), &written);
  // A stream may report success and still take fewer bytes, so the count is compared too: 8 of 16
  // written gives QZ_E_UNDOSHORTWRITE.
  return FAILED(hr) ? hr : written == sizeof(record) ? S_OK : QZ_E_UNDOSHORTWRITE;
}

HRESULT RestoreCounters(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t payloadBytes) {
  CounterRecord record{};
  ULONG read = 0;
  // The payload size is tested before the stream is touched, then the read result, then the bytes
  // read. Both counters are assigned only after all three hold, so they change together or not at
  // all.
  if (payloadBytes != sizeof(record) || FAILED(in->Read(&record, sizeof(record), &read)) || read != sizeof(record))
    return QZ_E_SHORTRECORD;
  store->project->eventIdentityCounter = record.eventIdentity;
  store->project->prerenderedCounter = record.prerendered;
  return S_OK;
}

// Keys only: found again by UndoBuffer_FindEditCursorRecord.
HRESULT WriteNothing(UndoStore*, UndoItemHeader*, IStream*) { return S_FALSE; }
HRESULT RestoreNothing(UndoStore*, const UndoItemHeader&, IStream*, uint32_t) { return S_OK; }

}  // namespace

// Each row ties a tag to its writer and its restorer. The two must agree on the byte layout,
// because nothing else here describes the payload.
const UndoRecordTag kUndoProjectRecordKinds[] = {
    {kTagProject, WriteProject, RestoreProject, 0x8, FALSE},
    {kTagProjectVideo, WriteProject, RestoreProject, 0x2000, FALSE},
    {kTagRipple, WriteRipple, RestoreRipple, 0, FALSE},
    {kTagSummary, WriteSummary, RestoreSummary, 0, FALSE},
    {kTagFolderSummary, WriteFolderSummary, RestoreFolderSummary, 0x80000, FALSE},
    {kTagProjectEnvelopes, WriteProjectEnvelopes, RestoreProjectEnvelopes, 0x2, FALSE},
    {kTagCamera, WriteCamera, RestoreCamera, 0, FALSE},
    {kTagEditCursor, WriteNothing, RestoreNothing, 0x20000, FALSE},
    {kTagTimeSelection, WriteNothing, RestoreNothing, 0, FALSE},
    {kTagCounters, WriteCounters, RestoreCounters, 0, FALSE},
};
// Taken from the array, so a new row is counted without further edits; ten rows now.
const int kUndoProjectRecordKindCount = sizeof(kUndoProjectRecordKinds) / sizeof(kUndoProjectRecordKinds[0]);

// Searches the track table first, then project, mixer and list, and returns the first match; a tag
// used in two tables would reach only the earlier one. The result points into a constant table and
// must not be freed. An unknown tag gives nullptr.
const UndoRecordTag* UndoRecords_Find(uint32_t tag) {
  struct Family {
    const UndoRecordTag* kinds;
    int count;
  };
  const Family families[] = {{kUndoTrackRecordKinds, kUndoTrackRecordKindCount},
                             {kUndoProjectRecordKinds, kUndoProjectRecordKindCount},
                             {kUndoMixerRecordKinds, kUndoMixerRecordKindCount},
                             {kUndoListRecordKinds, kUndoListRecordKindCount}};
  for (const Family& family : families)
    for (int i = 0; i < family.count; ++i)
      if (family.kinds[i].tag == tag) return &family.kinds[i];
  return nullptr;
}
