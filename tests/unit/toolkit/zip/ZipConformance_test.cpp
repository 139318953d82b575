// Archives made by the standard tools, extracted by our engine and by Info-ZIP unzip: the two trees
// must match byte for byte (and match the tree that was packed). Then odd and damaged archives built
// byte by byte, in a table of what unzip, bsdtar, Python's zipfile and we make of each.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/FakeUi.h"
#include "posix/PosixFileSystem.h"
#include "toolkit/TZipMaster.h"
#include "toolkit/ZipTexts.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every folder ("name/") and file ("name" -> content) below root, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    if (item.is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadFile(item.path());
    }
  }
  return tree;
}

std::string Describe(const std::map<std::string, std::string>& a,
                     const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, content] : a) {
    auto it = b.find(name);
    if (it == b.end())
      out += "  only in the first: " + name + "\n";
    else if (it->second != content)
      out += "  content differs: " + name + "\n";
  }
  for (const auto& [name, content] : b)
    if (!a.count(name)) out += "  only in the second: " + name + "\n";
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qf-zip-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Extraction {
  bool whole = false;
  std::vector<std::string> errors;
  std::int64_t total = -1;
  std::int64_t done = 0;
};

Extraction ExtractWithEngine(const fs::path& archive, const fs::path& target) {
  fs::create_directories(target);
  const fs::path cwd = fs::current_path();
  PosixFileSystem files;
  FakeUi ui;
  TZipMaster zip(files, ui);
  Extraction result;
  zip.OnProgress = [&](TZipMaster&, ProgressType type, const std::string&, std::int64_t size) {
    if (type == ProgressType::ProgrTotalBytes) result.total = size;
    if (type == ProgressType::ProgrBytesDone) result.done += size;
  };
  zip.OnMessage = [&](TZipMaster&, std::int32_t code, const std::string& text) {
    result.errors.push_back(std::to_string(code) + " " + text);
  };
  ui.onShowMessage = [&](const std::string& text) { result.errors.push_back("box " + text); };
  zip.SetZipFilename(archive.string());
  zip.ExtrBaseDir = target.string();
  result.whole = zip.RunExtraction();
  fs::current_path(cwd);  // the component leaves the target as the current folder
  return result;
}

// `v` as `bytes` little-endian bytes.
std::string Le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(i < 8 ? v >> (8 * i) : 0);
  return out;
}

std::string Prose(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"pluma ", "ciénaga ", "Tarnwick ", "juego ", "archivo ", "carpeta\n"};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < size) s += kWords[random() % 6];
  s.resize(size);
  return s;
}

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// The tree every tool packs: small and empty files, an empty folder, UTF-8 names, deep folders, a
// file larger than one output chunk that deflates, and one that does not (so zip stores it).
void MakeGameTree(const fs::path& root) {
  WriteFile(root / "readme.txt", "Quillfen\r\n");
  WriteFile(root / "vacío.txt", "");
  WriteFile(root / "uno.bin", "\x01");
  WriteFile(root / "datos" / "ñandú.txt", "¿Qué tal?\n");
  fs::create_directories(root / "datos" / "vacía");
  WriteFile(root / "datos" / "niveles" / "1" / "mapa.txt", Prose(700 * 1024, 7));
  WriteFile(root / "datos" / "ruido.bin", Noise(300 * 1024, 8));
}

class ZipConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not on PATH";
    source_ = temp_.path() / "src";
    MakeGameTree(source_);
  }

  // Packs with `command` (run inside the source folder, %s = the archive), then extracts both ways.
  void Check(const std::string& name, const std::string& command, bool matchesSource = true) {
    const fs::path archive = temp_.path() / (name + ".zip");
    std::string cmd = command;
    cmd.replace(cmd.find("%s"), 2, Quote(archive));
    ASSERT_EQ(Shell("cd " + Quote(source_) + " && (" + cmd + ") >/dev/null 2>&1"), 0) << name << ": " << cmd;

    const fs::path ours = temp_.path() / (name + "-ours");
    const fs::path theirs = temp_.path() / (name + "-unzip");
    const Extraction result = ExtractWithEngine(archive, ours);
    EXPECT_TRUE(result.whole) << name;
    EXPECT_TRUE(result.errors.empty()) << name << ": " << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_EQ(result.done, result.total) << name << ": the reports add up to the total";
    fs::create_directories(theirs);
    ASSERT_EQ(Shell("unzip -o -q " + Quote(archive) + " -d " + Quote(theirs)), 0) << name;

    const auto ourTree = Tree(ours);
    const auto theirTree = Tree(theirs);
    EXPECT_TRUE(ourTree == theirTree) << name << ": engine vs unzip\n" << Describe(ourTree, theirTree);
    if (matchesSource) {
      const auto sourceTree = Tree(source_);
      EXPECT_TRUE(ourTree == sourceTree) << name << ": engine vs packed tree\n"
                                         << Describe(ourTree, sourceTree);
    }
  }

  TempFolder temp_;
  fs::path source_;
};

TEST_F(ZipConformance, InfoZipZip) {
  if (!OnPath("zip")) GTEST_SKIP() << "zip is not on PATH";
  Check("zip-deflate", "zip -r -q %s .");
  Check("zip-stored", "zip -r -q -0 %s .");
  Check("zip-zip64", "zip -r -q -fz %s .");  // ZIP64 records and extra fields, small values
  // Written to a pipe, zip cannot seek back: every entry gets a data descriptor.
  Check("zip-streamed", "zip -r -q - . | cat > %s");
}

TEST_F(ZipConformance, SevenZip) {
  if (!OnPath("7z")) GTEST_SKIP() << "7z is not on PATH";
  Check("7z-deflate", "7z a -tzip -bd -y %s .");
  Check("7z-stored", "7z a -tzip -mx=0 -bd -y %s .");
}

TEST_F(ZipConformance, Bsdtar) {
  if (!OnPath("bsdtar")) GTEST_SKIP() << "bsdtar is not on PATH";
  Check("bsdtar-deflate", "bsdtar --format zip -cf %s .");  // data descriptors, "./" names
  Check("bsdtar-stored", "bsdtar --format zip --options zip:compression=store -cf %s .");
}

constexpr const char* kPythonPack = R"PY(
import os, sys, zipfile
out, stored, stream = sys.argv[1], sys.argv[2] == 'stored', sys.argv[3] == 'stream'
method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
class Pipe:  # not seekable: zipfile writes data descriptors
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(out, 'wb') as raw:
    with zipfile.ZipFile(Pipe(raw) if stream else raw, 'w', method) as z:
        for folder, dirs, files in os.walk('.'):
            dirs.sort()
            for d in dirs:
                path = os.path.join(folder, d)[2:]
                if not os.listdir(path): z.write(path)
            for f in sorted(files): z.write(os.path.join(folder, f)[2:])
)PY";

TEST_F(ZipConformance, PythonZipfile) {
  if (!OnPath("python3")) GTEST_SKIP() << "python3 is not on PATH";
  const fs::path script = temp_.path() / "pack.py";
  WriteFile(script, kPythonPack);
  Check("python-deflate", "python3 " + Quote(script) + " %s deflate file");
  Check("python-stored", "python3 " + Quote(script) + " %s stored file");
  Check("python-streamed", "python3 " + Quote(script) + " %s deflate stream");
}

// ZIP64 where it is needed: more entries than the end record can count, and data past 4 GiB.
TEST_F(ZipConformance, Zip64WithManyEntriesAndOffsetsPast4GiB) {
  if (!OnPath("python3")) GTEST_SKIP() << "python3 is not on PATH";
  const fs::path script = temp_.path() / "zip64.py";
  WriteFile(script, R"PY(
import sys, zipfile
many, sparse = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(many, 'w') as z:
    for i in range(65600):
        z.writestr('muchos/%02d/%05d.txt' % (i // 1000, i), '' if i % 3 else str(i))
# The second entry starts 5 GiB in; the gap stays a hole in the file, so it costs no disk.
with open(sparse, 'wb') as raw:
    with zipfile.ZipFile(raw, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('antes.txt', 'primero\n' * 100)
        z.start_dir = 5 << 30
        z.writestr('después/tras.txt', 'segundo\n' * 100)
)PY");
  const fs::path many = temp_.path() / "many.zip";
  const fs::path sparse = temp_.path() / "sparse.zip";
  ASSERT_EQ(Shell("python3 " + Quote(script) + " " + Quote(many) + " " + Quote(sparse)), 0);
  ASSERT_GT(fs::file_size(sparse), 5ull << 30);

  for (const fs::path& archive : {many, sparse}) {
    const std::string name = archive.stem().string();
    const fs::path ours = temp_.path() / (name + "-ours");
    const fs::path theirs = temp_.path() / (name + "-unzip");
    const Extraction result = ExtractWithEngine(archive, ours);
    EXPECT_TRUE(result.whole) << name << ": " << (result.errors.empty() ? "" : result.errors[0]);
    fs::create_directories(theirs);
    ASSERT_EQ(Shell("unzip -o -q " + Quote(archive) + " -d " + Quote(theirs)), 0) << name;
    const auto ourTree = Tree(ours);
    const auto theirTree = Tree(theirs);
    EXPECT_TRUE(ourTree == theirTree) << name << "\n" << Describe(ourTree, theirTree);
    EXPECT_GE(ourTree.size(), name == "many" ? 65600u : 3u) << name;
  }
}

// A real archive, then damaged: the user is told which entry, and its file is not left behind.
TEST_F(ZipConformance, DamagedRealArchives) {
  if (!OnPath("zip")) GTEST_SKIP() << "zip is not on PATH";
  const fs::path archive = temp_.path() / "game.zip";
  ASSERT_EQ(Shell("cd " + Quote(source_) + " && zip -r -q -X " + Quote(archive) +
                  " readme.txt datos/ruido.bin datos/niveles/1/mapa.txt"),
            0);
  const std::string good = ReadFile(archive);
  // Where ruido.bin's data lies: zip stores it, so its bytes are there as they are.
  const std::string noise = ReadFile(source_ / "datos" / "ruido.bin");
  const std::size_t noiseAt = good.find(noise.substr(0, 64));
  ASSERT_NE(noiseAt, std::string::npos);

  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> errors;
    std::vector<std::string> files;  // what is left under the target
  };
  std::string flipped = good;
  flipped[noiseAt + 5000] ^= 0x01;
  std::string cutInData = good.substr(0, noiseAt + 1000);
  std::string noEnd = good.substr(0, good.size() - 10);
  std::string badDirectory = good;
  badDirectory[good.rfind(std::string("PK\x01\x02", 4))] = 'X';
  const std::vector<std::string> notAZip = {
      "box Este no es un archivo Zip válido", "0 Este no es un archivo Zip válido",
      "box Error - archivo zip no especificado!", "0 Error - archivo zip no especificado!"};
  const Case cases[] = {
      {"a flipped byte in stored data",
       flipped,
       {"7 Error de CRC en la entrada: datos\\ruido.bin"},
       {"readme.txt", "datos/", "datos/niveles/", "datos/niveles/1/", "datos/niveles/1/mapa.txt"}},
      {"cut inside an entry's data", cutInData, notAZip, {}},
      {"cut inside the end record", noEnd, notAZip, {}},
      {"a damaged central directory", badDirectory, notAZip, {}},
  };
  for (const Case& c : cases) {
    const fs::path damaged = temp_.path() / "damaged.zip";
    WriteFile(damaged, c.bytes);
    const fs::path root = temp_.path() / "target";
    fs::remove_all(root);
    const Extraction result = ExtractWithEngine(damaged, root / "base");
    EXPECT_FALSE(result.whole) << c.name;
    EXPECT_EQ(result.errors, c.errors) << c.name;
    std::vector<std::string> left;
    for (const auto& [name, content] : Tree(root / "base")) left.push_back(name);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.name;
    EXPECT_EQ(Tree(root).size(), left.size() + 1) << c.name << ": something was written outside the base";
  }
}

// Archives whose end record is not where a plain reader looks: bytes in front whose length the
// offsets do not count (a self-extractor stub added after zip ran), and an end record faked inside
// the real one's comment. Our engine reads them as unzip does.
TEST_F(ZipConformance, DataInFrontAndAFakeEndRecordInTheComment) {
  if (!OnPath("zip")) GTEST_SKIP() << "zip is not on PATH";
  const auto le = Le;
  const auto endRecord = [&](std::uint64_t entries, std::uint64_t size, std::uint64_t offset) {
    return std::string("PK\x05\x06", 4) + le(0, 4) + le(entries, 2) + le(entries, 2) + le(size, 4) +
           le(offset, 4) + le(0, 2);
  };
  // The archive with `comment` as its comment (its end record is the last 22 bytes, no comment yet).
  const auto withComment = [&](std::string zip, const std::string& comment) {
    zip.replace(zip.size() - 2, 2, le(comment.size(), 2));
    return zip + comment;
  };
  const fs::path plain = temp_.path() / "plain.zip";
  const fs::path zip64 = temp_.path() / "plain64.zip";
  ASSERT_EQ(Shell("cd " + Quote(source_) + " && zip -r -q -X " + Quote(plain) + " . && zip -r -q -X -fz " +
                  Quote(zip64) + " ."),
            0);
  const std::string good = ReadFile(plain);
  const std::string stub = "MZ" + Noise(70000, 9);  // no "PK" signature a reader could take
  struct Case {
    const char* name;
    std::string bytes;
    bool unzipReadsIt;   // unzip takes the last signature and gives up on a fake record
    bool empty = false;  // the record nearest the end holds together and lists nothing
  };
  const Case cases[] = {
      {"a stub in front, offsets not adjusted", stub + good, true},
      {"a stub in front of a ZIP64 archive", stub + ReadFile(zip64), true},
      {"a fake end record in the comment pointing nowhere",
       withComment(good, "hola " + endRecord(1, 46, 0) + " adiós"), false},
      // Read as every other reader reads it (see OddArchivesAsTheOtherReadersReadThem).
      {"a fake empty end record at the end of the comment", withComment(good, "hola " + endRecord(0, 0, 0)),
       false, true},
      {"a stub in front and a fake record in the comment",
       stub + withComment(good, endRecord(3, 200, 5) + "x"), false},
  };
  for (const Case& c : cases) {
    const fs::path archive = temp_.path() / "odd.zip";
    WriteFile(archive, c.bytes);
    const fs::path ours = temp_.path() / "odd-ours";
    fs::remove_all(ours);
    const Extraction result = ExtractWithEngine(archive, ours);
    EXPECT_TRUE(result.whole) << c.name << ": " << (result.errors.empty() ? "" : result.errors[0]);
    const auto ourTree = Tree(ours);
    const auto sourceTree = c.empty ? std::map<std::string, std::string>{} : Tree(source_);
    EXPECT_TRUE(ourTree == sourceTree) << c.name << "\n" << Describe(ourTree, sourceTree);
    if (c.unzipReadsIt) {
      const fs::path theirs = temp_.path() / "odd-unzip";
      fs::remove_all(theirs);
      fs::create_directories(theirs);
      // unzip warns about the bytes in front (exit code 1) and extracts everything.
      EXPECT_LE(Shell("unzip -o -q " + Quote(archive) + " -d " + Quote(theirs) + " >/dev/null 2>&1"), 1)
          << c.name;
      const auto theirTree = Tree(theirs);
      EXPECT_TRUE(ourTree == theirTree) << c.name << ": engine vs unzip\n" << Describe(ourTree, theirTree);
    }
  }
}

// --- Odd and damaged archives, built byte by byte, read by us and by the other readers -----------

// One entry of a hand-built archive. The data is stored as given; the local header repeats the
// directory's fields unless told otherwise.
struct RawEntry {
  std::string name;
  std::string data;
  std::uint8_t host = 3;  // "version made by": Unix
  std::uint32_t attributes = 0;
  std::uint16_t method = 0;
  std::string comment;
  std::optional<std::string> localName;
  std::optional<std::uint16_t> localMethod;
  std::optional<std::uint32_t> crc;
  std::string localExtra;  // extra fields of the local header and of the directory's
  std::string centralExtra;
};

std::uint32_t Crc32(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Local headers, the directory and the end record with `comment`; every offset counts from `base`,
// where the archive will begin in its file.
std::string RawZip(const std::vector<RawEntry>& entries, const std::string& comment = "",
                   std::uint64_t base = 0) {
  std::string out, directory;
  for (const RawEntry& e : entries) {
    const std::uint32_t crc = e.crc.value_or(Crc32(e.data));
    const std::string& localName = e.localName.value_or(e.name);
    const std::string sizes = Le(crc, 4) + Le(e.data.size(), 4) + Le(e.data.size(), 4);
    const std::uint64_t offset = base + out.size();
    out += "PK\x03\x04" + Le(20, 2) + Le(0, 2) + Le(e.localMethod.value_or(e.method), 2) + Le(0x21, 4) +
           sizes + Le(localName.size(), 2) + Le(e.localExtra.size(), 2) + localName + e.localExtra + e.data;
    directory += std::string("PK\x01\x02") + static_cast<char>(20) + static_cast<char>(e.host) + Le(20, 2) +
                 Le(0, 2) + Le(e.method, 2) + Le(0x21, 4) + sizes + Le(e.name.size(), 2) +
                 Le(e.centralExtra.size(), 2) + Le(e.comment.size(), 2) + Le(0, 4) + Le(e.attributes, 4) +
                 Le(offset, 4) + e.name + e.centralExtra + e.comment;
  }
  const std::uint64_t directoryAt = base + out.size();
  return out + directory + "PK\x05\x06" + Le(0, 4) + Le(entries.size(), 2) + Le(entries.size(), 2) +
         Le(directory.size(), 4) + Le(directoryAt, 4) + Le(comment.size(), 2) + comment;
}

enum class Verdict {
  kExtracts,  // exit code 0
  kWarns,     // unzip's exit code 1: done, with a warning
  kFails,     // any other exit code
};

// What one reader left in the target folder ("name/" for a folder), and how it exited.
struct Reading {
  Verdict verdict;
  std::vector<std::string> files;
};

std::vector<std::string> Names(const std::map<std::string, std::string>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, content] : tree) names.push_back(name);
  return names;
}

std::string Show(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return "{" + out + "}";
}

constexpr const char* kVerdicts[] = {"extracts", "warns", "fails"};

struct OtherReader {
  const char* name;
  const char* program;
  const char* command;  // %a the archive, %d the target folder; or, with `batch`, %j every pair of them
  bool warns;           // tells a warning apart by its exit code
  bool batch;           // one run for all archives, printing one exit code a line (Python starts slowly)
};

const OtherReader kOtherReaders[] = {
    {"unzip", "unzip", "unzip -o -q %a -d %d", true, false},
    {"bsdtar", "bsdtar", "bsdtar -xf %a -C %d", false, false},
    {"zipfile", "python3",
     "python3 -c 'import sys, zipfile\n"
     "for archive, target in zip(sys.argv[1::2], sys.argv[2::2]):\n"
     "    try:\n"
     "        zipfile.ZipFile(archive).extractall(target)\n"
     "        print(0)\n"
     "    except Exception:\n"
     "        print(1)\n"
     "' %j",
     false, true},
};

// The exit code of `reader` on each (archive, target) pair; -1 where it did not run.
std::vector<int> RunReader(const OtherReader& reader, const std::vector<std::pair<fs::path, fs::path>>& jobs,
                           const fs::path& scratch) {
  std::vector<int> codes;
  if (reader.batch) {
    std::string pairs;
    for (const auto& [archive, target] : jobs) pairs += " " + Quote(archive) + " " + Quote(target);
    std::string command = reader.command;
    command.replace(command.find("%j"), 2, pairs);
    const fs::path out = scratch / "codes.txt";
    Shell(command + " </dev/null >" + Quote(out) + " 2>/dev/null");
    std::istringstream lines(ReadFile(out));
    for (int code; lines >> code;) codes.push_back(code);
    codes.resize(jobs.size(), -1);
    return codes;
  }
  for (const auto& [archive, target] : jobs) {
    std::string command = reader.command;
    command.replace(command.find("%a"), 2, Quote(archive));
    command.replace(command.find("%d"), 2, Quote(target));
    codes.push_back(Shell(command + " </dev/null >/dev/null 2>&1"));
  }
  return codes;
}

// The table says, row by row, what unzip 6.00 (Debian), bsdtar 3.6 and Python 3.11's zipfile make of
// each archive on Linux, and what we make of it; each reader found on PATH is run on the same bytes,
// so a row that no longer tells the truth fails. On Linux the others take "\" for a letter of a
// name; the installer runs on Windows, where it separates folders, so our tree shows it as "/".
TEST_F(ZipConformance, OddArchivesAsTheOtherReadersReadThem) {
  const RawEntry hola{"abc.txt", "hola\n"};
  const RawEntry adios{"b.txt", "adiós\n"};
  const auto withFolderMark = [](std::uint8_t host, std::string child) {
    return RawZip({RawEntry{"def", "", host, 0x10}, RawEntry{std::move(child), "foo\n", host, 0x20}});
  };
  // An archive whose end record's comment is a whole second archive, placed where it lies.
  const std::string outer = RawZip({RawEntry{"real.txt", "real\n"}});
  const std::string inner = RawZip({RawEntry{"otro.txt", "otro\n"}}, "", outer.size());
  std::string hidden = outer;
  hidden.replace(hidden.size() - 2, 2, Le(inner.size(), 2));
  hidden += inner;
  // Two directory entries over the first entry's header, as a "zip bomb" is made.
  std::string bomb = RawZip({hola, RawEntry{"xyz.txt", "hola\n"}});
  bomb.replace(bomb.rfind(std::string("PK\x01\x02", 4)) + 42, 4, Le(0, 4));
  const std::string good = RawZip({hola, adios});
  const std::string endRecordFake =
      std::string("PK\x05\x06", 4) + Le(0, 4) + Le(1, 2) + Le(1, 2) + Le(46, 4) + Le(0, 4) + Le(0, 2);
  const std::string endRecordEmpty = std::string("PK\x05\x06", 4) + Le(0, 18);
  const std::vector<std::string> notAZip = {
      "box Este no es un archivo Zip válido", "0 Este no es un archivo Zip válido",
      "box Error - archivo zip no especificado!", "0 Error - archivo zip no especificado!"};
  // A whole archive, then a second one after it whose offsets count from the file's start and whose
  // end record's comment length runs past the end of the file (as Go's comment-truncated.zip).
  const std::string first = RawZip({RawEntry{"file", "otro contenido\n"}});
  std::string truncated = first + RawZip({RawEntry{"FILE", "X"}}, "", first.size());
  truncated.replace(truncated.size() - 2, 2, Le(100, 2));
  // The same, the first end record's comment holding all that follows it.
  std::string truncatedInComment = first + RawZip({RawEntry{"FILE", "X"}}, "", first.size());
  truncatedInComment.replace(first.size() - 2, 2, Le(truncatedInComment.size() - first.size(), 2));
  truncatedInComment.replace(truncatedInComment.size() - 2, 2, Le(100, 2));
  // A name as a Windows packer stores it: in the local code page, the UTF-8 name in an Info-ZIP
  // Unicode Path field (0x7075) whose check is the CRC-32 of the stored bytes. Here the directory
  // has the name in code page 437 and the local header in code page 1252 ("File ö.txt" both).
  const auto unicodePath = [](const std::string& utf8, const std::string& stored) {
    return Le(0x7075, 2) + Le(5 + utf8.size(), 2) + '\x01' + Le(Crc32(stored), 4) + utf8;
  };
  const std::string cp437 = "File \x94.txt", cp1252 = "File \xF6.txt", utf8 = "File ö.txt";
  const auto codePageEntry = [&](const std::string& localName, const std::string& localUtf8) {
    RawEntry entry{cp437, "umlaut\n", 0};
    entry.localName = localName;
    entry.localExtra = unicodePath(localUtf8, localName);
    entry.centralExtra = unicodePath(utf8, cp437);
    return entry;
  };
  const RawEntry holaDos{"abc.txt", "hola\n", 0};
  // Four names a Windows packer wrote in code pages, the fourth one's local header with its UTF-8
  // bytes and a Unicode Path field checked against the directory's bytes (make_unicode_paths.py);
  // then the same fourth entry with a field made from its own bytes naming another file.
  const std::string unicodePaths =
      ReadFile(fs::path(QF_SOURCE_DIR) / "tests" / "fixtures" / "zip" / "names" / "unicode-paths.zip");
  const std::string cp437Fourth = "File 4 - \x86.txt", utf8Fourth = "File 4 - å.txt";
  RawEntry otherLocalName{cp437Fourth, "cuatro\n", 0};
  otherLocalName.localName = utf8Fourth;
  otherLocalName.localExtra = unicodePath("evil.txt", utf8Fourth);
  otherLocalName.centralExtra = unicodePath(utf8Fourth, cp437Fourth);

  struct Ours {
    bool whole;
    std::vector<std::string> messages;
    std::vector<std::string> files;
  };
  struct Row {
    const char* name;
    std::string bytes;
    Reading unzip, bsdtar, zipfile;
    Ours ours;
    const char* why;  // where we differ from the others
  };
  using V = Verdict;
  const Row rows[] = {
      {"a ZIP64 locator's signature in the last entry's comment, 20 bytes before the end record",
       RawZip({hola, RawEntry{"b.txt", "adiós\n", 3, 0, 0, "PK\x06\x07" + std::string(16, 'x')}}),
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {V::kFails, {}},
       {true, {}, {"abc.txt", "b.txt"}},
       "zipfile takes the bytes for the locator of an archive on several disks; the locator leads to no "
       "ZIP64 end record, so, as unzip and bsdtar, we read the plain one"},
      {"folders marked only by the MS-DOS folder attribute, made on MS-DOS (FAT)",
       withFolderMark(0, "def\\foo"),
       {V::kFails, {"def"}},
       {V::kExtracts, {"def/", "def/foo"}},
       {V::kExtracts, {"def", "def\\foo"}},
       {true, {}, {"def/", "def/foo"}},
       "as bsdtar: on these systems the attribute is the system's own folder mark; unzip and zipfile on "
       "Linux make \"def\" an empty file"},
      {"folders marked only by the MS-DOS folder attribute, made on NTFS",
       withFolderMark(10, "def/foo"),
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {true, {}, {"def/", "def/foo"}},
       "NTFS's attributes are the MS-DOS ones, and Windows marks its folders with that bit (its Explorer "
       "and .NET write such archives); the others look at it only for MS-DOS, or not at all"},
      {"folders marked only by the MS-DOS folder attribute, made on VFAT",
       withFolderMark(14, "def/foo"),
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {true, {}, {"def/", "def/foo"}},
       "as on NTFS"},
      {"folders marked only by the MS-DOS folder attribute, made on OS/2 (HPFS)",
       withFolderMark(6, "def/foo"),
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {true, {}, {"def/", "def/foo"}},
       "as on NTFS"},
      {"the MS-DOS folder bit on an entry made on Unix",
       withFolderMark(3, "def/foo"),
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {V::kFails, {"def"}},
       {false, {"10 No se puede crear la carpeta de la entrada: def\\foo"}, {"def"}},
       ""},  // Unix keeps its own mode in the high half; the low byte means nothing there
      {"an end record inside an earlier end record's comment, both holding together",
       hidden,
       {V::kExtracts, {"otro.txt"}},
       {V::kExtracts, {"otro.txt"}},
       {V::kExtracts, {"otro.txt"}},
       {true, {}, {"otro.txt"}},
       ""},
      {"an end record in the comment whose directory is not there",
       RawZip({hola, adios}, "hola " + endRecordFake + " adiós"),
       {V::kFails, {}},
       {V::kExtracts, {}},
       {V::kFails, {}},
       {true, {}, {"abc.txt", "b.txt"}},
       "unzip and zipfile take the last signature unchecked and give up, bsdtar checks only that the "
       "directory would fit and finds nothing there; we pass over a record whose directory does not hold "
       "together to the nearest one that does"},
      {"an empty end record at the end of the comment",
       RawZip({hola, adios}, "hola " + endRecordEmpty),
       {V::kWarns, {}},
       {V::kExtracts, {}},
       {V::kExtracts, {}},
       {true, {}, {}},
       ""},
      {"the last end record's comment runs past the end of the file, an earlier archive before it",
       truncated,
       {V::kExtracts, {"FILE"}},
       {V::kExtracts, {"FILE"}},
       {V::kExtracts, {"FILE"}},
       {true, {}, {"FILE"}},
       "as the others: the last record, its comment cut short, not the earlier one"},
      {"the same, the earlier end record's comment holding the later archive",
       truncatedInComment,
       {V::kExtracts, {"FILE"}},
       {V::kExtracts, {"FILE"}},
       {V::kExtracts, {"FILE"}},
       {true, {}, {"FILE"}},
       ""},
      {"names in the code page, the two headers' bytes different, each with its UTF-8 name (0x7075)",
       RawZip({holaDos, codePageEntry(cp1252, utf8)}),
       {V::kExtracts, {"File ö.txt", "abc.txt"}},
       {V::kExtracts, {"File ö.txt", "abc.txt"}},
       {V::kFails, {"abc.txt"}},
       {true, {}, {"File ö.txt", "abc.txt"}},
       "as unzip and bsdtar: each header's name as it reads is the same; zipfile compares the bytes"},
      {"the local header's name another ASCII text, its UTF-8 name (0x7075) the directory's",
       RawZip({holaDos, codePageEntry("File xx.txt", utf8)}),
       {V::kExtracts, {"File ö.txt", "abc.txt"}},
       {V::kExtracts, {"File ö.txt", "abc.txt"}},
       {V::kFails, {"abc.txt"}},
       {true, {}, {"File ö.txt", "abc.txt"}},
       "as unzip and bsdtar"},
      {"the local header's UTF-8 name (0x7075) names another file than the directory",
       RawZip({holaDos, codePageEntry(cp1252, "evil.txt")}),
       {V::kWarns, {"File ö.txt", "abc.txt"}},
       {V::kExtracts, {"abc.txt", "evil.txt"}},
       {V::kFails, {"abc.txt"}},
       {false, {"4 Cabecera local dañada en la entrada: File ö.txt"}, {"abc.txt"}},
       "a real mismatch is refused, as zipfile does: one archive must not list one file and hold another"},
      {"the local header's name in UTF-8 bytes, its Unicode Path field checked against the directory's bytes",
       unicodePaths,
       {V::kWarns, {"File 1.txt", "File 2 - ö.txt", "File 3 - ä.txt", "File 4 - å.txt"}},
       {V::kExtracts, {"File 1.txt", "File 2 - ö.txt", "File 3 - ä.txt", "File 4 - å.txt"}},
       {V::kFails, {"File 1.txt", "File 2 - ö.txt", "File 3 - ä.txt"}},
       {true, {}, {"File 1.txt", "File 2 - ö.txt", "File 3 - ä.txt", "File 4 - å.txt"}},
       "as unzip and bsdtar: the local header's bytes read as UTF-8 are the directory's name"},
      {"the same local header, its Unicode Path field naming another file",
       RawZip({holaDos, otherLocalName}),
       {V::kWarns, {"File 4 - å.txt", "abc.txt"}},
       {V::kExtracts, {"abc.txt", "evil.txt"}},
       {V::kFails, {"abc.txt"}},
       {false, {"4 Cabecera local dañada en la entrada: File 4 - å.txt"}, {"abc.txt"}},
       "a field made from the header's own bytes decides what they name, and here it is another file"},
      {"an entry's local header names another file than the directory",
       RawZip({hola, RawEntry{"safe.txt", "x\n", 3, 0, 0, "", "evil.txt"}}),
       {V::kWarns, {"abc.txt", "safe.txt"}},
       {V::kExtracts, {"abc.txt", "evil.txt"}},
       {V::kFails, {"abc.txt"}},
       {false, {"4 Cabecera local dañada en la entrada: safe.txt"}, {"abc.txt"}},
       "as zipfile: one archive must not list one file and hold another (bsdtar writes the local name, "
       "unzip the directory's)"},
      {"two directory entries over one local header",
       bomb,
       {V::kFails, {"abc.txt"}},
       {V::kExtracts, {"abc.txt"}},
       {V::kFails, {"abc.txt"}},
       {false, {"15 " + std::string(texts::kZipEntryOverlapping) + "xyz.txt"}, {"abc.txt"}},
       ""},
      {"a wrong CRC-32",
       RawZip({hola, RawEntry{"b.txt", "adiós\n", 3, 0, 0, "", std::nullopt, std::nullopt, 0x12345678}}),
       {V::kFails, {"abc.txt", "b.txt"}},
       {V::kFails, {"abc.txt", "b.txt"}},
       {V::kFails, {"abc.txt", "b.txt"}},
       {false, {"7 Error de CRC en la entrada: b.txt"}, {"abc.txt"}},
       "a file that fails its check is not left behind"},
      {"the local header's method differs from the directory's",
       RawZip({hola, RawEntry{"b.txt", "adiós\n", 3, 0, 0, "", std::nullopt, 8}}),
       {V::kFails, {"abc.txt", "b.txt"}},
       {V::kFails, {"abc.txt", "b.txt"}},
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {false, {"4 Cabecera local dañada en la entrada: b.txt"}, {"abc.txt"}},
       "zipfile trusts the directory's method; a header that disagrees belongs to other data"},
      {"an unknown compression method",
       RawZip({hola, RawEntry{"b.txt", "adiós\n", 3, 0, 77}}),
       {V::kFails, {"abc.txt"}},
       {V::kFails, {"abc.txt", "b.txt"}},
       {V::kFails, {"abc.txt"}},
       {false, {"3 Método de compresión no admitido en la entrada: b.txt"}, {"abc.txt"}},
       "bsdtar leaves a file of zeros"},
      {"a \"..\" step in a name",
       RawZip({hola, RawEntry{"../evil.txt", "x\n"}}),
       {V::kExtracts, {"abc.txt", "evil.txt"}},
       {V::kFails, {"abc.txt"}},
       {V::kExtracts, {"abc.txt", "evil.txt"}},
       {false, {"1 " + std::string(texts::kZipEntryUnsafeName) + "..\\evil.txt"}, {"abc.txt"}},
       "as bsdtar: unzip and zipfile drop the step and guess where the file was meant to go"},
      {"an absolute name",
       RawZip({hola, RawEntry{"/abs.txt", "x\n"}}),
       {V::kWarns, {"abc.txt", "abs.txt"}},
       {V::kExtracts, {"abc.txt", "abs.txt"}},
       {V::kExtracts, {"abc.txt", "abs.txt"}},
       {false, {"1 " + std::string(texts::kZipEntryUnsafeName) + "\\abs.txt"}, {"abc.txt"}},
       "a name meant for another folder is refused, not moved into ours"},
      {"a Windows device name",
       RawZip({hola, RawEntry{"nul.txt", "x\n"}}),
       {V::kExtracts, {"abc.txt", "nul.txt"}},
       {V::kExtracts, {"abc.txt", "nul.txt"}},
       {V::kExtracts, {"abc.txt", "nul.txt"}},
       {false, {"13 " + std::string(texts::kZipEntryReservedName) + "nul.txt"}, {"abc.txt"}},
       "on Linux it is a plain name; on Windows it opens the null device in any folder"},
      {"cut inside the end record",
       good.substr(0, good.size() - 10),
       {V::kFails, {}},
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {V::kFails, {}},
       {false, notAZip, {}},
       "as unzip and zipfile: bsdtar reads the local headers one after another, entries no directory lists"},
      {"data in front, offsets not adjusted",
       "MZ" + std::string(100, '\0') + good,
       {V::kWarns, {"abc.txt", "b.txt"}},
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {V::kExtracts, {"abc.txt", "b.txt"}},
       {true, {}, {"abc.txt", "b.txt"}},
       ""},
  };

  const auto folder = [&](std::size_t row, const std::string& reader) {
    return temp_.path() / ("odd-" + std::to_string(row) + "-" + reader);
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    const fs::path archive = folder(r, "zip");
    WriteFile(archive, row.bytes);
    const Extraction result = ExtractWithEngine(archive, folder(r, "ours"));
    EXPECT_EQ(result.whole, row.ours.whole) << row.name;
    EXPECT_EQ(result.errors, row.ours.messages) << row.name;
    EXPECT_EQ(Names(Tree(folder(r, "ours"))), row.ours.files) << row.name;
  }

  for (std::size_t i = 0; i < std::size(kOtherReaders); ++i) {
    const OtherReader& reader = kOtherReaders[i];
    if (!OnPath(reader.program)) continue;
    std::vector<std::pair<fs::path, fs::path>> jobs;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
      jobs.emplace_back(folder(r, "zip"), folder(r, reader.name));
      fs::create_directories(jobs.back().second);
    }
    const std::vector<int> codes = RunReader(reader, jobs, temp_.path());
    for (std::size_t r = 0; r < std::size(rows); ++r) {
      const Row& row = rows[r];
      const Reading* readings[] = {&row.unzip, &row.bsdtar, &row.zipfile};
      const Reading& expected = *readings[i];
      const int code = codes[r];
      const Verdict verdict = code == 0                   ? Verdict::kExtracts
                              : reader.warns && code == 1 ? Verdict::kWarns
                                                          : Verdict::kFails;
      EXPECT_EQ(kVerdicts[static_cast<int>(verdict)], kVerdicts[static_cast<int>(expected.verdict)])
          << row.name << ": " << reader.name << " (exit code " << code << ")";
      const auto theirTree = Tree(folder(r, reader.name));
      const auto ourTree = Tree(folder(r, "ours"));
      EXPECT_EQ(Show(Names(theirTree)), Show(expected.files)) << row.name << ": " << reader.name;
      // Where they write what we write, they write the same bytes.
      if (Names(theirTree) == Names(ourTree))
        EXPECT_TRUE(theirTree == ourTree) << row.name << ": " << reader.name << "\n"
                                          << Describe(ourTree, theirTree);
    }
  }
}

}  // namespace
}  // namespace qf
