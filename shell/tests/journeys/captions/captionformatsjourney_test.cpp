// Every caption file kind the import dialog offers, imported as a user
// imports it: tavro.exe on a project of a still, the cursor stepped off the
// start with the right arrow, File > Import Closed Captioning (its dialog's
// first type naming the eight extensions), the path typed, OK. Each file's
// captions land as command markers from the cursor, and one Ctrl+Z takes
// them all away again. The captions' text and start are what their peer reads:
// ffmpeg for SubRip, SAMI, RealText and MCC (its mcc demuxer and 608
// decoder) and for SCC (its scc demuxer, on our file, on the same file as
// ffmpeg's scc muxer writes it, as UTF-16 with its mark and with lines ended
// by CR alone; the XCC file's CEA-608 lines are those of the SCC file); the
// ".sub" lines, QuickTime text and plain text against the plain references
// below. The erasures ("{EDM}" markers) lie where the file puts them: at the
// end of a caption that a gap follows (".sub", SubRip), at an empty caption
// (SAMI, RealText, QuickTime text), at the frame after an erase line's last
// pair (SCC). Damaged files of the formats that can be damaged (plain text
// and ".sub" lines take any line) show the error box naming them and leave
// the project as it was saved, byte for byte.
#include <windows.h>

#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/captions/captionsteps.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int64_t kMs = 10000;
constexpr int64_t kPeerFrame = 334000;  // one frame at 29.97 (33.4 ms)

const char kSubRip[] =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nCaf\xC3\xA9 <i>open</i>\r\n\r\n"
    "2\r\n00:00:02,500 --> 00:00:04,000\r\nRight after\r\ntwo rows\r\n\r\n"
    "3\r\n00:00:05,200 --> 00:00:06,000\r\nAfter a gap\r\n\r\n";
const char kSami[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>Captions</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=ENUSCC>First <b>bold</b><br>line two</P></SYNC>\r\n"
    "<SYNC Start=2500><P Class=ENUSCC>&nbsp;</P></SYNC>\r\n"
    "<SYNC Start=3000><P Class=ENUSCC>Second</P></SYNC>\r\n"
    "<SYNC Start=4200><P Class=ENUSCC>&nbsp;</P></SYNC>\r\n</BODY>\r\n</SAMI>\r\n";
const char kRealText[] =
    "<window type=\"generic\" duration=\"00:00:08.00\">\n"
    "<time begin=\"00:00:01.20\"/><clear/>Real one<br/>and two\n<time begin=\"00:00:02.50\"/><clear/>\n"
    "<time begin=\"00:00:03.10\"/><clear/>Real <b>three</b>\n<time begin=\"00:00:04.60\"/><clear/>\n</window>\n";
// "Hi" and the music note loaded at 00:00:01:00 (12 pairs), erased at 3 s;
// "Your" at 4 s (10 pairs), erased at 6 s.
const char kSccLines[] =
    "\r\n00:00:01:00\t9420 9420 94ae 94ae 9452 9452 c8e9 2080 9137 9137 942f 942f\r\n\r\n00:00:03:00\t942c 942c\r\n"
    "\r\n00:00:04:00\t9420 9420 94ae 94ae 9470 9470 d9ef 75f2 942f 942f\r\n\r\n00:00:06:00\t942c 942c\r\n";
// Lines by position: start and end in hundredths, each start 5 ms later.
const char kSub[] =
    "1 00:00:01.00 00:00:02.00 Sub one\n2 00:00:02.00 00:00:03.50 Sub two\n3 00:00:05.10 00:00:06.00 Sub three\n";
const char kQuickTime[] =
    "{QTtext}{font:Geneva}{plain}{size:12}{timeScale:600}\r\n"
    "[00:00:01.300]\r\n{justify:center}Hello\r\n[00:00:03.000]\r\n[00:00:04.000]\r\nWorld\r\n[00:00:06.000]\r\n";
// A line a caption from the cursor on; a line of one character is none.
const char kPlainText[] = "First line\r\nx\r\n\r\nSecond line\r\nThird\r\n";

const char kMccHeader[] =
    "File Format=MacCaption_MCC V1.0\r\n\r\n"
    "///////////////////////////////////////////////////////////////////////////////////\r\n"
    "// Computer Program Generated\r\n"
    "///////////////////////////////////////////////////////////////////////////////////\r\n\r\n"
    "UUID=7D54C5A4-4F02-4F4E-9E5A-8A6B7D0E1F20\r\nCreation Program=journey\r\n"
    "Creation Date=Friday, January 1, 2027\r\nCreation Time=12:00:00\r\nTime Code Rate=30\r\n\r\n";

// An MCC file at 30 frames a second time code, a CDP a frame with one
// field-1 pair (8080 when none is sent): "Hi" and the note sent a pair a frame
// from frame 30, erased at frame 60, "Your" from frame 70.
// Mcc() as ffmpeg's SCC muxer writes it.
constexpr wchar_t kMccMuxed[] = L"mcc muxed by ffmpeg.scc";

std::string Mcc() {
  std::map<int, unsigned> pairs;
  const unsigned hi[] = {0x9420, 0x94ae, 0x9452, 0xc8e9, 0x2080, 0x9137, 0x942f};
  const unsigned your[] = {0x9420, 0x94ae, 0x9470, 0xd9ef, 0x75f2, 0x942f};
  for (size_t i = 0; i < std::size(hi); ++i) pairs[30 + int(i)] = hi[i];
  pairs[60] = 0x942c;
  for (size_t i = 0; i < std::size(your); ++i) pairs[70 + int(i)] = your[i];
  std::string out = kMccHeader;
  for (int frame = 0; frame < 95; ++frame) {
    const auto it = pairs.find(frame);
    char line[128];
    std::snprintf(line, sizeof(line), "00:00:%02d:%02d\tT52S524F67%04X72F4FC%04XRFA0000OOOOO74%04XBB\r\n", frame / 30,
                  frame % 30, unsigned(frame), it == pairs.end() ? 0x8080u : it->second, unsigned(frame));
    out += line;
  }
  return out;
}

std::string Utf16WithMark(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

std::string CrOnly(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

// A text as both readers are compared: tags and layout dropped, rows and runs
// of spaces as one space.
std::wstring Comparable(const std::wstring& text) {
  std::wstring out;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'<' || c == L'{') {
      const size_t end = text.find(c == L'<' ? L'>' : L'}', i);
      if (end != std::wstring::npos) {
        i = end;
        continue;
      }
    }
    if (std::iswspace(c) || c == 0xA0) {
      space = !out.empty();
      continue;
    }
    if (space) out += L' ';
    space = false;
    out += c;
  }
  return out;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// A caption of a plain reference: its time in the file and its text.
struct Expected {
  int64_t ms;
  const wchar_t* text;
};

enum class Peer {
  kFfmpeg,         // ffmpeg reads the file itself; captions start where ffmpeg starts them
  kFfmpegText,     // ffmpeg's text (it shows a line's pairs at its time code), the starts of `captions`
  kReference,      // `captions`
};

struct FormatCase {
  const wchar_t* name;
  std::string bytes;
  Peer peer;
  std::vector<Expected> captions;  // for kReference; the frames shown for kFfmpegText (ms = frame)
  std::vector<int64_t> erases;     // the times of the "{EDM}" markers in the file, ms (or frames)
  bool frames = false;             // the times count frames at the project's rate
  const wchar_t* peerFile = nullptr;  // the file ffmpeg reads, when not this one
};

std::string Describe(const std::vector<SideCaption>& captions) {
  std::string text;
  for (const SideCaption& c : captions) text += " [" + std::to_string(c.start) + " '" + Narrow(c.text) + "']";
  return text.empty() ? " none" : text;
}

// The cursor as the preview reports it, once two reads agree.
int64_t SettledCursor(RunningProgram& program) {
  int64_t cursor = -1, before = -2;
  program.WaitUntil([&] {
    const std::vector<uint8_t> record = program.AskPreviewPicture();
    PreviewPictureHeader head{};
    if (record.size() < sizeof(head)) return false;
    std::memcpy(&head, record.data(), sizeof(head));
    before = cursor;
    cursor = head.cursor;
    constexpr DWORD kBetweenReadsMs = 200;
    if (cursor != before) Sleep(kBetweenReadsMs);
    return cursor == before && cursor > 0;
  });
  return cursor;
}

TEST(CaptionFormatsJourney, EveryOfferedFormatImportsAtTheCursorAsItsPeerReadsItAndUndoesAsOneStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CaptionFormats");
  const std::wstring project = work + L"formats.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_still.png"), project));
  const std::string scc = std::string("Scenarist_SCC V1.0\r\n") + kSccLines;
  const std::wstring sccPath = work + L"captions.scc";
  ASSERT_TRUE(WriteBytes(sccPath, scc));
  // The same captions as ffmpeg's SCC muxer writes them.
  const std::wstring muxed = work + L"muxed by ffmpeg.scc";
  DeleteFileW(muxed.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(sccPath), "-c:s",
                                      "copy", "-f", "scc", UnixPath(muxed)},
                           work),
            0u);

  // SCC frames at 29.97 (time codes with ':' count 30 a second): a line at
  // frame F of n pairs shows at frame F + n + 1.
  const std::vector<Expected> sccShown = {{30 + 12 + 1, L"Hi \u266A"}, {120 + 10 + 1, L"Your"}};
  const std::vector<int64_t> sccErases = {90 + 2 + 1, 180 + 2 + 1};
  const std::vector<FormatCase> cases = {
      {L"captions.srt", kSubRip, Peer::kFfmpeg, {}, {4000}},
      {L"captions.smi", kSami, Peer::kFfmpeg, {}, {2500, 4200}},
      {L"captions.rt", kRealText, Peer::kFfmpeg, {}, {2500, 4600}},
      // The MCC time code's frame is the project's frame: the erase at frame 60.
      {L"captions.mcc", Mcc(), Peer::kFfmpeg, {}, {60}, true},
      {L"captions.scc", scc, Peer::kFfmpegText, sccShown, sccErases, true},
      {L"muxed by ffmpeg.scc", "", Peer::kFfmpegText, sccShown, sccErases, true},
      {L"wide.scc", Utf16WithMark(scc), Peer::kFfmpegText, sccShown, sccErases, true},
      {L"cr only.scc", CrOnly(scc), Peer::kFfmpegText, sccShown, sccErases, true},
      // The same as an SCC file of a line a frame: each caption one marker,
      // shown at the frame after the one that follows its last pair.
      {kMccMuxed, "", Peer::kFfmpegText, {{30 + 7 + 1, L"Hi \u266A"}, {70 + 6 + 1, L"Your"}}, {60 + 1 + 1}, true,
       L"captions.mcc"},
      {L"captions.xcc",
       std::string("Ulvo_Tavro_XCC_V1.0\r\n") + kSccLines + "\r\n00:00:02;00/00\t8c01  \r\n",
       Peer::kFfmpegText, sccShown, sccErases, true, L"captions.scc"},
      {L"captions.sub", kSub, Peer::kReference, {{1005, L"Sub one"}, {2005, L"Sub two"}, {5105, L"Sub three"}}, {3505}},
      {L"quicktime.txt", kQuickTime, Peer::kReference, {{1500, L"Hello"}, {4000, L"World"}}, {3000, 6000}},
      // Each line two seconds after the one before, snapped to the frame that
      // time lies in (59 frames at 29.97).
      {L"plain.txt", kPlainText, Peer::kReference, {{0, L"First line"}, {59, L"Second line"}, {118, L"Third"}}, {}, true},
  };
  for (const FormatCase& c : cases)
    if (!c.bytes.empty()) ASSERT_TRUE(WriteBytes(work + c.name, c.bytes)) << Narrow(c.name);
  // The MCC file's pairs as ffmpeg's SCC muxer writes them: a line a frame.
  const std::wstring perFrame = work + kMccMuxed;
  DeleteFileW(perFrame.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i",
                                      UnixPath(work + L"captions.mcc"), "-c:s", "copy", "-f", "scc", UnixPath(perFrame)},
                           work),
            0u);
  ASSERT_NE(ReadFileBytes(perFrame).find("00:00:01:01\t94ae"), std::string::npos) << "not a line a frame";

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();

  // The dialog's first type names every extension; Cancel imports nothing.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_IMPORT_CLOSED_CAPTIONING, 0), 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && FileNameBox(dialog); }), program);
  HWND types = FindControl(dialog, cmb1);
  ASSERT_NE(types, nullptr) << Narrow(program.BoxText(dialog));
  const std::wstring first = ComboItem(types, 0);
  for (const wchar_t* extension : {L"*.scc", L"*.xcc", L"*.mcc", L"*.srt", L"*.smi", L"*.sub", L"*.rt", L"*.txt"})
    EXPECT_NE(first.find(extension), std::wstring::npos) << Narrow(extension) << " in " << Narrow(first);
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);

  // The cursor off the start: Home, then a frame at a time.
  program.PressKeys({VK_HOME});
  constexpr int kFramesIn = 20;
  for (int i = 0; i < kFramesIn; ++i) program.PressKeys({VK_RIGHT});
  const int64_t cursor = SettledCursor(program);
  ASSERT_GT(cursor, 0) << "the right arrow did not move the cursor";

  const CaptionsSeen none = SaveAndRead(program, project);
  ASSERT_TRUE(none.commands.empty()) << Describe(none);
  const double rate = none.frameRate > 0.0001 ? none.frameRate : 30000.0 / 1001.0;
  auto snapped = [&](int64_t ms) { return FrameToTime(TimeToFrame(ms * kMs, rate), rate); };

  std::string summary;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const std::wstring path = work + c.name;
    ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, path));
    const CaptionsSeen seen = SaveAndRead(program, project);
    std::vector<CommandSeen> captions;
    std::vector<int64_t> erases;
    for (const CommandSeen& m : seen.commands) {
      EXPECT_EQ(m.command, L"608CC1") << Describe(seen);
      EXPECT_GE(m.position, cursor) << Describe(seen);
      if (m.parameter == L"{EDM}")
        erases.push_back(m.position - cursor);
      else
        captions.push_back(m);
    }
    std::vector<int64_t> wantedErases;
    for (int64_t t : c.erases) wantedErases.push_back(c.frames ? FrameToTime(t, rate) : snapped(t));
    EXPECT_EQ(erases, wantedErases) << Describe(seen);

    int64_t worst = 0;
    if (c.peer == Peer::kReference || c.peer == Peer::kFfmpegText) {
      ASSERT_EQ(captions.size(), c.captions.size()) << Describe(seen);
      for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(Comparable(captions[i].name), c.captions[i].text) << i;
        const int64_t at = c.frames ? FrameToTime(c.captions[i].ms, rate) : snapped(c.captions[i].ms);
        EXPECT_EQ(captions[i].position - cursor, at) << i << Describe(seen);
      }
    }
    if (c.peer == Peer::kFfmpeg || c.peer == Peer::kFfmpegText) {
      // ffmpeg's empty captions (RealText's clears) are no captions.
      std::vector<SideCaption> peer = PeerCaptions(work + (c.peerFile ? c.peerFile : c.name), work);
      peer.erase(std::remove_if(peer.begin(), peer.end(), [](const SideCaption& p) { return Comparable(p.text).empty(); }),
                 peer.end());
      ASSERT_EQ(peer.size(), captions.size()) << "ffmpeg:" << Describe(peer) << "\nours:" << Describe(seen);
      for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(Comparable(captions[i].name), Comparable(peer[i].text)) << i;
        if (c.peer != Peer::kFfmpeg) continue;
        const int64_t off = std::llabs(captions[i].position - cursor - peer[i].start);
        worst = std::max(worst, off);
        EXPECT_LE(off, kPeerFrame) << i << ": ffmpeg at " << peer[i].start << ", ours at "
                                   << captions[i].position - cursor;
      }
    }
    summary += " " + Narrow(c.name) + ": " + std::to_string(captions.size()) + " captions, " +
               std::to_string(erases.size()) + " erasures" +
               (c.peer == Peer::kFfmpeg ? ", start off ffmpeg's by at most " + std::to_string(worst / kMs) + " ms" : "") +
               ";";
    program.PressKeys({VK_CONTROL, 'Z'});
    const CaptionsSeen undone = SaveAndRead(program, project);
    ASSERT_TRUE(undone.commands.empty()) << "one Ctrl+Z left" << Describe(undone);
  }
  std::printf("caption formats at cursor %lld:%s\n", static_cast<long long>(cursor), summary.c_str());

  // Damaged files: the error box names each, and the project saved after
  // them is the one saved before, byte for byte.
  const std::vector<std::pair<const wchar_t*, std::string>> damaged = {
      {L"damaged.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + std::string(400, 'x') + "\r\n"},
      {L"damaged.scc", "Scenarist_SCC V1.0\r\n\r\nno time code\r\n"},
      {L"damaged.smi", "<SAMI>\r\n<BODY>\r\n<P>no sync</P>\r\n</BODY>\r\n</SAMI>\r\n"},
      {L"damaged.rt", "<window>\nno time\n</window>\n"},
      {L"damaged.mcc", std::string("File Format=MacCaption_MCC V1.0\r\n\r\n00:00:00:00\tT52S524F67\0\x01\xFFZZ\r\n", 64)},
      {L"damaged.xcc", std::string("Ulvo_Tavro_XCC_V1.0\r\n\r\n") + std::string(600, '9') + "\r\n"},
  };
  const std::string before = ReadFileBytes(project);
  ASSERT_FALSE(before.empty());
  std::string boxes;
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(Narrow(name));
    const std::wstring path = work + name;
    ASSERT_TRUE(WriteBytes(path, bytes));
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_IMPORT_CLOSED_CAPTIONING, 0), 0);
    HWND open = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr && FileNameBox(open); }), program);
    SendMessageW(FileNameBox(open), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    program.ClickBoxButton(open, IDOK);
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && box != open && IsWindow(box); }),
                program)
        << "no error box";
    const std::wstring text = program.BoxText(box);
    EXPECT_NE(text.find(name), std::wstring::npos) << Narrow(text);
    boxes += " " + Narrow(name) + ": '" + Narrow(text.substr(0, text.find(L'\n'))) + "'";
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
    program.AllowBoxes(false);
  }
  const CaptionsSeen after = SaveAndRead(program, project);
  EXPECT_TRUE(after.commands.empty()) << Describe(after);
  EXPECT_TRUE(ReadFileBytes(project) == before) << "the project saved after the damaged files differs";
  std::printf("damaged caption files:%s\n", boxes.c_str());
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
