/*
 * Runs the two commands that open an event's media in an external audio or image editor, through
 * whichever editors object is installed in g_editors. The audio command first turns the event's
 * place in its take into a range of samples; the image command needs only the file path.
 */
#include "timeline/edit/openers/editorcommands.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/qzservice.h"
#include "kernel/maths/samplestime.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/edit/openers/eventopeners.h"

namespace {

constexpr UINT kCmdOpenInAudioEditor = CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR;
constexpr UINT kCmdOpenInImageEditor = CMD_EDIT_OPEN_IN_IMAGE_EDITOR;

QzService<ITrackViewExternalEditors> g_editors;  // none: the two commands wait

// Turns a length on the timeline into one in the media: 1000 at rate 1.5 gives 1500. A rate of 0
// or below counts as 1.
int64_t Scaled(int64_t time, double rate) {
  return static_cast<int64_t>(std::llround(static_cast<double>(time) * (rate > 0 ? rate : 1.0)));
}

}  // namespace

ITrackViewExternalEditors* TrackView_InstallExternalEditors(ITrackViewExternalEditors* editors) {
  return g_editors.Install(editors);
}

ITrackViewExternalEditors* TrackView_ExternalEditors() { return g_editors.Installed(); }

// The path in the region is borrowed from the media, so it must be used while that media lives.
BOOL TrackView_AudioEditorRegion(const QZEVENT* event, AudioEditorRegion* region) {
  if (!event || !region) return FALSE;
  const QZTAKE* take = event->activeTake;
  QZMEDIA* media = take ? take->media : nullptr;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !media->path[0]) return FALSE;
  *region = AudioEditorRegion{media->path, 0, -1};
  const MediaStream* stream = event->type == QZTRACK_AUDIO ? Take_GetStream(take) : media->FindStream(kMediaStreamAudio);
  if (!stream || stream->sampleRate <= 0) return TRUE;  // no audio stream: the whole file
  int64_t offset = Scaled(take->offset, event->rate);
  if (media->flags & QZMEDIA_F_SUBCLIP) {
    // A sub-clip opens its source media at the sub-clip's place in it.
    QZMEDIA* source = nullptr;
    int64_t start = 0, length = 0;
    int32_t reversed = 0;
    // If the source can't be had, the sub-clip's own path and offset stay in use.
    if (SUCCEEDED(media->GetSourceMedia(&source, &start, &length, &reversed)) && source && source->path[0]) {
      region->path = source->path;
      offset = std::max<int64_t>(0, offset + start);
    }
  }
  const int64_t rate = stream->sampleRate;
  const int64_t streamSamples = QzNanoTimeToSamples(stream->length, rate);
  // The start is clamped first because the length may only fill what is left: at 48000 Hz in a 10
  // s stream, a start of 8 s is sample 384000, and 5 s of event shrink to 96000 samples.
  region->start = std::clamp<int64_t>(QzNanoTimeToSamples(offset, rate), 0, streamSamples);
  region->length = std::clamp<int64_t>(QzNanoTimeToSamples(Scaled(event->length, event->rate), rate), 0,
                                       streamSamples - region->start);
  return TRUE;
}

bool TrackView_EditorCommandRuns(UINT id) {
  return g_editors.Installed() && (id == kCmdOpenInAudioEditor || id == kCmdOpenInImageEditor);
}

bool TrackView_RunEditorCommand(TrackViewContext*, UINT id, QZEVENT* event, HRESULT* result) {
  ITrackViewExternalEditors* editors = g_editors.Installed();
  // False leaves *result untouched. True means the command was taken, even when there was nothing
  // to open.
  if (!editors || (id != kCmdOpenInAudioEditor && id != kCmdOpenInImageEditor)) return false;
  *result = S_OK;
  if (!event) return true;
  if (id == kCmdOpenInImageEditor) {
    const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
    if (event->type == QZTRACK_VIDEO && media && media->path[0]) {
      const HRESULT hr = editors->OpenImage(media->path);
      // Only failures are passed on; an S_FALSE from the editor is reported as S_OK.
      if (FAILED(hr)) *result = hr;
    }
    return true;
  }
  AudioEditorRegion region{};
  if (TrackView_AudioEditorRegion(event, &region)) {
    const HRESULT hr = editors->OpenAudio(region.path, region.start, region.length);
    if (FAILED(hr)) *result = hr;
  }
  return true;
}
