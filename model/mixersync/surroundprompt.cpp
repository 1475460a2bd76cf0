/*
 * Finds media with more audio channels than the project plays and offers to turn the project to
 * 5.1. The check goes through the media's audio streams; the prompt never looks at the media, so
 * that test is the caller's to make first.
 */
#include "model/mixersync/surroundprompt.h"

#include "kernel/text/qzlang.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/media/mediachannels.h"
#include "model/mixer/audioproperties.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/services/undorecorder.h"
#include "model/services/userquestions.h"

namespace {

constexpr uint32_t kSurroundChannels = 6;

// A missing or empty string resource falls back to the built-in English text, so the question is
// never blank.
const wchar_t* QuestionText() {
  const wchar_t* text = QzGetString(nullptr, IDS_SURROUND_SWITCH_QUESTION);
  return text && *text ? text
                       : L"A media file with several audio channels was opened. Do you want to switch the current "
                         L"project to 5.1 surround mode?";
}

}  // namespace

BOOL Media_HasMultichannelAudio(QZMEDIA* media, QZPROJECT* project) {
  if (!media) return FALSE;
  for (int i = 0; i < media->CountStreamsOfType(kMediaStreamAudio); ++i)
    if (MediaStream_HasMoreChannelsThanOutput(project, media->GetStreamOfType(kMediaStreamAudio, i))) return TRUE;
  return FALSE;
}

int Project_PromptSwitchToSurround(QZPROJECT* project) {
  if (!project || Project_WasSurroundPromptAnswered(project)) return 0;
  const int answer = ModelQuestions_Ask(QuestionText(), MB_YESNO | MB_ICONQUESTION);
  // Set before the answer is looked at, so a No or a failed switch also keeps the question from
  // coming back.
  Project_SetSurroundPromptAnswered(project, TRUE);
  if (answer != IDYES) return 0;
  // Recorded ahead of the change, so that undo gets the properties as they were.
  UndoRecordProjectPart(project, kUndoPartAudioProperties, FALSE);
  const HRESULT hr = Project_SetMasterBusMode(project, kMasterModeSurround, kSurroundChannels);
  return SUCCEEDED(hr) ? 1 : 0;
}
