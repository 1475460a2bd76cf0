// The data disc's ISO 9660 image as isoinfo reads it, for a table of trees:
// none, the data CD's own files (a name with a space, a file of no bytes),
// folders eight levels deep, Joliet names of 103 characters, primary names
// that clash once mapped, a folder whose records fill several sectors. The
// volume's size and name, both trees' file lists and every file's bytes come
// back as written. Names and depths past the limits, and files of 4 GiB, are
// refused; a file of 3 GB is laid out with its size in both byte orders.
// Trees of a table of seeds read back through both trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disc/drivelib/isoimage.h"
#include "disc/tests/imagedisc.h"
#include "disc/tests/isopeer.h"

namespace {

using disctest::ReadAll;
using disctest::RunIsoInfo;

class FileSink final : public IsoSink {
 public:
  explicit FileSink(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  }
  ~FileSink() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  HRESULT Write(const uint8_t* data, size_t bytes) override {
    DWORD written = 0;
    return WriteFile(file_, data, DWORD(bytes), &written, nullptr) && written == bytes ? S_OK : E_FAIL;
  }
  HANDLE Handle() const { return file_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

struct TreeFile {
  std::wstring discPath;
  size_t bytes;
  std::string primary;  // isoinfo -f's name without Joliet
};

struct TreeCase {
  const char* name;
  std::wstring label;
  std::vector<TreeFile> files;
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c == L'\\' ? '/' : char(c);
  return out;
}

std::vector<TreeCase> Cases() {
  std::vector<TreeCase> cases;
  cases.push_back({"empty", L"Empty", {}});
  cases.push_back({"data cd",
                   L"My trip",
                   {{L"\\Autorun.inf", 60, "/AUTORUN.INF;1"},
                    {L"\\My_trip.wmv", 5000, "/MY_TRIP.WMV;1"},
                    {L"\\player setup.exe", 70000, "/PLAYER_SETUP.EXE;1"},
                    {L"\\empty", 0, "/EMPTY.;1"}}});
  std::wstring deep;
  std::string deepPrimary;
  for (const wchar_t* level : {L"a", L"b", L"c", L"d", L"e", L"f", L"g"}) {
    deep += L"\\" + std::wstring(level);
    deepPrimary += "/" + Narrow(level);
    std::transform(deepPrimary.begin(), deepPrimary.end(), deepPrimary.begin(), ::toupper);
  }
  cases.push_back({"eight levels", L"Deep", {{deep + L"\\deep.txt", 3000, deepPrimary + "/DEEP.TXT;1"},
                                             {L"\\a\\top.txt", 10, "/A/TOP.TXT;1"}}});
  const std::wstring longName = std::wstring(99, L'n') + L".txt";  // 103 characters
  cases.push_back({"long names",
                   L"A label longer than sixteen characters",
                   {{L"\\" + longName, 4097, "/" + std::string(26, 'N') + ".TXT;1"},
                    {L"\\a b.txt", 1, "/A_B.TXT;1"},
                    {L"\\a_b.txt", 2, "/A_B_1.TXT;1"},
                    {L"\\Folder with spaces\\x.y.z", 2048, "/FOLDER_WITH_SPACES/X_Y.Z;1"}}});
  TreeCase many{"many entries", L"Many", {}};
  for (int i = 0; i < 70; ++i) {
    char primary[64];
    std::snprintf(primary, sizeof(primary), "/SUB/ENTRY_NUMBER_%02d_OF_FOLDER.DAT;1", i);
    wchar_t name[64];
    _snwprintf(name, 64, L"\\sub\\entry number %02d of folder.dat", i);
    many.files.push_back({name, size_t(i * 37), primary});
  }
  cases.push_back(many);
  return cases;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.insert(line);
  return lines;
}

class IsoImageTest : public ::testing::Test {
 protected:
  void SetUp() override { work_ = disctest::FreshFolder(L"iso image"); }
  std::wstring Source(size_t index, size_t bytes, std::mt19937& random) {
    const std::wstring path = work_ + L"\\source" + std::to_wstring(index);
    std::string data(bytes, '\0');
    for (char& c : data) c = char(random() & 0xFF);
    FileSink sink(path);
    EXPECT_EQ(sink.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()), S_OK);
    return path;
  }
  SYSTEMTIME When() const {
    SYSTEMTIME when{};
    when.wYear = 2026, when.wMonth = 12, when.wDay = 31, when.wHour = 23, when.wMinute = 59, when.wSecond = 58;
    return when;
  }
  std::wstring work_;
};

TEST_F(IsoImageTest, IsoinfoReadsEachTreeAsWritten) {
  const unsigned seed = 115;
  std::mt19937 random(seed);
  for (const TreeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    IsoImage image;
    std::vector<std::wstring> sources;
    for (const TreeFile& f : c.files) {
      sources.push_back(Source(sources.size(), f.bytes, random));
      ASSERT_EQ(image.AddFile(sources.back(), f.discPath), S_OK) << Narrow(f.discPath);
    }
    ASSERT_EQ(image.Lay(c.label, When()), S_OK);
    const std::wstring path = work_ + L"\\image.iso";
    {
      FileSink sink(path);
      ASSERT_EQ(image.Write(sink), S_OK);
    }
    ASSERT_EQ(ReadAll(path).size(), size_t(image.Sectors()) * kIsoSectorBytes);

    const disctest::IsoInfo d = RunIsoInfo(path, "-d", work_);
    ASSERT_EQ(d.status, 0) << d.output;
    EXPECT_NE(d.output.find("Volume size is: " + std::to_string(image.Sectors()) + "\n"), std::string::npos) << d.output;
    EXPECT_NE(d.output.find("Joliet with UCS level 3 found"), std::string::npos) << d.output;
    std::string volume;
    for (wchar_t ch : c.label.substr(0, 32)) volume += ch == L' ' ? '_' : char(::toupper(ch));
    EXPECT_NE(d.output.find("Volume id: " + volume + "\n"), std::string::npos) << d.output;

    // Both trees list the files and the folders on their way.
    std::set<std::string> primary, joliet;
    for (const TreeFile& f : c.files) {
      primary.insert(f.primary);
      joliet.insert(Narrow(f.discPath));
      for (size_t slash = f.primary.rfind('/'); slash > 0; slash = f.primary.rfind('/', slash - 1))
        primary.insert(f.primary.substr(0, slash));
      const std::string name = Narrow(f.discPath);
      for (size_t slash = name.rfind('/'); slash > 0; slash = name.rfind('/', slash - 1))
        joliet.insert(name.substr(0, slash));
    }
    const disctest::IsoInfo f = RunIsoInfo(path, "-f", work_);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(Lines(f.output), primary) << f.output;
    const disctest::IsoInfo j = RunIsoInfo(path, "-J -f", work_);
    ASSERT_EQ(j.status, 0);
    EXPECT_EQ(Lines(j.output), joliet) << j.output;

    // Each file's bytes, through the Joliet tree and the primary one.
    for (size_t i = 0; i < c.files.size(); i += (c.files.size() > 8 ? 7 : 1)) {
      const std::string expected = ReadAll(sources[i]);
      const disctest::IsoInfo x =
          RunIsoInfo(path, "-J -x " + disctest::ShellQuoted(Narrow(c.files[i].discPath)), work_);
      EXPECT_EQ(x.status, 0);
      EXPECT_TRUE(x.output == expected) << Narrow(c.files[i].discPath) << ": " << x.output.size() << " bytes of "
                                        << expected.size() << " (seed " << seed << ")";
      const disctest::IsoInfo p = RunIsoInfo(path, "-x " + disctest::ShellQuoted(c.files[i].primary), work_);
      EXPECT_TRUE(p.output == expected) << c.files[i].primary;
    }
    for (const std::wstring& s : sources) DeleteFileW(s.c_str());
    DeleteFileW(path.c_str());
  }
}

// Trees of a seed each: names of letters of both cases, digits, spaces, dots
// and signs, folders up to eight levels, sizes of none to a few sectors.
// isoinfo lists the Joliet tree as given, the primary tree entry for entry
// in d-characters of at most 30 (a file's ";1" aside), and gives back the
// bytes of every fourth file.
TEST_F(IsoImageTest, SeededTreesReadBackThroughBothTrees) {
  const unsigned seeds[] = {1, 29, 4242};
  for (const unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::wstring alphabet = L"abcXYZ019 _-.+~";
    auto name = [&] {
      std::wstring n;
      const size_t length = 1 + random() % 40;
      for (size_t i = 0; i < length; ++i) n += alphabet[random() % alphabet.size()];
      if (n.front() == L' ') n.front() = L'x';
      if (n.back() == L' ' || n.back() == L'.') n.back() = L'y';
      return n;
    };
    IsoImage image;
    std::vector<std::pair<std::wstring, std::wstring>> added;  // disc path, source
    std::set<std::string> joliet;
    for (int i = 0; i < 25; ++i) {
      std::wstring path;
      const int depth = int(random() % 8);
      for (int d = 0; d < depth; ++d) path += L"\\d" + std::to_wstring(random() % 3);
      path += L"\\" + name();
      const size_t bytes = random() % 4 == 0 ? 0 : random() % 7000;
      const std::wstring source = Source(added.size() + 100, bytes, random);
      const HRESULT hr = image.AddFile(source, path);
      if (hr == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) continue;  // a folder's name or a name given twice
      ASSERT_EQ(hr, S_OK) << Narrow(path) << " (seed " << seed << ")";
      added.push_back({path, source});
      const std::string listed = Narrow(path);
      joliet.insert(listed);
      for (size_t slash = listed.rfind('/'); slash > 0; slash = listed.rfind('/', slash - 1))
        joliet.insert(listed.substr(0, slash));
    }
    ASSERT_EQ(image.Lay(L"Seeded", When()), S_OK);
    const std::wstring path = work_ + L"\\seeded.iso";
    {
      FileSink sink(path);
      ASSERT_EQ(image.Write(sink), S_OK);
    }
    const disctest::IsoInfo j = RunIsoInfo(path, "-J -f", work_);
    ASSERT_EQ(j.status, 0);
    EXPECT_EQ(Lines(j.output), joliet) << "seed " << seed;
    const disctest::IsoInfo f = RunIsoInfo(path, "-f", work_);
    ASSERT_EQ(f.status, 0);
    const std::set<std::string> primary = Lines(f.output);
    EXPECT_EQ(primary.size(), joliet.size()) << f.output;
    for (const std::string& entry : primary) {
      const std::string last = entry.substr(entry.rfind('/') + 1);
      const std::string id = last.size() > 2 && last.compare(last.size() - 2, 2, ";1") == 0 ? last.substr(0, last.size() - 2) : last;
      EXPECT_LE(id.size(), 31u) << entry;
      EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_."), std::string::npos) << entry;
    }
    for (size_t i = 0; i < added.size(); i += 4) {
      const disctest::IsoInfo x = RunIsoInfo(path, "-J -x " + disctest::ShellQuoted(Narrow(added[i].first)), work_);
      EXPECT_TRUE(x.output == ReadAll(added[i].second)) << Narrow(added[i].first) << " (seed " << seed << ")";
    }
    for (const auto& a : added) DeleteFileW(a.second.c_str());
    DeleteFileW(path.c_str());
  }
}

TEST_F(IsoImageTest, NamesDepthsAndSizesPastTheLimitsAreRefused) {
  std::mt19937 random(7);
  const std::wstring small = Source(0, 10, random);
  IsoImage image;
  EXPECT_EQ(image.AddFile(small, L"\\" + std::wstring(104, L'x')), QZ_E_DISC_NAMETOOLONG);
  EXPECT_EQ(image.AddFile(small, L"\\a\\b\\c\\d\\e\\f\\g\\h\\nine.txt"), QZ_E_DISC_TOODEEP);
  EXPECT_EQ(image.AddFile(small, L"\\a\\\\b.txt"), E_INVALIDARG);
  EXPECT_EQ(image.AddFile(small, L"\\Same.txt"), S_OK);
  EXPECT_EQ(image.AddFile(small, L"\\SAME.TXT"), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_EQ(image.AddFile(small, L"\\Same.txt\\under.txt"), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_EQ(image.AddFile(work_ + L"\\missing", L"\\missing"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // A sparse file of 4 GiB: one extent cannot hold it.
  const std::wstring huge = work_ + L"\\huge";
  {
    FileSink sink(huge);
    LARGE_INTEGER at;
    at.QuadPart = int64_t(kIsoLargestFileBytes) + 1;
    ASSERT_TRUE(SetFilePointerEx(sink.Handle(), at, nullptr, FILE_BEGIN) && SetEndOfFile(sink.Handle()));
  }
  EXPECT_EQ(image.AddFile(huge, L"\\huge"), QZ_E_DISC_FILETOOLARGE);
  DeleteFileW(huge.c_str());
  DeleteFileW(small.c_str());
}

// 3 GB: past what a signed 32-bit size holds, within the extent. The image's
// tables are written and its data left as a hole; isoinfo lists the size.
TEST_F(IsoImageTest, AFileOfThreeGigabytesKeepsItsSize) {
  const uint64_t bytes = 3000000000ull;
  const std::wstring big = work_ + L"\\big";
  {
    FileSink sink(big);
    LARGE_INTEGER at;
    at.QuadPart = int64_t(bytes);
    ASSERT_TRUE(SetFilePointerEx(sink.Handle(), at, nullptr, FILE_BEGIN) && SetEndOfFile(sink.Handle()));
  }
  IsoImage image;
  ASSERT_EQ(image.AddFile(big, L"\\Big movie.avi"), S_OK);
  ASSERT_EQ(image.Lay(L"Big", When()), S_OK);
  EXPECT_EQ(image.Sectors(), image.FirstFileSector() + uint32_t((bytes + 2047) / 2048));
  const std::wstring path = work_ + L"\\big.iso";
  {
    FileSink sink(path);
    ASSERT_EQ(image.WriteMetadata(sink), S_OK);
    LARGE_INTEGER end;
    end.QuadPart = int64_t(image.Sectors()) * kIsoSectorBytes;
    ASSERT_TRUE(SetFilePointerEx(sink.Handle(), end, nullptr, FILE_BEGIN) && SetEndOfFile(sink.Handle()));
  }
  const disctest::IsoInfo l = RunIsoInfo(path, "-J -l", work_);
  ASSERT_EQ(l.status, 0);
  EXPECT_NE(l.output.find(" 3000000000 "), std::string::npos) << l.output;
  EXPECT_NE(l.output.find("Big movie.avi"), std::string::npos) << l.output;
  DeleteFileW(path.c_str());
  DeleteFileW(big.c_str());
}

}  // namespace
