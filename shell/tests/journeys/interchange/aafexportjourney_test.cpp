// File > Save As with the AAF types end to end: a project of two video and
// two audio tracks (cuts, a crossfade, a fade, half speed, gains, a pan,
// made by importing an interchange file into tavro.exe and saving it) is
// exported by the Save As dialog; a plain compound-file reader in Python
// (and python3-olefile where it is installed) and the system's structured
// storage see the same streams as our reader, the file holds the composition the timeline makes, importing it
// gives the same events, the embedded flavour carries the WAVE file's bytes,
// and exporting over a read-only file shows the overwrite message and leaves
// that file as it was. A project of two media events exported the same way
// is read by python3-olefile with a reader of the stored objects: its clips
// play the master mobs of the two files at the events' places.
#include <windows.h>

#include <dlgs.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/aafstore/aafids.h"
#include "kernel/aafstore/aafstore.h"
#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/aafpeer.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


std::wstring Media(const wchar_t* name) {
  std::wstring path;
  for (wchar_t c : MediaFolder() + name)
    if (!(c == L'\\' && !path.empty() && path.back() == L'\\')) path.push_back(c);
  return path;
}

std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  const std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The peer: a compound-file reader written here from the container's
// layout (header, allocation tables, directory, mini stream), and olefile's
// listing beside it when the module is there; each prints "path size crc32"
// per stream, sorted, and the two must agree.
constexpr char kPeerScript[] = R"PY(
import hashlib, struct, sys, zlib

def plain(path):
    d = open(path, 'rb').read()
    assert d[:8] == bytes.fromhex('D0CF11E0A1B11AE1'), 'signature'
    ss = 1 << struct.unpack_from('<H', d, 30)[0]
    mss = 1 << struct.unpack_from('<H', d, 32)[0]
    nfat, dir0 = struct.unpack_from('<II', d, 44)
    cutoff, mf0, nmf, difat0, ndifat = struct.unpack_from('<IIIII', d, 56)
    per = ss // 4
    difat = list(struct.unpack_from('<109I', d, 76))
    s = difat0
    for _ in range(ndifat):
        e = struct.unpack_from('<%dI' % per, d, (s + 1) * ss)
        difat += e[:-1]
        s = e[-1]
    fat = []
    for f in difat[:nfat]:
        fat += struct.unpack_from('<%dI' % per, d, (f + 1) * ss)
    def chain(s):
        out, seen = [], set()
        while s < 0xFFFFFFFA:
            assert s not in seen, 'loop'
            seen.add(s)
            out.append(s)
            s = fat[s]
        return out
    def read(s):
        return b''.join(d[(x + 1) * ss:(x + 2) * ss] for x in chain(s))
    dirb = read(dir0)
    ents = []
    for i in range(len(dirb) // 128):
        e = dirb[i * 128:(i + 1) * 128]
        n = struct.unpack_from('<H', e, 64)[0]
        l, r, c = struct.unpack_from('<III', e, 68)
        start, size = struct.unpack_from('<IQ', e, 116)
        if ss == 512:
            size &= 0xFFFFFFFF
        ents.append((e[:max(n - 2, 0)].decode('utf-16-le'), e[66], l, r, c, start, size))
    mini = read(ents[0][5]) if ents[0][6] else b''
    minifat = []
    if mf0 < 0xFFFFFFFA:
        b = read(mf0)
        minifat = list(struct.unpack_from('<%dI' % (len(b) // 4), b))
    def readmini(s, size):
        out = []
        while s < 0xFFFFFFFA:
            out.append(mini[s * mss:(s + 1) * mss])
            s = minifat[s]
        return b''.join(out)[:size]
    found = {}
    def walk(i, prefix, depth):
        if i == 0xFFFFFFFF:
            return
        assert depth < 64, 'tree too deep'
        name, kind, l, r, c, start, size = ents[i]
        walk(l, prefix, depth + 1)
        walk(r, prefix, depth + 1)
        if kind == 2:
            data = readmini(start, size) if size < cutoff else read(start)[:size]
            found['/'.join(prefix + [name])] = data
        elif kind == 1:
            walk(c, prefix + [name], 0)
    walk(ents[0][4], [], 0)
    return found

def listing(streams):
    return ['%s %d %d' % (p, len(b), zlib.crc32(b) & 0xFFFFFFFF) for p, b in sorted(streams.items())]

ours = plain(sys.argv[1])
print('reader plain')
try:
    import olefile
    ole = olefile.OleFileIO(sys.argv[1])
    theirs = {'/'.join(e): ole.openstream(e).read() for e in ole.listdir(streams=True, storages=False)}
    print('reader olefile')
    if listing(theirs) != listing(ours):
        print('olefile disagrees')
        sys.exit(2)
except ImportError:
    pass
for line in listing(ours):
    print('stream ' + line)
for extra in sys.argv[2:]:
    want = hashlib.sha256(open(extra, 'rb').read()).hexdigest()
    print('file ' + str(any(hashlib.sha256(b).hexdigest() == want for b in ours.values())))
)PY";

struct PeerResult {
  DWORD exit = 0xDEAD;
  std::vector<std::string> streams;  // "path size crc32", sorted
  std::vector<std::string> lines;
};

PeerResult RunPeer(const std::wstring& file, const std::wstring& work, const std::vector<std::wstring>& embedded = {}) {
  const std::wstring script = work + L"cfbpeer.py";
  {
    std::ofstream out(script.c_str(), std::ios::binary | std::ios::trunc);
    out << kPeerScript;
  }
  std::vector<std::string> args{UnixPath(script), UnixPath(file)};
  for (const std::wstring& e : embedded) args.push_back(UnixPath(e));
  PeerResult r;
  r.exit = RunHostProgram("/usr/bin/python3", args, work);  // Debian's, with its olefile
  std::istringstream log(ReadText(work + L"peer.log"));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.lines.push_back(line);
    if (line.rfind("stream ", 0) == 0) r.streams.push_back(line.substr(7));
  }
  return r;
}

// npm's cfb reader in the same form, when someone installed it beside the
// journey media (`npm install --prefix <media>/npm_peer cfb@1.2.2`): the tests
// download and run no code of their own accord.
constexpr char kNodePeerScript[] = R"JS(
const CFB = require('cfb');
const CRC = require('crc-32');
const fs = require('fs');
const file = CFB.read(fs.readFileSync(process.argv[2]), {type: 'buffer'});
const out = [];
file.FileIndex.forEach((e, i) => {
  if (e.type !== 2) return;
  const content = Buffer.from(e.content || []);
  out.push(file.FullPaths[i].replace(/^[^/]*\//, '') + ' ' + content.length + ' ' + (CRC.buf(content) >>> 0));
});
out.sort();
for (const line of out) console.log('stream ' + line);
)JS";

// The npm peers' folder the test run installs (TAVRO_NPM_PEERS), else one put
// beside the journey media by hand.
std::wstring NpmPeersFolder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_NPM_PEERS", folder, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(folder);
}
std::wstring NodeModules() {
  const std::wstring installed = NpmPeersFolder();
  return installed.empty() ? MediaFolder() + L"npm_peer\\node_modules" : installed + L"\\node_modules";
}
bool HasNodePeer() { return GetFileAttributesW((NodeModules() + L"\\cfb\\package.json").c_str()) != INVALID_FILE_ATTRIBUTES; }

PeerResult RunNodePeer(const std::wstring& file, const std::wstring& work) {
  const std::wstring script = work + L"cfbpeer.js";
  {
    std::ofstream out(script.c_str(), std::ios::binary | std::ios::trunc);
    out << kNodePeerScript;
  }
  PeerResult r;
  r.exit = RunHostProgram("/usr/bin/env", {"NODE_PATH=" + UnixPath(NodeModules()), "node", UnixPath(script), UnixPath(file)}, work);
  std::istringstream log(ReadText(work + L"peer.log"));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.lines.push_back(line);
    if (line.rfind("stream ", 0) == 0) r.streams.push_back(line.substr(7));
  }
  return r;
}

// Our reader's listing in the peer's form.
std::vector<std::string> OurStreams(const std::wstring& file) {
  CfbReader reader;
  std::vector<std::string> out;
  if (FAILED(reader.OpenFile(file.c_str()))) return out;
  std::function<void(uint32_t, const std::string&)> walk = [&](uint32_t storage, const std::string& prefix) {
    std::vector<uint32_t> children;
    reader.Children(storage, &children);
    for (uint32_t id : children) {
      const CfbEntry* e = reader.Entry(id);
      const std::string path = prefix + (prefix.empty() ? "" : "/") + Narrow(e->name);
      if (e->type == cfb::kStorage) {
        walk(id, path);
      } else if (e->type == cfb::kStream) {
        std::vector<uint8_t> bytes;
        reader.ReadStream(id, &bytes);
        out.push_back(path + " " + std::to_string(bytes.size()) + " " + std::to_string(Crc32(bytes)));
      }
    }
  };
  walk(CfbReader::kRootId, "");
  std::sort(out.begin(), out.end());
  return out;
}

// The system's structured storage (Wine's ole32 in this process) in the same form.
std::vector<std::string> SystemStreams(const std::wstring& file) {
  std::vector<std::string> out;
  IStorage* root = nullptr;
  if (FAILED(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root))) return out;
  std::function<void(IStorage*, const std::string&)> walk = [&](IStorage* storage, const std::string& prefix) {
    IEnumSTATSTG* items = nullptr;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &items))) return;
    STATSTG stat{};
    while (items->Next(1, &stat, nullptr) == S_OK) {
      const std::string path = prefix + (prefix.empty() ? "" : "/") + Narrow(stat.pwcsName);
      if (stat.type == STGTY_STORAGE) {
        IStorage* child = nullptr;
        if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child))) {
          walk(child, path);
          child->Release();
        }
      } else if (stat.type == STGTY_STREAM) {
        IStream* stream = nullptr;
        std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
        ULONG got = 0;
        if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
          if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
          stream->Release();
        }
        bytes.resize(got);
        out.push_back(path + " " + std::to_string(bytes.size()) + " " + std::to_string(Crc32(bytes)));
      }
      CoTaskMemFree(stat.pwcsName);
    }
    items->Release();
  };
  walk(root, "");
  root->Release();
  std::sort(out.begin(), out.end());
  return out;
}

bool ChooseType(HWND dialog, const std::wstring& part) {
  HWND combo = FindControl(dialog, cmb1);
  const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (int i = 0; i < count; ++i) {
    if (ComboItem(combo, i).find(part) == std::wstring::npos) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    return true;
  }
  return false;
}

std::string Describe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", tracks " + std::to_string(seen.trackCount) + ", events:";
  for (const EventSeen& e : seen.events)
    text += " " + Narrow(e.mediaPath.substr(e.mediaPath.find_last_of(L'\\') + 1)) +
            (e.trackType == QZTRACK_AUDIO ? " (audio " : " (video ") + std::to_string(e.start) + "+" +
            std::to_string(e.length) + " from " + std::to_string(e.mediaOffset) + " fades " + std::to_string(e.fadeIn) +
            "/" + std::to_string(e.fadeOut) + ")";
  return text;
}

// The project's source: picture tracks of cuts, a crossfade and a clip at
// half speed; a stereo sound track with a fade-in, half gain, a pan and a
// rising volume envelope, and one with a clip at double gain (the track
// takes it).
void WriteSource(const std::wstring& path, const std::wstring& tone, const std::wstring& clip) {
  aaftest::Fixture f;
  const auto toneMaster = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 2, false, 48000, 1, 96000);
  const auto clipMaster = f.AddFileMaster(L"Clip", aaftest::FileUrl(clip), 0, true, 30, 1, 60);
  f.AddComposition(L"Source");
  const aaftest::EffectSpec halfSpeed{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 1, 2};
  const aaftest::EffectSpec doubleSpeed{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 2, 1};
  f.AddPictureSlot(30, 1)
      .Clip(clipMaster, 1, 30, 0)
      .Filler(15)
      .Clip(clipMaster, 1, 20, 0, {halfSpeed})
      .Clip(clipMaster, 1, 10, 0, {doubleSpeed});
  f.AddPictureSlot(30, 1)
      .Filler(6)
      .Clip(clipMaster, 1, 24, 6)
      .Transition(12, 6, aaf::kOpVideoDissolve, L"Video Dissolve")
      .Clip(clipMaster, 1, 30, 0);
  const aaftest::EffectSpec half{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
  const aaftest::EffectSpec pan{aaf::kOpMonoAudioPan, L"Mono Audio Pan", aaf::kParamPan, 1, 4};
  // The first sound track's gain rises through its length (its volume envelope).
  const aaftest::EffectSpec ramp{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 0, 0,
                                 {{0, 1, 1, 2}, {1, 2, 1, 1}, {1, 1, 3, 2}}};
  for (uint32_t slot = 1; slot <= 2; ++slot)
    f.AddSoundSlot(48000, 1, {pan, ramp})
        .Filler(24000)
        .Filler(4800)
        .Transition(4800, 0, aaf::kOpMonoAudioDissolve, L"Mono Audio Dissolve")
        .Clip(toneMaster, slot, 36000, 12000, {half});
  const aaftest::EffectSpec twice{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 2, 1};
  for (uint32_t slot = 1; slot <= 2; ++slot)
    f.AddSoundSlot(48000, 1).Clip(toneMaster, slot, 12000, 0, {twice}).Filler(12000).Clip(toneMaster, slot, 24000, 48000);
  ASSERT_EQ(f.Save(path), S_OK);
}

// The program opens the files of its command line into a new project and saves it.
ProjectSeen OpenAndSave(const std::wstring& files, const std::wstring& project) {
  RunningProgram maker;
  maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  EXPECT_TRUE(maker.Start(files + L" -SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
  EXPECT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  EXPECT_EQ(maker.WaitForExit(), 0u);
  return ReadProject(project);
}

// The program imports the interchange file into a new project and saves it.
ProjectSeen ImportAndSave(const std::wstring& aafFile, const std::wstring& project) {
  return OpenAndSave(Quoted(aafFile), project);
}

// The program started on the project, idle, its boxes allowed.
void OpenIdle(RunningProgram& program, const std::wstring& project) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
}

// File > Save As, the type whose name holds `type`, the path typed, OK.
void SaveAsAaf(RunningProgram& program, const wchar_t* type, const std::wstring& path, bool embed) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  HWND embedBox = FindControl(dialog, 3750);
  ASSERT_NE(embedBox, nullptr) << "the embed box";
  EXPECT_FALSE(IsWindowEnabled(embedBox)) << "off for the project type";
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"exported.tav"));
  ASSERT_TRUE(ChooseType(dialog, type));
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(name) == L"exported.aaf"; }, 5000)) << Narrow(WindowText(name));
  const bool editProtocol = std::wstring(type).find(L"Edit Protocol") != std::wstring::npos;
  EXPECT_EQ(IsWindowEnabled(embedBox) != FALSE, editProtocol);
  EXPECT_FALSE(IsWindowEnabled(FindControl(dialog, 1426))) << "the copy box is for projects";
  if (embed) SendMessageW(embedBox, BM_CLICK, 0, 0);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
}

// Save As to the type, then until the file is there and no box is open.
void ExportAndWait(RunningProgram& program, const wchar_t* type, const std::wstring& path, bool embed) {
  ASSERT_NO_FATAL_FAILURE(SaveAsAaf(program, type, path, embed));
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(path) && program.OpenBox() == nullptr; })) << program.Failure();
}

bool Near(int64_t a, int64_t b, int64_t tolerance) { return std::llabs(a - b) <= tolerance; }

// The same levels and envelope points on every track (times within a unit).
void ExpectSameLevels(const ProjectSeen& a, const ProjectSeen& b, int64_t unit) {
  ASSERT_EQ(a.tracks.size(), b.tracks.size());
  for (size_t t = 0; t < a.tracks.size(); ++t) {
    const TrackSeen &x = a.tracks[t], &y = b.tracks[t];
    EXPECT_NEAR(x.volume, y.volume, 1e-6) << "track " << t;
    EXPECT_NEAR(x.pan, y.pan, 1e-6) << "track " << t;
    for (const auto& [mine, theirs] : {std::make_pair(&x.volumePoints, &y.volumePoints), std::make_pair(&x.panPoints, &y.panPoints)}) {
      ASSERT_EQ(mine->size(), theirs->size()) << "track " << t;
      for (size_t i = 0; i < mine->size(); ++i) {
        EXPECT_TRUE(Near((*mine)[i].time, (*theirs)[i].time, unit)) << "track " << t << " point " << i << ": "
                                                                     << (*mine)[i].time << " / " << (*theirs)[i].time;
        EXPECT_NEAR((*mine)[i].value, (*theirs)[i].value, 1e-6) << "track " << t << " point " << i;
      }
    }
  }
}

// The same events: kind, media, start and length (video within a frame,
// audio within a sample of the project's rates), where the take starts, fades.
void ExpectSameEvents(const ProjectSeen& a, const ProjectSeen& b, bool audioInFrames = false) {
  constexpr int64_t kFrame = kSecond * 1001 / 30000 + 1;
  const int64_t kSample = audioInFrames ? kFrame : kSecond / 44100 + 1;
  ASSERT_EQ(a.events.size(), b.events.size()) << Describe(a) << "\n" << Describe(b);
  std::vector<bool> used(b.events.size(), false);
  for (const EventSeen& e : a.events) {
    const int64_t unit = e.trackType == QZTRACK_VIDEO ? kFrame : kSample;
    bool found = false;
    for (size_t i = 0; i < b.events.size() && !found; ++i) {
      const EventSeen& o = b.events[i];
      if (used[i] || o.trackType != e.trackType || _wcsicmp(o.mediaPath.c_str(), e.mediaPath.c_str()) != 0) continue;
      if (!Near(o.start, e.start, unit) || !Near(o.length, e.length, 2 * unit) || !Near(o.mediaOffset, e.mediaOffset, 2 * unit) ||
          !Near(o.fadeIn, e.fadeIn, 2 * unit) || !Near(o.fadeOut, e.fadeOut, 2 * unit) || o.rate != e.rate)
        continue;
      used[i] = found = true;
    }
    EXPECT_TRUE(found) << "no match for " << (e.trackType == QZTRACK_VIDEO ? "video " : "audio ") << e.start << "+"
                       << e.length << "\n" << Describe(a) << "\n" << Describe(b);
  }
}

const std::vector<AafObject*>& Items(const AafObject* o, uint16_t pid) {
  static const std::vector<AafObject*> kNone;
  const std::vector<AafObject*>* list = o ? o->Collection(pid) : nullptr;
  return list ? *list : kNone;
}

std::wstring SlotName(const AafObject* slot) {
  std::wstring name;
  slot->String(aaf::kPidSlotName, &name);
  return name;
}

class AafExportJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

TEST_F(AafExportJourney, SaveAsAafWritesTheTimelineThatImportsBackAndPeersRead) {
  const std::wstring work = WorkFolder(L"AafExport");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring clip = Media(L"clip.mp4");
  const std::wstring source = work + L"source.aaf";
  const std::wstring project = work + L"project.tav";
  const std::wstring exported = work + L"exported.aaf";
  const std::wstring embedded = work + L"embedded.aaf";
  const std::wstring roundTrip = work + L"roundtrip.tav";
  const std::wstring legacy = work + L"legacy.aaf";
  const std::wstring legacyTrip = work + L"legacy.tav";
  ASSERT_NO_FATAL_FAILURE(WriteSource(source, tone, clip));
  const ProjectSeen original = ImportAndSave(source, project);
  ASSERT_TRUE(SUCCEEDED(original.opened)) << Describe(original);
  ASSERT_EQ(original.trackCount, 4) << Describe(original);
  ASSERT_EQ(original.events.size(), 8u) << Describe(original);
  // The picture clips at half and at double speed.
  std::multiset<double> rates;
  for (const EventSeen& e : original.events) rates.insert(e.rate);
  EXPECT_EQ(rates.count(0.5), 1u) << Describe(original);
  EXPECT_EQ(rates.count(2.0), 1u) << Describe(original);
  ASSERT_EQ(original.tracks.size(), 4u);
  EXPECT_EQ(original.tracks[2].volumePoints.size(), 3u) << "the first sound track's rising gain";

  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(OpenIdle(program, project));
    ASSERT_NO_FATAL_FAILURE(ExportAndWait(program, L"Edit Protocol", exported, false));
    ASSERT_NO_FATAL_FAILURE(ExportAndWait(program, L"Edit Protocol", embedded, true));
    ASSERT_NO_FATAL_FAILURE(ExportAndWait(program, L"Legacy", legacy, false));
    program.AllowBoxes(false);
    // Save As to an interchange file is an export: the project keeps its own file.
    EXPECT_NE(WindowText(program.Frame()).find(L"project"), std::wstring::npos) << Narrow(WindowText(program.Frame()));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_TRUE(FileExists(exported + L".export.log"));
  EXPECT_FALSE(FileExists(exported + L".exporting~"));

  // The peers see the streams our reader sees.
  const PeerResult peer = RunPeer(exported, work);
  ASSERT_EQ(peer.exit, 0u) << ReadText(work + L"peer.log");
  const std::vector<std::string> ours = OurStreams(exported);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(peer.streams, ours) << ReadText(work + L"peer.log");
  EXPECT_NE(std::find(peer.lines.begin(), peer.lines.end(), "reader olefile"), peer.lines.end())
      << "python3-olefile read nothing\n" << ReadText(work + L"peer.log");
  // Under the test run the peers' folder is installed first: a missing peer there is a fault.
  EXPECT_TRUE(NpmPeersFolder().empty() || HasNodePeer()) << "npm's cfb is not in " << Narrow(NodeModules());
  if (HasNodePeer()) {
    for (const std::wstring& file : {exported, embedded, legacy}) {
      const PeerResult node = RunNodePeer(file, work);
      EXPECT_EQ(node.exit, 0u) << ReadText(work + L"peer.log");
      EXPECT_EQ(node.streams, OurStreams(file)) << "npm's cfb on " << Narrow(file) << "\n" << ReadText(work + L"peer.log");
    }
  } else {
    std::printf("npm's cfb is not installed beside the journey media: that peer is left out\n");
  }
  CoInitialize(nullptr);
  EXPECT_EQ(SystemStreams(exported), ours) << "the system's structured storage";
  EXPECT_EQ(SystemStreams(embedded), OurStreams(embedded)) << "the system's structured storage";
  EXPECT_EQ(SystemStreams(legacy), OurStreams(legacy)) << "the system's structured storage";
  CoUninitialize();

  // The composition the timeline makes.
  AafStore store;
  ASSERT_EQ(store.Open(exported.c_str()), S_OK);
  const AafObject* content = store.Header()->Strong(aaf::kPidContent);
  std::set<std::vector<uint8_t>> masters;
  std::vector<const AafObject*> compositions;
  for (const AafObject* mob : Items(content, aaf::kPidMobs)) {
    std::vector<uint8_t> id(32);
    if (mob->Is(aaf::kMasterMob) && mob->MobId(aaf::kPidMobId, id.data())) masters.insert(id);
    if (mob->Is(aaf::kCompositionMob)) compositions.push_back(mob);
  }
  EXPECT_EQ(masters.size(), 2u) << "one master mob per media file";
  ASSERT_EQ(compositions.size(), 1u);
  const std::vector<AafObject*>& slots = Items(compositions[0], aaf::kPidSlots);
  ASSERT_EQ(slots.size(), 1u + 4u + 1u) << "the video slot, two stereo tracks, the time code";
  const AafObject* scope = slots[0]->Strong(aaf::kPidSegment);
  ASSERT_TRUE(scope && scope->Is(aaf::kNestedScope));
  const std::vector<AafObject*>& videoTracks = Items(scope, aaf::kPidScopeSlots);
  ASSERT_EQ(videoTracks.size(), 2u);
  // The last project video track comes first: the crossfade (the first track) is second.
  int transitions = 0;
  for (const AafObject* c : Items(videoTracks[1], aaf::kPidComponents)) {
    if (!c->Is(aaf::kTransition)) continue;
    ++transitions;
    int64_t length = 0, cut = 0;
    c->I64(aaf::kPidComponentLength, &length);
    c->I64(aaf::kPidCutPoint, &cut);
    EXPECT_GT(length, 0);
    EXPECT_EQ(cut, length / 2) << "a dissolve cuts at half its overlap";
  }
  EXPECT_EQ(transitions, 1);
  for (size_t i = 1; i <= 4; ++i) {
    uint32_t physical = 0;
    slots[i]->U32(aaf::kPidPhysicalTrackNumber, &physical);
    EXPECT_EQ(physical, i) << "slot " << i;
  }
  EXPECT_EQ(SlotName(slots[5]), L"timecode");
  // Every source clip of the composition plays a master mob of the file.
  size_t clips = 0;
  std::function<void(const AafObject*)> visit = [&](const AafObject* o) {
    if (o->Is(aaf::kSourceClip)) {
      std::vector<uint8_t> id(32);
      ASSERT_TRUE(o->MobId(aaf::kPidSourceId, id.data()));
      EXPECT_TRUE(masters.count(id)) << "a source clip that plays no master mob";
      ++clips;
    }
    for (const AafProperty& p : o->properties)
      for (const AafObject* child : p.objects) visit(child);
  };
  visit(compositions[0]);
  EXPECT_EQ(clips, 5u + 2u * 3u) << "the picture clips and each sound clip once per channel";

  // Imported back: the same events.
  const ProjectSeen back = ImportAndSave(exported, roundTrip);
  ASSERT_TRUE(SUCCEEDED(back.opened)) << Describe(back);
  EXPECT_EQ(back.trackCount, original.trackCount) << Describe(back);
  ExpectSameEvents(original, back);
  ExpectSameLevels(original, back, kSecond / 44100 + 1);
  // The legacy flavour counts sound in frames.
  const ProjectSeen legacyBack = ImportAndSave(legacy, legacyTrip);
  ASSERT_TRUE(SUCCEEDED(legacyBack.opened)) << Describe(legacyBack);
  EXPECT_EQ(legacyBack.trackCount, original.trackCount) << Describe(legacyBack);
  ExpectSameEvents(original, legacyBack, true);
  ExpectSameLevels(original, legacyBack, kSecond * 1001 / 30000 + 1);
  const PeerResult legacyPeer = RunPeer(legacy, work);
  EXPECT_EQ(legacyPeer.streams, OurStreams(legacy)) << ReadText(work + L"peer.log");
  EXPECT_NE(std::find(legacyPeer.lines.begin(), legacyPeer.lines.end(), "reader olefile"), legacyPeer.lines.end());

  // Embedded: the tone's bytes inside the file, as one source mob without a locator.
  const PeerResult embeddedPeer = RunPeer(embedded, work, {tone});
  ASSERT_EQ(embeddedPeer.exit, 0u) << ReadText(work + L"peer.log");
  EXPECT_EQ(embeddedPeer.streams, OurStreams(embedded)) << ReadText(work + L"peer.log");
  EXPECT_NE(std::find(embeddedPeer.lines.begin(), embeddedPeer.lines.end(), "reader olefile"), embeddedPeer.lines.end());
  EXPECT_NE(std::find(embeddedPeer.lines.begin(), embeddedPeer.lines.end(), "file True"), embeddedPeer.lines.end())
      << ReadText(work + L"peer.log");
  AafStore inside;
  ASSERT_EQ(inside.Open(embedded.c_str()), S_OK);
  int essence = 0;
  for (const AafObject* data : Items(inside.Header()->Strong(aaf::kPidContent), aaf::kPidEssenceDataSet)) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(inside.ReadStream(*data, aaf::kPidEssenceStream, &bytes), S_OK);
    EXPECT_EQ(bytes, ReadBytes(tone));
    ++essence;
  }
  EXPECT_EQ(essence, 1);
}

int64_t InUnits(int64_t time, int32_t num, int32_t den) {
  return den ? static_cast<int64_t>(std::llround(static_cast<double>(time) * num / den / kSecond)) : 0;
}

std::string FileNameOf(const std::wstring& path) { return Narrow(path.substr(path.find_last_of(L'\\') + 1)); }

// Two media files opened from the command line (one event each), the project
// saved as an interchange file from the Save As dialog, and the file read by
// the peer: one composition whose clips play the two files' master mobs at
// the events' positions, lengths and media offsets (a clip per channel),
// each master leading to a file source mob whose locator names its file.
TEST_F(AafExportJourney, TwoMediaEventsBecomeClipsOfTheirMasterMobsAtTheirPlaces) {
  const std::wstring work = WorkFolder(L"AafExportPeer");
  const std::wstring project = work + L"two events.tav";
  const std::wstring exported = work + L"two events.aaf";
  const ProjectSeen seen = OpenAndSave(Quoted(Media(L"tone.wav")) + L" " + Quoted(Media(L"tones48.wav")), project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  ASSERT_EQ(seen.events.size(), 2u) << Describe(seen);
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(OpenIdle(program, project));
    ASSERT_NO_FATAL_FAILURE(ExportAndWait(program, L"Edit Protocol", exported, false));
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const AafPeerReport peer = ReadWithAafPeer(exported, work);
  ASSERT_EQ(peer.exit, 0u) << peer.log;
  const std::vector<const PeerMob*> compositions = peer.MobsOf("composition");
  ASSERT_EQ(compositions.size(), 1u) << peer.log;
  const std::vector<const PeerMob*> masters = peer.MobsOf("master");
  ASSERT_EQ(masters.size(), 2u) << peer.log;
  EXPECT_NE(masters[0]->id, masters[1]->id);
  for (const PeerClip* clip : peer.ClipsOf(compositions[0]->id)) {
    const PeerMob* played = peer.Mob(clip->sourceMob);
    EXPECT_TRUE(played && played->kind == "master") << "a clip that plays no master mob: " << clip->sourceMob << "\n" << peer.log;
  }
  for (const EventSeen& e : seen.events) {
    const std::string file = FileNameOf(e.mediaPath);
    // The master whose clips lead to the file source mob that names the file.
    const PeerMob* master = nullptr;
    for (const PeerMob* m : masters)
      for (const PeerClip* c : peer.ClipsOf(m->id))
        if (const PeerMob* source = peer.Mob(c->sourceMob))
          for (const std::string& url : source->locators)
            if (source->kind == "source" && url.find(file) != std::string::npos) master = m;
    ASSERT_NE(master, nullptr) << "no master mob leads to " << file << "\n" << peer.log;
    int channels = 0;
    for (const PeerClip* clip : peer.ClipsOf(compositions[0]->id)) {
      if (clip->sourceMob != master->id) continue;
      ++channels;
      const PeerSlot* slot = peer.Slot(compositions[0]->id, clip->slot);
      ASSERT_NE(slot, nullptr);
      ASSERT_GT(slot->rateNum, 0);
      EXPECT_NEAR(clip->position, InUnits(e.start, slot->rateNum, slot->rateDen), 1) << file << "\n" << peer.log;
      EXPECT_NEAR(clip->length, InUnits(e.length, slot->rateNum, slot->rateDen), 1) << file << "\n" << peer.log;
      EXPECT_NEAR(clip->start, InUnits(e.mediaOffset, slot->rateNum, slot->rateDen), 1) << file << "\n" << peer.log;
      EXPECT_GE(slot->physical, 1u) << "a sound slot has its channel's number";
    }
    EXPECT_EQ(channels, 2) << "a clip per channel of the stereo file " << file << "\n" << peer.log;
  }
}

// The command line's Render As to an ".aaf" path exports the project opened
// before it (the program waits for the export, then exits); the peer reads
// the dictionary: each operation definition lists, as a weak set keyed by
// definition id, the parameter definitions its effects are given with, each
// of them in the dictionary, and each codec definition keeps its descriptor
// class as a weak reference and its data definitions as a weak vector.
TEST_F(AafExportJourney, RenderAsFromTheCommandLineExportsAnAafWhoseDefinitionsReferToEachOther) {
  const std::wstring work = WorkFolder(L"AafExportCommandLine");
  const std::wstring source = work + L"source.aaf";
  const std::wstring project = work + L"project.tav";
  const std::wstring exported = work + L"from the command line.aaf";
  ASSERT_NO_FATAL_FAILURE(WriteSource(source, Media(L"tone.wav"), Media(L"clip.mp4")));
  ASSERT_TRUE(SUCCEEDED(ImportAndSave(source, project).opened));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -RENDERAS:" + Quoted(exported) + L" -EXIT")) << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(exported)) << "the command line wrote no AAF file";
  // An export, not a project saved under the name: the file is an interchange file.
  AafStore store;
  ASSERT_EQ(store.Open(exported.c_str()), S_OK);

  const AafPeerReport peer = ReadWithAafPeer(exported, work);
  ASSERT_EQ(peer.exit, 0u) << peer.log;
  ASSERT_EQ(peer.MobsOf("composition").size(), 1u) << peer.log;
  ASSERT_FALSE(peer.parameterDefs.empty()) << "the gains and the dissolve have parameters\n" << peer.log;
  const std::set<std::string> parameters(peer.parameterDefs.begin(), peer.parameterDefs.end());
  std::set<std::string> listed;
  for (const PeerOperationDef& op : peer.operationDefs) {
    if (op.parameters.empty()) {
      EXPECT_EQ(op.form, 0u) << "an empty list is left out: " << op.id << "\n" << peer.log;
      continue;
    }
    EXPECT_EQ(op.form, static_cast<uint32_t>(aaf::kFormWeakSet)) << op.id << "\n" << peer.log;
    EXPECT_EQ(op.keyPid, static_cast<uint32_t>(aaf::kPidDefId)) << op.id;
    const std::set<std::string> own(op.parameters.begin(), op.parameters.end());
    EXPECT_EQ(own.size(), op.parameters.size()) << "a parameter listed twice by " << op.id << "\n" << peer.log;
    for (const std::string& key : op.parameters) {
      EXPECT_TRUE(parameters.count(key)) << op.id << " lists " << key << ", not in the dictionary\n" << peer.log;
      listed.insert(key);
    }
  }
  EXPECT_EQ(listed, parameters) << "every parameter definition is listed by the operation it is given with\n" << peer.log;

  const std::set<std::string> dataDefs(peer.dataDefs.begin(), peer.dataDefs.end());
  ASSERT_FALSE(peer.codecDefs.empty()) << peer.log;
  for (const PeerCodecDef& codec : peer.codecDefs) {
    EXPECT_EQ(codec.descriptorForm, static_cast<uint32_t>(aaf::kFormWeakRef)) << codec.id << "\n" << peer.log;
    EXPECT_EQ(codec.descriptorClass.size(), 32u) << codec.id;
    EXPECT_EQ(codec.dataForm, static_cast<uint32_t>(aaf::kFormWeakVector)) << codec.id << "\n" << peer.log;
    EXPECT_EQ(codec.dataKeyPid, static_cast<uint32_t>(aaf::kPidDefId)) << codec.id;
    ASSERT_EQ(codec.dataDefs.size(), 1u) << codec.id << "\n" << peer.log;
    EXPECT_TRUE(dataDefs.count(codec.dataDefs[0])) << codec.id << "'s data definition is not in the dictionary\n" << peer.log;
  }
}

TEST_F(AafExportJourney, ExportingOverAReadOnlyFileShowsTheMessageAndKeepsTheFile) {
  const std::wstring work = WorkFolder(L"AafExportReadOnly");
  const std::wstring source = work + L"source.aaf";
  const std::wstring project = work + L"project.tav";
  const std::wstring target = work + L"exported.aaf";
  ASSERT_NO_FATAL_FAILURE(WriteSource(source, Media(L"tone.wav"), Media(L"clip.mp4")));
  ASSERT_TRUE(SUCCEEDED(ImportAndSave(source, project).opened));
  const std::string before = "an earlier file that must stay";
  {
    std::ofstream out(target.c_str(), std::ios::binary | std::ios::trunc);
    out << before;
  }
  {
    std::ofstream out((target + L".export.log").c_str(), std::ios::binary | std::ios::trunc);
    out << "an older log";
  }
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenIdle(program, project));
  ASSERT_NO_FATAL_FAILURE(SaveAsAaf(program, L"Legacy", target, false));
  HWND box = nullptr;
  // The dialog asks first whether the file may be replaced.
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"already exists") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  program.ClickBoxButton(box, IDYES);
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"Cannot overwrite") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  EXPECT_NE(program.BoxText(box).find(L"exported.aaf"), std::wstring::npos);
  EXPECT_EQ(WindowText(box), L"AAF Export");
  program.ClickBoxButton(box, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(ReadText(target), before);
  EXPECT_EQ(ReadText(target + L".export.log"), "") << "a new, empty log";
  EXPECT_FALSE(FileExists(target + L".exporting~"));
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
