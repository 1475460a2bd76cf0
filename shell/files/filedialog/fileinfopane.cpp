/*
 * Works out four short texts about a file and puts them into the information fields of a dialog
 * page. The path is classified first: a media type is opened just long enough to read its format
 * name, stream count and first audio and video streams, while another type gets a description from
 * the string resources. The texts travel in a FileInfo, where a field stays empty if there is
 * nothing to tell. The open page runs this synchronously while handling a selection change, so a
 * slow open holds up the dialog.
 */
#include "shell/files/filedialog/fileinfopane.h"

#include <cwchar>

#include "interchange/open/openlist.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/opentypes.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"

namespace {

constexpr UINT IDS_FILE_TYPE_UNKNOWN = 16526;  // "Unknown file type"
constexpr UINT IDS_STILL_IMAGE = 17268;        // "Still"

// The description of each open type that is no media (the rest: IDS_FILE_TYPE_UNKNOWN).
struct TypeText {
  int type;
  UINT text;
};
constexpr TypeText kTypeTexts[] = {
    {OPENTYPE_PROJECT, 17329},    {OPENTYPE_ARCHIVE, 17540},  {OPENTYPE_CDPROJECT, 17345},
    {OPENTYPE_FILE, 17501},       {OPENTYPE_PLUGIN, 17501},   {OPENTYPE_FXPLUGIN, 17330},
    {OPENTYPE_FXPACKAGE, 17330},  {OPENTYPE_EDL_CSV, 17324},  {OPENTYPE_AAF, 18205},
    {OPENTYPE_EDL_REEL, 17325},   {OPENTYPE_EDL_TITLE, 17326}, {OPENTYPE_EDL_KQX, 17327},
    {OPENTYPE_EDL_KQX_NARROW, 17328},
};

// A string that can't be loaded becomes empty text, since a std::wstring must not be built from
// null.
std::wstring Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

std::wstring TypeDescription(int type) {
  for (const TypeText& t : kTypeTexts)
    if (t.type == type) return Text(t.text);
  return Text(IDS_FILE_TYPE_UNKNOWN);
}

// "h:mm:ss.fff" of a length in 100-ns units.
std::wstring LengthText(int64_t length) {
  constexpr int64_t kPerMillisecond = 10000;
  // Integer division drops what is below a millisecond. For example 36615000000 units are 3661500
  // ms, shown as "1:01:01.500"; hours are not wrapped at 24.
  const int64_t ms = length / kPerMillisecond;
  wchar_t text[40];
  swprintf(text, 40, L"%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
           static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
           static_cast<long long>(ms % 1000));
  return text;
}

std::wstring AudioText(const MediaStream& s) {
  wchar_t text[120];
  // Null for other channel counts, which are then written as a number, such as "6 channels".
  const wchar_t* layout = s.channels == 1 ? L"Mono" : s.channels == 2 ? L"Stereo" : nullptr;
  if (layout)
    swprintf(text, 120, L"%d Hz, %d Bit, %ls, %ls", s.sampleRate, s.bitsPerSample, layout, LengthText(s.length).c_str());
  else
    swprintf(text, 120, L"%d Hz, %d Bit, %d channels, %ls", s.sampleRate, s.bitsPerSample, s.channels,
             LengthText(s.length).c_str());
  return text;
}

std::wstring VideoText(const MediaStream& s) {
  wchar_t text[120];
  // A video stream without a positive frame rate counts as a still, so no length or rate is shown.
  if (s.frameRate <= 0) {
    swprintf(text, 120, L"%dx%d, %ls", s.width, s.height, Text(IDS_STILL_IMAGE).c_str());
  } else {
    swprintf(text, 120, L"%dx%d, %ls, %.3f fps", s.width, s.height, LengthText(s.length).c_str(), s.frameRate);
  }
  return text;
}

std::wstring FormatName(const QZMEDIA& media) {
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&manager)) || !manager) return L"";
  std::wstring name;
  IQzReadFileClass* fileClass = nullptr;
  if (SUCCEEDED(manager->GetFileClass(&fileClass, media.readerClassId)) && fileClass) {
    wchar_t text[MAX_PATH] = {};
    if (SUCCEEDED(fileClass->GetName(text, MAX_PATH))) name = text;
    fileClass->Release();
  }
  manager->Release();
  return name;
}

void DescribeMedia(const wchar_t* path, FileInfo* info) {
  QZMEDIA* media = nullptr;
  if (FAILED(Media_Create(path, nullptr, &media, nullptr, 1)) || !media) {
    // A failed open may still have handed back a record, which has to be destroyed here too.
    if (media) Media_Destroy(media);
    info->type = Text(IDS_FILE_TYPE_UNKNOWN);
    return;
  }
  // The texts are copied into `info` before the record is destroyed below.
  info->type = FormatName(*media);
  info->streams = std::to_wstring(media->streamCount);
  if (const MediaStream* audio = media->GetStreamOfType(kMediaStreamAudio, 0)) info->audio = AudioText(*audio);
  if (const MediaStream* video = media->GetStreamOfType(kMediaStreamVideo, 0)) info->video = VideoText(*video);
  Media_Destroy(media);
}

}  // namespace

FileInfo FileInfo_Describe(const wchar_t* path) {
  FileInfo info;
  // No path gives empty texts, which is how the pane gets cleared.
  if (!path || !path[0]) return info;
  const int type = OpenList_ClassifyPath(path);
  if (OpenType_IsMedia(type)) {
    DescribeMedia(path, &info);
  } else {
    info.type = TypeDescription(type);
  }
  // What the readers met on the way is no error of the dialog's.
  QzErrorHandler_DetailsInit();
  return info;
}

void FileInfoPane_Show(HWND page, const wchar_t* path) {
  const FileInfo info = FileInfo_Describe(path);
  // Empty texts are written too, so nothing of the previously selected file remains.
  SetDlgItemTextW(page, kFileInfoType, info.type.c_str());
  SetDlgItemTextW(page, kFileInfoStreams, info.streams.c_str());
  SetDlgItemTextW(page, kFileInfoAudio, info.audio.c_str());
  SetDlgItemTextW(page, kFileInfoVideo, info.video.c_str());
}
