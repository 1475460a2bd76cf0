/*
 * Lets the model record undo steps through the IModelUndoRecorder interface without calling the
 * undo store directly. A stateless adapter passes each call to the matching UndoStore function,
 * and one accessor hands out its single shared instance. The project or buffer to work on comes in
 * with the call, so one recorder can serve several projects.
 */
#include "persistence/undorecordermodelservice.h"

#include "persistence/undobuffer.h"
#include "persistence/undochannel.h"
#include "persistence/undologicalstate.h"
#include "persistence/undomixerbus.h"

namespace {

// Arguments and results pass through unchanged, so null checks and error codes are those of the
// UndoStore functions. A new rule for recording belongs there, where direct callers get it too.
class UndoBufferRecorder final : public IModelUndoRecorder {
 public:
  HRESULT CreateBuffer(QZPROJECT* project, const UndoSettings* settings) override {
    return UndoStore_Create(project, settings);
  }
  HRESULT FreeBuffer(QZPROJECT* project) override { return UndoStore_Free(project); }
  HRESULT Begin(QZPROJECT* project, int opCode, const wchar_t* stepText) override {
    return UndoStore_Begin(project, opCode, stepText);
  }
  HRESULT End(QZPROJECT* project, BOOL rollback) override { return UndoStore_End(project, rollback); }
  HRESULT MarkModified(QZPROJECT* project) override { return UndoStore_MarkModified(project); }
  HRESULT RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value) override {
    return UndoStore_RecordTrack(project, track, kind, value);
  }
  HRESULT RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value) override {
    return UndoStore_RecordEvent(project, event, kind, value);
  }
  HRESULT RecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force) override {
    return UndoStore_RecordEventPanCrop(project, event, kind, parts, force);
  }
  HRESULT RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) override {
    return UndoStore_RecordMedia(project, kind, media);
  }
  HRESULT RecordRipplePart(QZPROJECT* project, int kind) override { return UndoStore_RecordRipplePart(project, kind); }
  HRESULT RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) override {
    return UndoStore_RecordMixerChannel(project, channel, part);
  }
  // The kind comes before the index here, while bus record keys hold the index first and the type
  // second. Both are int32_t, so a swapped pair would still compile.
  HRESULT RecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) override {
    return UndoStore_RecordMixerBus(project, channelKind, channelIndex, recordKind);
  }
  HRESULT RecordProjectPart(QZPROJECT* project, int kind, BOOL force) override {
    return UndoStore_RecordProjectPart(project, kind, force);
  }
  HRESULT RecordMarker(QZPROJECT* project, const _qzmarker* marker, int kind) override {
    return UndoStore_RecordMarker(project, marker, kind);
  }
  HRESULT RecordEventGroups(QZPROJECT* project) override { return UndoStore_RecordEventGroups(project); }
  HRESULT RecordTimeSelection(QZPROJECT* project) override { return UndoStore_RecordTimeSelection(project); }
  // TRUE also covers a null project, no captured state and a failed allocation; only FALSE says
  // that the states were compared and matched.
  BOOL MuteSoloDiffers(QZPROJECT* project) override { return UndoStore_MuteSoloDiffers(project); }
  HRESULT StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp,
                      CQzUndoMuteSoloState* muteSolo) override {
    return UndoStore_StampRender(buffer, stamp, muteSolo);
  }
  HRESULT ReadLastStepObjects(UndoBuffer* buffer, int32_t opCode, UndoObjectEntry** objects,
                              int32_t* count) override {
    return UndoStore_ReadLastStepObjects(buffer, opCode, objects, count);
  }
  BOOL MarkObjectFound(UndoObjectEntry* objects, int32_t count, int32_t id, int32_t owner) override {
    return UndoStore_MarkObjectFound(objects, count, id, owner);
  }
  BOOL HasUnmarkedObject(const UndoObjectEntry* objects, int32_t count) override {
    return UndoStore_HasUnmarkedObject(objects, count);
  }
  // Takes the list that ReadLastStepObjects handed out, once marking and the check for unmarked
  // entries are done with it.
  void FreeObjects(UndoObjectEntry* objects) override { UndoStore_FreeObjects(objects); }
};

}  // namespace

IModelUndoRecorder* UndoBuffer_ModelService() {
  // Built on the first call and kept until the program exits, so callers may hold the pointer but
  // must not delete it.
  static UndoBufferRecorder recorder;
  return &recorder;
}
