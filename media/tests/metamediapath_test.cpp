/*
 * Exercises the reading, building and prefix functions for "META:\" pseudo paths, with GoogleTest
 * on Windows. Tables of fixed paths pin down what parsing yields, and building from a parsed
 * record must give the same text back. A loop over buffer sizes then checks how building reports a
 * cut. The last test damages valid paths at random and places each just before an unreadable page,
 * so that reading too far faults, while a vectored handler prints the case from a shared global
 * buffer. That buffer therefore has to be filled before the parse it describes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "media/readers/metamediapath.h"

namespace {

// One row of the parse table. Rows are filled by position, so a field added or moved here shifts
// the values in all of them.
struct ParseCase {
  const char* what;
  const wchar_t* path;
  HRESULT result;
  // In the rows below, 1 is a generator, 2 an image sequence and 3 a sub-clip. Refused rows carry
  // 0, which is not compared.
  int32_t kind;
  const wchar_t* name;
  int64_t number;
  // Holds -1 when the path gives no variant, so that an absent one differs from "[0]".
  int32_t variant;
  int32_t rangeCount;
  int64_t start0, start1, length;
  int32_t reversed, layoutMode;
};

TEST(MetaMediaPath, ParsesEveryKindAndRefusesMalformedPaths) {
  // For example, "[5|6|7][9][1][2:0:0:0:0:0:0]" gives starts 5 and 6 with rangeCount 2, drops the
  // 7, then gives length 9, reversed 1 and layout mode 2. Generator names keep their outer braces,
  // while those of the other kinds lose them.
  const ParseCase cases[] = {
      {"generated with variant", L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (12)[3]", S_OK, 1,
       L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}", 12, 3, 0, 0, 0, 0, 0, 0},
      {"generated without variant", L"META:\\Video Generator\\{X} (2)", S_OK, 1, L"{X}", 2, -1, 0, 0, 0, 0, 0, 0},
      {"leading part of a kind word", L"META:\\Video\\{B9} (7)", S_OK, 1, L"{B9}", 7, -1, 0, 0, 0, 0, 0, 0},
      {"image sequence", L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]", S_OK, 2, L"C:\\img\\f0001.png", 1,
       -1, 0, 0, 0, 0, 0, 0},
      {"sub-clip", L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]", S_OK, 3,
       L"C:\\clips\\a.avi", 3, -1, 1, 0, 0, 50000000, 0, 0},
      {"two starts, a third ignored", L"META:\\SubClip\\{C:\\a|C:\\b} (1)[5|6|7][9][1][2:0:0:0:0:0:0]", S_OK, 3,
       L"C:\\a|C:\\b", 1, -1, 2, 5, 6, 9, 1, 2},
      {"nested pseudo source keeps its braces",
       L"META:\\SubClip\\{META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]} (4)[1][2][0][0:0:0:0:0:0:0]", S_OK, 3,
       L"META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]", 4, -1, 1, 1, 0, 2, 0, 0},
      {"white space after brackets", L"META:\\SubClip\\{C:\\a} (2)[ 10][ 20][ 1][ 3:1]", S_OK, 3, L"C:\\a", 2, -1, 1,
       10, 0, 20, 1, 3},
      {"negative numbers", L"META:\\SubClip\\{C:\\a} (-2)[-10][-20][0][0]", S_OK, 3, L"C:\\a", -2, -1, 1, -10, 0,
       -20, 0, 0},
      {"overflowing number is clamped", L"META:\\Video Generator\\{X} (99999999999999999999999)", S_OK, 1, L"{X}",
       INT64_MAX, -1, 0, 0, 0, 0, 0, 0},
      {"missing closing brace runs to the end", L"META:\\SubClip\\{C:\\unterminated", S_OK, 3, L"C:\\unterminated", 0,
       -1, 0, 0, 0, 0, 0, 0},
      {"fields absent", L"META:\\SubClip\\{C:\\a}", S_OK, 3, L"C:\\a", 0, -1, 0, 0, 0, 0, 0, 0},
      {"empty body", L"META:\\Image Sequence\\", S_OK, 2, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"lower-case prefix", L"meta:\\SubClip\\{C:\\a} (1)", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"no backslash after the kind", L"META:\\SubClip", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"unknown kind", L"META:\\Nothing\\x", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"kind word longer than any", L"META:\\SubClips\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"empty kind word", L"META:\\\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"kind compared case-sensitively", L"META:\\subclip\\{x}", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
      {"plain file", L"C:\\plain.avi", E_INVALIDARG, 0, L"", 0, -1, 0, 0, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    MetaMediaDescriptor d;
    EXPECT_EQ(MetaMediaPath_Parse(c.path, &d), c.result) << c.what;
    // A refused path promises nothing about the record here, so the remaining columns of such a
    // row are fillers.
    if (FAILED(c.result)) continue;
    EXPECT_EQ(d.kind, c.kind) << c.what;
    EXPECT_STREQ(d.name, c.name) << c.what;
    EXPECT_EQ(d.number, c.number) << c.what;
    EXPECT_EQ(d.variant, c.variant) << c.what;
    EXPECT_EQ(d.rangeCount, c.rangeCount) << c.what;
    EXPECT_EQ(d.starts[0], c.start0) << c.what;
    EXPECT_EQ(d.starts[1], c.start1) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
    EXPECT_EQ(d.reversed, c.reversed) << c.what;
    EXPECT_EQ(d.layout.mode, c.layoutMode) << c.what;
  }
  MetaMediaDescriptor d;
  EXPECT_EQ(MetaMediaPath_Parse(nullptr, &d), E_POINTER);
  // The prefix needs its backslash too: "META:" alone is not a pseudo path.
  EXPECT_FALSE(IsMetaMediaPath(L"META:"));
  EXPECT_FALSE(IsMetaMediaPath(nullptr));
}

// These paths are already in the exact form the builder writes, without extra spaces or a third
// start, so the comparison can be on the whole text. The unequal layout numbers 2:3:4:5:6 would
// show up fields written in the wrong order.
TEST(MetaMediaPath, BuildsTheTextsItParses) {
  const wchar_t* paths[] = {
      L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (12)[3]",
      L"META:\\Video Generator\\{X} (2)",
      L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
      L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]",
      L"META:\\SubClip\\{C:\\a|C:\\b} (1)[5|6][9][1][2:3:4:5:6:1:1]",
      L"META:\\SubClip\\{META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]} (4)[1][2][0][0:0:0:0:0:0:0]",
  };
  for (const wchar_t* path : paths) {
    MetaMediaDescriptor d;
    ASSERT_EQ(MetaMediaPath_Parse(path, &d), S_OK);
    wchar_t built[600];
    EXPECT_EQ(MetaMediaPath_BuildFromParsed(&d, 600, built), S_OK);
    EXPECT_STREQ(built, path);
  }
}

TEST(MetaMediaPath, BuildingReportsCutsAndNeverOverruns) {
  // Zeroed so that the first start, the reversed flag and the seven layout numbers come out as the
  // zeros in the expected text.
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaSubClip;
  // MetaMediaPath_Build writes the name as it stands, so the braces are part of it here.
  // MetaMediaPath_BuildFromParsed, by contrast, puts back the braces that parsing removed.
  lstrcpyW(d.name, L"{C:\\clips\\a.avi}");
  d.number = 3;
  d.rangeCount = 1;
  d.length = 50000000;
  const std::wstring full = L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]";
  // The full text has 65 characters, so capacities run from 1 to 67, and 66 is the first that also
  // holds the terminator.
  for (int capacity = 1; capacity <= static_cast<int>(full.size()) + 2; ++capacity) {
    wchar_t text[100];
    // Refilled on every pass, so that the character just past the capacity shows whether this call
    // wrote there.
    wmemset(text, L'#', 100);
    const HRESULT hr = MetaMediaPath_Build(&d, capacity, text);
    const int written = lstrlenW(text);
    EXPECT_LT(written, capacity) << capacity;
    EXPECT_EQ(text[capacity], L'#') << capacity;  // nothing past the capacity
    EXPECT_EQ(full.compare(0, written, text), 0) << capacity;
    // 14 characters of prefix, then 16 of name with its braces.
    const int afterName = 14 + 16;
    // Up to 14 the prefix itself is cut, giving S_FALSE. From 15 to 31 the prefix fits but nothing
    // is left after the name and terminator, giving E_INVALIDARG. From 32 to 65 the numbers are
    // cut, giving S_FALSE again. In all of these the buffer still holds a terminated leading part
    // of the full text.
    const HRESULT expected = capacity > static_cast<int>(full.size()) ? S_OK
                             : capacity <= 14                          ? S_FALSE
                             : capacity <= afterName + 1               ? E_INVALIDARG
                                                                       : S_FALSE;
    EXPECT_EQ(hr, expected) << capacity;
  }
  d.kind = 0;
  wchar_t text[20];
  EXPECT_EQ(MetaMediaPath_Build(&d, 20, text), E_INVALIDARG);
  EXPECT_EQ(MetaMediaPath_Build(nullptr, 20, text), E_POINTER);
}

TEST(MetaMediaPath, PrefixesAndLegacyGeneratorNames) {
  wchar_t text[64];
  int remaining = 0;
  // The result leaves out the terminator, and the remaining count still includes its place: 64 -
  // 21 = 43.
  EXPECT_EQ(MetaMediaPath_WritePrefix(kMetaMediaImageSequence, text, 64, &remaining), 21);
  EXPECT_STREQ(text, L"META:\\Image Sequence\\");
  EXPECT_EQ(remaining, 43);
  // An unknown kind writes an empty string, so the earlier prefix does not linger in the buffer.
  EXPECT_EQ(MetaMediaPath_WritePrefix(9, text, 64, &remaining), 0);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 64, L"C:\\a.avi"), S_OK);
  EXPECT_STREQ(text, L"META:\\SubClip\\{C:\\a.avi}");
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 64, nullptr), S_OK);
  EXPECT_STREQ(text, L"META:\\SubClip\\");
  // Ten places hold nine characters and the terminator, hence "META:\Sub".
  EXPECT_EQ(MetaMediaPath_SubClipPrefix(text, 10, L"C:\\a.avi"), S_FALSE);
  EXPECT_STREQ(text, L"META:\\Sub");
  // Old names match whatever their case and with or without braces, but have to be whole:
  // "Surface", which ends both known names, finds nothing.
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"text surface"), L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}");
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"Test Pattern Surface"), L"{6D45EE23-8B30-11d2-95F5-00C04F8EDC2D}");
  EXPECT_STREQ(MetaMediaPath_LegacyGeneratorId(L"{Text Surface}"), L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}");
  EXPECT_EQ(MetaMediaPath_LegacyGeneratorId(L"Surface"), nullptr);
}

// What a mutated path reads as, named when the parse faults (an access to the
// guard page after the text) so that the failure names its seed.
char g_metaMutationCase[96];

LONG CALLBACK MetaMutationNameFault(EXCEPTION_POINTERS* fault) {
  if (fault->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
    std::fprintf(stderr, "pseudo path parse faulted at %s\n", g_metaMutationCase);
  // Passes the fault on, so it still ends the test as it would without the handler.
  return EXCEPTION_CONTINUE_SEARCH;
}

// A text whose terminator is the last character before a page that cannot be
// read, so that a parse reading past its end faults.
class GuardedText {
 public:
  GuardedText() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    // Two pages in one block: the first is for text, the second loses all access below.
    block_ = static_cast<BYTE*>(VirtualAlloc(nullptr, page_ * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (block_) VirtualProtect(block_ + page_, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedText() {
    if (block_) VirtualFree(block_, 0, MEM_RELEASE);
  }
  bool Ready() const { return block_ != nullptr; }
  // Needs Ready() to be true and the text with its terminator to fit in one page. Every call
  // writes over the same page end, so the pointer from an earlier call then shows the newer text.
  const wchar_t* Place(const std::wstring& text) {
    wchar_t* end = reinterpret_cast<wchar_t*>(block_ + page_);
    wchar_t* start = end - (text.size() + 1);
    wmemcpy(start, text.c_str(), text.size() + 1);
    return start;
  }

 private:
  DWORD page_ = 0;
  BYTE* block_ = nullptr;
};

// True when the braces of a parsed name close as they open, so that the name
// put back in braces is read back whole.
bool MetaNameBracesClose(const wchar_t* name, bool generator) {
  const int length = lstrlenW(name);
  if (generator) {
    // The first closing brace must also be the last character: "{X}" passes, "{X}a}" does not.
    for (int i = 0; i < length; ++i)
      if (name[i] == L'}') return i == length - 1;
    return false;
  }
  int depth = 0;
  for (int i = 0; i < length; ++i) {
    if (name[i] == L'{') ++depth;
    // Stops at a brace that closes nothing, so "a}b{" fails although its counts agree.
    if (name[i] == L'}' && --depth < 0) return false;
  }
  return depth == 0;
}

// Paths of every kind damaged by a seed table of character changes: the parse
// never reads past the terminator, answers S_OK or E_INVALIDARG, keeps its
// fields in their ranges, and a path it accepts, built again, reads back as
// the same text.
TEST(MetaMediaPath, MutatedPathsParseSafelyAndBuildBackStable) {
  const wchar_t* originals[] = {
      L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (12)[3]",
      L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
      L"META:\\SubClip\\{C:\\a|C:\\b} (1)[5|6][9][1][2:3:4:5:6:1:1]",
      L"META:\\SubClip\\{META:\\Image Sequence\\{C:\\f1.png} (1)[2][0]} (4)[1][2][0][0:0:0:0:0:0:0]",
  };
  const wchar_t kPieces[] = L"{}[]()|:\\ -+0123456789aMETA";
  const int kRounds = 400;
  const uint32_t seeds[] = {1, 7, 42, 1234, 99991};
  GuardedText guarded;
  ASSERT_TRUE(guarded.Ready());
  PVOID handler = AddVectoredExceptionHandler(1, MetaMutationNameFault);
  // Every cut of every path: the text may end anywhere.
  for (const wchar_t* original : originals) {
    const std::wstring whole = original;
    // Includes the empty text and, at the last step, the whole path.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      std::snprintf(g_metaMutationCase, sizeof(g_metaMutationCase), "a cut after %u characters", unsigned(cut));
      MetaMediaDescriptor d;
      const HRESULT hr = MetaMediaPath_Parse(guarded.Place(whole.substr(0, cut)), &d);
      ASSERT_TRUE(hr == S_OK || hr == E_INVALIDARG) << g_metaMutationCase << " of " << cut;
    }
  }
  for (uint32_t seed : seeds) {
    // Numbers are drawn straight from the engine, whose sequence the C++ standard fixes, so a seed
    // repeats its run. The engine carries on between rounds, so reaching round 50 means replaying
    // those before it.
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
      std::snprintf(g_metaMutationCase, sizeof(g_metaMutationCase), "seed %u round %d", seed, round);
      std::wstring text = originals[random() % std::size(originals)];
      const int edits = 1 + static_cast<int>(random() % 4);
      // An edit can empty the text, and the modulo below would then divide by zero.
      for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        // The minus one leaves out the array's own terminator, which would otherwise end the path
        // early.
        const wchar_t piece = kPieces[random() % (std::size(kPieces) - 1)];
        switch (random() % 4) {
          case 0: text.erase(at, 1); break;
          case 1: text.insert(at, 1, piece); break;
          case 2: text[at] = piece; break;
          default: text.resize(at); break;
        }
      }
      if (random() % 8 == 0) text.insert(text.size() / 2, 300, L'{');  // a name longer than the record
      MetaMediaDescriptor d;
      const HRESULT hr = MetaMediaPath_Parse(guarded.Place(text), &d);
      ASSERT_TRUE(hr == S_OK || hr == E_INVALIDARG) << g_metaMutationCase << " " << hr;
      if (FAILED(hr)) continue;
      ASSERT_TRUE(IsMetaMediaPath(text.c_str())) << g_metaMutationCase;
      ASSERT_TRUE(d.kind >= kMetaMediaGenerator && d.kind <= kMetaMediaSubClip) << g_metaMutationCase;
      ASSERT_LT(lstrlenW(d.name), kMetaMediaNameChars) << g_metaMutationCase;
      ASSERT_TRUE(d.rangeCount >= 0 && d.rangeCount <= kMetaMediaMaxStarts) << g_metaMutationCase;
      // A name such as "a}b" put back in braces would end at its first closing brace, so no stable
      // text can be expected.
      if (!MetaNameBracesClose(d.name, d.kind == kMetaMediaGenerator)) continue;
      wchar_t built[1024];
      ASSERT_EQ(MetaMediaPath_BuildFromParsed(&d, 1024, built), S_OK) << g_metaMutationCase;
      MetaMediaDescriptor again;
      ASSERT_EQ(MetaMediaPath_Parse(guarded.Place(built), &again), S_OK) << g_metaMutationCase;
      wchar_t rebuilt[1024];
      ASSERT_EQ(MetaMediaPath_BuildFromParsed(&again, 1024, rebuilt), S_OK) << g_metaMutationCase;
      // Compared with the first built text, not the damaged one: "[ 10]" reads as 10 and need not
      // be built with its space.
      EXPECT_STREQ(rebuilt, built) << g_metaMutationCase;
      EXPECT_EQ(again.kind, d.kind) << g_metaMutationCase;
      EXPECT_STREQ(again.name, d.name) << g_metaMutationCase;
      EXPECT_EQ(again.number, d.number) << g_metaMutationCase;
    }
  }
  RemoveVectoredExceptionHandler(handler);
}

}  // namespace
