#include "shell/files/externaleditors.h"

#include "framework/appprefs.h"
#include "interchange/open/openfiletype.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/text/qzprintf.h"
#include "model/services/transport.h"
#include "shell/app/appservices.h"
#include "shell/app/framecontext.h"
#include "shell/app/shellprefs.h"
#include "shell/app/questionbox.h"

namespace {

enum : UINT {
  IDS_NO_AUDIO_EDITOR = 16921,
  IDS_AUDIO_EDITOR_CANNOT_OPEN = 16922,
  IDS_ENABLE_RELEASE_MEDIA = 17336,
  IDS_MEDIA_IN_USE = 17337,
  IDS_NO_IMAGE_EDITOR = 17338,
  IDS_IMAGE_EDITOR_CANNOT_OPEN = 17340,
};

constexpr int kCommandLineLength = 2 * MAX_PATH + 96;

// The media may be edited elsewhere only while the program lets go of its
// files when another program is active; the user is asked to allow that.
bool AllowReleasingMedia() {
  if (g_appPrefs.startup.releaseMediaWhenInactive) return true;
  if (App_AskQuestion(Frame_GetWindow(), IDS_ENABLE_RELEASE_MEDIA, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  g_appPrefs.startup.releaseMediaWhenInactive = 1;
  return true;
}

// Stops the preview; false while recording or external time-code sync keep
// the media files in use. The media release their file handles themselves
// while the program is not the active one (the preference allowed above).
bool ReleaseMedia() {
  if (TransportClient_IsPreviewPlaying()) TransportClient_StopPreview();
  return !(TransportClient_IsRecording() || TransportClient_IsFollowingExternalSync());
}

BOOL Launch(const wchar_t* editor, const wchar_t* line, UINT cannotOpenId) {
  if (!ReleaseMedia()) {
    App_AskQuestion(Frame_GetWindow(), IDS_MEDIA_IN_USE, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (App_RunProgram(line, TRUE)) return TRUE;
  App_AskQuestionAbout(Frame_GetWindow(), cannotOpenId, editor, MB_OK | MB_ICONINFORMATION);
  return FALSE;
}

}  // namespace

BOOL AudioEditor_KindSupportsDirect(int32_t kind) { return kind > 0 && kind != 2; }

HRESULT AudioEditor_BuildCommandLine(const wchar_t* editor, const wchar_t* file, int64_t start, int64_t length,
                                     uint32_t channels, BOOL direct, wchar_t* line, int size) {
  if (!editor || !file || !line || size <= 0) return E_POINTER;
  const wchar_t* option = direct ? L" /Direct" : L"";
  const bool whole = length < 0 || (length == 0 && start == 0);
  const HRESULT hr = whole ? QzCchPrintF(line, size, 0, L"\"%s\" \"%s\"%s", editor, file, option)
                           : QzCchPrintF(line, size, 0, L"\"%s\" \"%s\" /Region:%I64d,%I64d,%x%s", editor, file,
                                         start, length, channels, option);
  if (FAILED(hr)) {
    line[0] = L'\0';
    return E_INVALIDARG;
  }
  return S_OK;
}

BOOL AudioEditor_OpenRegion(const wchar_t* path, int64_t start, int64_t length, uint32_t channels, BOOL direct) {
  const wchar_t* editor = g_appPrefs.startup.soundEditor;
  if (!editor[0]) {
    App_AskQuestion(Frame_GetWindow(), IDS_NO_AUDIO_EDITOR, MB_OK | MB_ICONINFORMATION);
    return FALSE;
  }
  if (!path || !path[0] || !AllowReleasingMedia()) return FALSE;
  const BOOL useDirect = direct && g_appPrefs.startup.soundEditorDirect &&
                         AudioEditor_KindSupportsDirect(g_appPrefs.startup.audioEditorKind);
  wchar_t line[kCommandLineLength];
  if (FAILED(AudioEditor_BuildCommandLine(editor, path, start, length, channels, useDirect, line, kCommandLineLength))) {
    return FALSE;
  }
  return Launch(editor, line, IDS_AUDIO_EDITOR_CANNOT_OPEN);
}

BOOL ImageEditor_Open(const wchar_t* path) {
  const wchar_t* editor = g_shellPrefs.imageEditor;
  if (!editor[0]) {
    App_AskQuestion(Frame_GetWindow(), IDS_NO_IMAGE_EDITOR, MB_OK | MB_ICONINFORMATION);
    return FALSE;
  }
  if (!path || !path[0] || !AllowReleasingMedia()) return FALSE;
  wchar_t line[kCommandLineLength];
  if (FAILED(QzCchPrintF(line, kCommandLineLength, 0, L"\"%s\" \"%s\"", editor, path))) return FALSE;
  return Launch(editor, line, IDS_IMAGE_EDITOR_CANNOT_OPEN);
}

namespace {

// What the timeline's event commands open: a project file is no audio file.
class TimelineEditors final : public ITrackViewExternalEditors {
 public:
  HRESULT OpenAudio(const wchar_t* path, int64_t start, int64_t length) override {
    if (!path || !path[0]) return E_POINTER;
    if (GetFileOpenType(path) == OPENTYPE_PROJECT) return S_FALSE;
    return AudioEditor_OpenRegion(path, start, length, kAllChannels, FALSE) ? S_OK : S_FALSE;
  }
  HRESULT OpenImage(const wchar_t* path) override {
    if (!path || !path[0]) return E_POINTER;
    return ImageEditor_Open(path) ? S_OK : S_FALSE;
  }
  int AudioEditorKind() override { return g_appPrefs.startup.soundEditor[0] ? g_appPrefs.startup.audioEditorKind : -1; }
  BOOL HasImageEditor() override { return g_shellPrefs.imageEditor[0] != 0; }
  BOOL IsProjectFile(const wchar_t* path) override {
    return path && path[0] && GetFileOpenType(path) == OPENTYPE_PROJECT;
  }

 private:
  static constexpr uint32_t kAllChannels = 0xFFFFFFFFu;
};

}  // namespace

ITrackViewExternalEditors* ExternalEditors_ForTimeline() {
  static TimelineEditors editors;
  return &editors;
}
