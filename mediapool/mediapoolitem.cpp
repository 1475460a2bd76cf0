/*
 * Turns a media record into a MediaPoolItem: cell texts for display beside raw numbers for
 * sorting. MediaPoolItem_Fill does the work in a fixed order, because later steps use earlier
 * results: the file size feeds the data rates, and the streams found decide whether effects are
 * counted. The views then read the texts through MediaPoolItem_GetColumnText, while
 * MediaPoolItem_Compare works on the stored values and falls back to the text for columns without
 * one. Labels come from the program's strings with built-in English as a fallback.
 */
#include "mediapool/mediapoolitem.h"
#include "media/streamtexts.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/loopinfo.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/media/mediafxchain.h"

namespace {

// Media times count 100-ns units, so 10,000,000 of them make one second.
constexpr int64_t kUnitsPerSecond = 10000000;
// In bytes per second: rates above this are written in megabytes, the rest in kilobits.
constexpr int64_t kMegabyteRateFrom = 250000;
constexpr UINT IDS_RATE_KILOBITS = 17572, IDS_RATE_MEGABYTES = 17573;
constexpr UINT IDS_GENERATED_MEDIA = 17574, IDS_FILE_OF_KIND = 17278;
constexpr UINT IDS_FIELD_ORDER_FIRST = 16837, IDS_FIELD_ORDER_UNKNOWN = 16842;
constexpr UINT IDS_ALPHA_FIRST = 17241, IDS_ALPHA_UNDEFINED = 17240;
constexpr UINT IDS_UNKNOWN_ATTRIBUTES = 21338;
constexpr size_t kStatusLineChars = 255;
constexpr UINT IDS_MEDIA_OFFLINE = 17250, IDS_STATUS_AUDIO = 17414, IDS_STATUS_VIDEO = 17415, IDS_STATUS_STILL = 17268;

struct ColumnInfo {
  UINT header;
  const wchar_t* fallback;
};
// Indexed by column id, so the rows must stay in the order of the MediaColumn enum.
const ColumnInfo kColumns[kMediaColumnCount] = {
    {17228, L"Name"}, {17229, L"Used"}, {17230, L"Size"}, {17231, L"Length"}, {17232, L"Modified"},
    {17233, L"Path"}, {17234, L"Type"}, {17235, L"Comment"}, {18514, L"Title"}, {16356, L"Tape Name"},
    {17266, L"Timecode In"}, {17267, L"Timecode Out"}, {17265, L"Media FX"}, {17273, L"Average Data Rate"},
    {17254, L"Sample Rate"}, {17255, L"Bit Depth"}, {17256, L"Channels"}, {17274, L"Average Audio Rate"},
    {17275, L"Audio Format"}, {17257, L"Frame Rate"}, {17258, L"Field Order"}, {17259, L"Alpha"},
    {17261, L"Pixel Aspect"}, {17262, L"Frame Size"}, {17263, L"Color Depth"}, {17276, L"Average Video Rate"},
    {17277, L"Video Format"}, {17279, L"Date/Time Stamp"}, {17286, L"Rating"}, {17287, L"Capture Comment"},
    {17739, L"UMID"},
};

// An empty string counts as missing too, so a label does not come out blank when the lookup finds
// nothing useful.
const wchar_t* MediaPoolItemText(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

// A std::wstring must not be built from a null pointer, and the record's optional texts may be
// null.
std::wstring OrEmpty(const wchar_t* s) { return s ? s : L""; }

// Both halves must format; if either fails the cell stays empty instead of showing half a stamp.
std::wstring DateTimeText(const SYSTEMTIME& st, LCID locale) {
  wchar_t date[64] = {}, time[64] = {};
  if (!GetDateFormatW(locale, DATE_SHORTDATE, &st, nullptr, date, 64)) return L"";
  if (!GetTimeFormatW(locale, TIME_NOSECONDS, &st, nullptr, time, 64)) return L"";
  return QzFormat(L"%s %s", date, time);
}

// The string ids run in step with the order value: 1 gives 16838, the upper field first text.
// Values outside 0 to 4 read as unknown, which also keeps the array index in range.
const wchar_t* FieldOrderText(int order) {
  static const wchar_t* kNames[] = {L"None (progressive scan)", L"Upper field first", L"Lower field first",
                                    L"Upper field only", L"Lower field only"};
  if (order < 0 || order > 4) return MediaPoolItemText(IDS_FIELD_ORDER_UNKNOWN, L"Unknown");
  return MediaPoolItemText(IDS_FIELD_ORDER_FIRST + order, kNames[order]);
}

// Works like FieldOrderText with ids from 17241 on, so kind 2 gives 17243; the text for undefined
// lies just below that run.
const wchar_t* AlphaText(int kind) {
  static const wchar_t* kNames[] = {L"None", L"Straight", L"Premultiplied", L"Premultiplied (dirty)"};
  if (kind < 0 || kind > 3) return MediaPoolItemText(IDS_ALPHA_UNDEFINED, L"Undefined");
  return MediaPoolItemText(IDS_ALPHA_FIRST + kind, kNames[kind]);
}

// SHGFI_USEFILEATTRIBUTES makes the shell judge by the name alone, so an offline file gets its
// type text as well.
std::wstring TypeText(const QZMEDIA* media) {
  if (media->flags & QZMEDIA_F_GENERATED) return MediaPoolItemText(IDS_GENERATED_MEDIA, L"Generated media");
  SHFILEINFOW info{};
  if (SHGetFileInfoW(media->path, FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) &&
      info.szTypeName[0])
    return info.szTypeName;
  // Used when the shell has no type name: a path ending in .xyz becomes "XYZ File" with the
  // fallback format. Without an extension the pointer stands at the terminating zero, and the text
  // is empty.
  const wchar_t* ext = PathFindExtensionW(media->path);
  if (!ext || !*ext) return L"";
  std::wstring upper(ext + 1);
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  return QzFormat(MediaPoolItemText(IDS_FILE_OF_KIND, L"%s File"), upper.c_str());
}

// Compares from year down to millisecond, so the first difference decides. The day of the week is
// left out because it follows from the date. An unset, all-zero time counts as smaller than any
// real one.
int CompareTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const WORD av[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds};
  const WORD bv[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds};
  for (int i = 0; i < 7; ++i)
    if (av[i] != bv[i]) return av[i] < bv[i] ? 1 : -1;
  return 0;
}

// Positive means a is the smaller: Order(2, 5) is 1. MediaPool_Sort puts a before b on a positive
// result, so this gives rising order.
template <typename T>
int Order(T a, T b) {
  return a < b ? 1 : (b < a ? -1 : 0);
}

// Columns compared only between items that have the stream: a missing one
// sorts to one side.
int CompareWithStream(bool aHas, bool bHas, int order) {
  // With the stream on one side only, that item gets -1 and so follows the one without it in an
  // upward sort. Two items without the stream are equal, which leaves the decision to the second
  // sort column.
  if (aHas && bHas) return order;
  if (aHas == bHas) return 0;
  return aHas ? -1 : 1;
}

}  // namespace

// Kilobits and megabytes are decimal here. 250000 bytes per second is still given as 2000 Kbps,
// while 1250000 becomes 1.25 MB/s.
std::wstring MediaPool_FormatDataRate(int64_t rate) {
  if (rate <= 0) return L"";
  if (rate > kMegabyteRateFrom || rate >= (int64_t{1} << 32))
    return QzFormat(MediaPoolItemText(IDS_RATE_MEGABYTES, L"$.3f MB/s"), static_cast<double>(rate) / 1000000.0);
  return QzFormat(MediaPoolItemText(IDS_RATE_KILOBITS, L"$u Kbps"), static_cast<unsigned>(rate * 8 / 1000));
}

std::wstring MediaPool_StatusText(const MediaPoolItem* item) {
  std::wstring text;
  // The break goes before each line but the first, so the text has no trailing one. A null item
  // ends the loop at once.
  for (int i = 0; item && i < item->statusLines; ++i) text += (i ? L"\r\n" : L"") + item->status[i];
  return text;
}

UINT MediaPoolItem_ColumnHeaderString(int column) {
  return column >= 0 && column < kMediaColumnCount ? kColumns[column].header : 0;
}

// Callers must allow for null, the answer to an unknown id.
const wchar_t* MediaPoolItem_ColumnHeader(int column) {
  if (column < 0 || column >= kMediaColumnCount) return nullptr;
  return MediaPoolItemText(kColumns[column].header, kColumns[column].fallback);
}

// The limit is also written for columns that cannot be edited, as 0. Callers that need only the
// answer may pass null.
bool MediaPoolItem_ColumnEditable(int column, int* limit) {
  const int l = column == kColName || column == kColComment ? 255 : column == kColTapeName ? 260 : 0;
  if (limit) *limit = l;
  return l != 0;
}

// Can be run again on an item already in use: the reset takes statusLines back to 0 and the stream
// indexes back to -1, which the tests below rely on. The item stores the media pointer without
// taking a reference, so the record has to outlive that use. The use count is held at 0 or above,
// so a reference count of 3 shows 2 and a count of 0 shows 0.
HRESULT MediaPoolItem_Fill(MediaPoolItem* item, QZMEDIA* media, QZPROJECT* project) {
  if (!item || !media) return E_POINTER;
  *item = MediaPoolItem{};
  item->media = media;
  item->mediaId = static_cast<uint32_t>(media->id);
  item->offline = (media->flags & QZMEDIA_F_OFFLINE) != 0;
  std::wstring* t = item->text;
  // The project's list keeps one use of its own.
  item->useCount = project ? std::max(0, project->mediaList.GetRefCount(media) - 1) : 0;
  t[kColUseCount] = QzFormat(L"%d", item->useCount);
  wchar_t name[kMediaPathChars] = {};
  media->GetName(name, kMediaPathChars, kMediaNameShort);
  t[kColName] = name;
  media->GetName(name, kMediaPathChars, kMediaNameSource);
  // An empty source name falls back to the record's own path.
  t[kColPath] = name[0] ? name : media->path;

  // The file on disk, without critical-error boxes.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // When the file cannot be read, size and time stay zero and their cells blank; the rates
  // computed from the size further down then stay blank as well.
  if (GetFileAttributesExW(media->path, GetFileExInfoStandard, &data)) {
    FILETIME local{};
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &item->modified)) {
      t[kColModified] = DateTimeText(item->modified, LOCALE_USER_DEFAULT);
      // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
      // undefined. A high part of 1 with a low part of 0 gives 4294967296 bytes.
      item->fileSize = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      wchar_t size[32] = {};
      StrFormatByteSizeW(static_cast<LONGLONG>(item->fileSize), size, 32);
      t[kColSize] = size;
    }
  }
  // The error mode belongs to the whole process, so the old one is put back; keep early returns
  // out of the block above.
  SetErrorMode(oldMode);

  // Offline media get this one status line. Their length, timecodes, rates and stream columns stay
  // at the reset values.
  if (item->offline) {
    item->status[item->statusLines++] = MediaPoolItemText(IDS_MEDIA_OFFLINE, L"Media file offline");
  } else {
    for (int i = 0; i < media->streamCount; ++i) {
      const MediaStream& s = media->streams[i];
      // A stream that was not opened adds nothing, not even its length.
      if (s.flags & MEDIASTREAM_F_NOTOPENED) continue;
      // The item is as long as its longest opened stream.
      if (s.length > item->length) item->length = s.length;
      if (s.type == kMediaStreamAudio) {
        // The first opened audio stream fills the audio columns; later ones can still add to the
        // length and the status lines.
        if (item->audioStream < 0) {
          item->audioStream = i;
          item->sampleRate = s.sampleRate;
          item->bitDepth = s.bitsPerSample;
          item->channels = s.channels;
          // Bytes per second of the uncompressed samples: 48000 Hz, 2 channels and 16 bits give
          // 192000, shown as 1536 Kbps. The cast comes first so that the product is computed in 64
          // bits.
          item->audioRate = static_cast<int64_t>(s.sampleRate) * s.channels * s.bitsPerSample / 8;
          t[kColSampleRate] = QzFormat(L"$u", static_cast<unsigned>(s.sampleRate));
          if (s.bitsPerSample) t[kColBitDepth] = QzFormat(L"%u", static_cast<unsigned>(s.bitsPerSample));
          t[kColChannels] = QzFormat(L"%u", static_cast<unsigned>(s.channels));
          t[kColAudioRate] = MediaPool_FormatDataRate(item->audioRate);
          t[kColAudioFormat] = s.compressed ? L"Compressed" : L"PCM";
        }
        // Audio and video streams share the two entries of the status array in stream order, so
        // this test also guards its bounds.
        if (item->statusLines < 2) {
          // A loop's line says what kind of loop it is before the attributes.
          const std::wstring attributes = MediaStream_GetLoopAwareAttributesText(const_cast<MediaStream*>(&s));
          std::wstring line = QzFormat(L"%s: %s, %s", MediaPoolItemText(IDS_STATUS_AUDIO, L"Audio"),
                                       attributes.empty() ? MediaPoolItemText(IDS_UNKNOWN_ATTRIBUTES, L"Unknown attributes")
                                                          : attributes.c_str(),
                                       MediaPool_FormatTime(s.length).c_str());
          if (!attributes.empty() && !t[kColAudioFormat].empty())
            line += L", " + t[kColAudioFormat];
          if (line.size() > kStatusLineChars) line.resize(kStatusLineChars);
          item->status[item->statusLines++] = std::move(line);
        }
      } else if (s.type == kMediaStreamVideo) {
        // A frame rate of 0 marks a still picture, which has no video rate and a status line
        // without rate or length.
        const bool still = s.frameRate == 0;
        if (item->videoStream < 0) {
          item->videoStream = i;
          item->frameRate = s.frameRate;
          item->pixelAspect = s.pixelAspect;
          item->width = s.width;
          item->height = s.height;
          item->colorDepth = 32;
          t[kColFrameRate] = QzFormat(L"$.3f", s.frameRate);
          t[kColFieldOrder] = FieldOrderText(s.fieldOrder);
          t[kColAlpha] = AlphaText(0);
          t[kColPixelAspect] = QzFormat(L"$.3f", s.pixelAspect);
          t[kColFrameSize] = QzFormat(L"%ux%u", static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
          t[kColColorDepth] = QzFormat(L"%u", static_cast<unsigned>(item->colorDepth));
          // Spreads the size of the whole file over this stream's length: 10,000,000 bytes over 8
          // seconds (80,000,000 units) give 1,250,000 bytes per second. The length test also
          // prevents a division by zero.
          if (!still && item->fileSize && s.length > 0)
            item->videoRate = static_cast<int64_t>(item->fileSize * kUnitsPerSecond / static_cast<uint64_t>(s.length));
          t[kColVideoRate] = MediaPool_FormatDataRate(item->videoRate);
        }
        if (item->statusLines < 2) {
          const wchar_t* label = still ? MediaPoolItemText(IDS_STATUS_STILL, L"Still") : MediaPoolItemText(IDS_STATUS_VIDEO, L"Video");
          item->status[item->statusLines++] =
              still ? QzFormat(L"%s: %ux%u, %s", label, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                               t[kColFieldOrder].c_str())
                    : QzFormat(L"%s: %ux%u, $.3f fps, %s, %s", label, static_cast<unsigned>(s.width),
                               static_cast<unsigned>(s.height), s.frameRate, MediaPool_FormatTime(s.length).c_str(),
                               t[kColFieldOrder].c_str());
          FILETIME stamp = media->recordedTime;
          // A zero stamp means no recorded time; converted, it would show a date in 1601. Unlike
          // the Modified time, the stamp is not shifted to local time.
          if ((stamp.dwLowDateTime || stamp.dwHighDateTime) && FileTimeToSystemTime(&stamp, &item->timestamp))
            t[kColTimestamp] = DateTimeText(item->timestamp, LOCALE_SYSTEM_DEFAULT);
          t[kColRating] = OrEmpty(media->rateText);
          t[kColCaptureComment] = OrEmpty(media->fileComment);
        }
      }
    }
    t[kColLength] = MediaPool_FormatTime(item->length);
    item->timecodeIn = media->timeCodeStart;
    // The end is derived from the start timecode and the longest stream, so it must follow the
    // stream loop.
    item->timecodeOut = item->timecodeIn + item->length;
    t[kColTimecodeIn] = MediaPool_FormatTime(item->timecodeIn);
    t[kColTimecodeOut] = MediaPool_FormatTime(item->timecodeOut);
    // The same calculation as the video rate, over the item's full length. An item without length
    // or file size keeps 0, which formats as an empty cell.
    if (item->length > 0 && item->fileSize)
      item->totalRate = static_cast<int64_t>(item->fileSize * kUnitsPerSecond / static_cast<uint64_t>(item->length));
    t[kColTotalRate] = MediaPool_FormatDataRate(item->totalRate);
  }
  // From here on the texts come from the record itself, so offline media get them too.
  t[kColType] = TypeText(media);
  // Offline media and media without an opened video stream still have -1 here, so their effects
  // cell stays blank instead of showing 0.
  if (item->videoStream >= 0) {
    item->effects = Media_FxChainCount(media);
    t[kColMediaFx] = QzFormat(L"%d", item->effects);
  }
  t[kColComment] = OrEmpty(media->comment);
  t[kColTitle] = OrEmpty(media->fileTitle);
  t[kColTapeName] = OrEmpty(media->tapeName);
  if (const QzUMID* umid = media->GetUMID()) {
    // Two hex digits a byte make 128 characters for the extended kind and 64 for the basic one.
    const int bytes = umid->kind == kUmidExtended ? 64 : 32;
    std::wstring hex;
    for (int i = 0; i < bytes; ++i) hex += QzFormat(L"%02X", umid->bytes[i]);
    t[kColUmid] = hex;
  }
  return S_OK;
}

const wchar_t* MediaPoolItem_GetColumnText(const MediaPoolItem* item, int column) {
  if (!item || column < 0 || column >= kMediaColumnCount) return nullptr;
  // The pointer leads into the item's own string, so it holds only until the item is filled again
  // or deleted.
  return item->text[column].c_str();
}

// Neither item may be null. The sort direction is not applied here; the caller reverses the sign
// for a downward sort.
int MediaPoolItem_Compare(const MediaPoolItem* a, const MediaPoolItem* b, int column) {
  const bool audioA = !a->offline && a->audioStream >= 0, audioB = !b->offline && b->audioStream >= 0;
  const bool videoA = !a->offline && a->videoStream >= 0, videoB = !b->offline && b->videoStream >= 0;
  switch (column) {
    // The library comparisons are negative when a comes first, the reverse of Order, hence the
    // minus signs. The logical order reads digits as numbers, so clip2 comes before clip10.
    case kColName: return -StrCmpLogicalW(a->text[kColName].c_str(), b->text[kColName].c_str());
    case kColPath: return -lstrcmpiW(a->text[kColPath].c_str(), b->text[kColPath].c_str());
    case kColUseCount: return Order(a->useCount, b->useCount);
    case kColSize: return Order(a->fileSize, b->fileSize);
    case kColLength: return Order(a->length, b->length);
    case kColTimecodeIn: return Order(a->timecodeIn, b->timecodeIn);
    case kColTimecodeOut: return Order(a->timecodeOut, b->timecodeOut);
    case kColTotalRate: return Order(a->totalRate, b->totalRate);
    case kColAudioRate: return Order(a->audioRate, b->audioRate);
    case kColVideoRate: return Order(a->videoRate, b->videoRate);
    case kColModified: return CompareTimes(a->modified, b->modified);
    case kColTimestamp: return CompareTimes(a->timestamp, b->timestamp);
    case kColMediaFx: return Order(a->effects, b->effects);
    case kColSampleRate: return CompareWithStream(audioA, audioB, Order(a->sampleRate, b->sampleRate));
    case kColBitDepth: return CompareWithStream(audioA, audioB, Order(a->bitDepth, b->bitDepth));
    case kColChannels: return CompareWithStream(audioA, audioB, Order(a->channels, b->channels));
    case kColFrameRate: return CompareWithStream(videoA, videoB, Order(a->frameRate, b->frameRate));
    case kColPixelAspect: return CompareWithStream(videoA, videoB, Order(a->pixelAspect, b->pixelAspect));
    case kColFrameSize: {
      // Width decides and height breaks the tie: 1280x720 counts as smaller than 1280x1080.
      const int o = a->width != b->width ? Order(a->width, b->width) : Order(a->height, b->height);
      return CompareWithStream(videoA, videoB, o);
    }
    case kColColorDepth: return CompareWithStream(videoA, videoB, Order(a->colorDepth, b->colorDepth));
    default:
      // Keeps ids outside the table, kMediaColumnNone among them, from indexing the text array.
      if (column < 0 || column >= kMediaColumnCount) return 0;
      // Columns without a stored value, such as type, comment or UMID, are ordered by their cell
      // text, with case taken into account.
      return -lstrcmpW(a->text[column].c_str(), b->text[column].c_str());
  }
}
