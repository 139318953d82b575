// The run's log on Wine's real files: appended, one UTF-8 line per event with the local time,
// in the file as soon as each Write returns, and only ever a new file of the run's own.
#include "win32/stores/FileLog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "win32/Utf.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::ScratchFolder;

using winetest::RawReadFile;

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(content.substr(start, end - start));
  EXPECT_EQ(start, content.size()) << "every line ends in CR LF";
  return lines;
}

TEST(FileLog, AppendsOneTimedUtf8LinePerEventAndEachIsThereAtOnce) {
  ScratchFolder scratch("log");
  const std::string path = scratch.Path("Quillfen-setup-20261215-100000.log");
  {
    FileLog log(path);
    ASSERT_TRUE(log.IsOpen());
    log.Write("Mensaje: Este no es un archivo Zip válido");
    // Read by another handle while this one is open: nothing waits in a buffer.
    EXPECT_NE(RawReadFile(path).find("Zip válido\r\n"), std::string::npos) << RawReadFile(path);
    log.Write("Informe de error: Exception EOSError in module quillfen-setup.exe at 0040.\nlínea dos");
  }
  const std::vector<std::string> lines = Lines(RawReadFile(path));
  ASSERT_EQ(lines.size(), 2u);
  const std::regex timed(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*)$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, timed)) << lines[0];
  EXPECT_EQ(m[1], "Mensaje: Este no es un archivo Zip válido");  // UTF-8 as given
  ASSERT_TRUE(std::regex_match(lines[1], m, timed)) << lines[1];
  EXPECT_EQ(m[1], "Informe de error: Exception EOSError in module quillfen-setup.exe at 0040. línea dos");

  SYSTEMTIME now;
  GetLocalTime(&now);
  char today[16];
  std::snprintf(today, sizeof today, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  EXPECT_EQ(lines[0].substr(0, 10), today);  // local time (a run across midnight may fail once)
}

// A name that is there (an earlier run's log, anything another program put there) is never
// opened: the caller takes the next name. What is there stays as it was.
TEST(FileLog, ANameThatIsThereIsNeverOpenedAndTheOneThereStaysAsItWas) {
  ScratchFolder scratch("log2");
  const std::string path = scratch.Path("Quillfen-setup-20261215-100000.log");
  const std::string earlier = "2026-12-15 10:00:00.000 una ejecución anterior\r\n";
  ASSERT_TRUE(winetest::RawWriteFile(path, earlier));
  FileLog second(path);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(second.NameTaken());
  second.Write("segunda");
  EXPECT_EQ(RawReadFile(path), earlier);

  const std::string fresh = scratch.Path("Quillfen-setup-20261215-100000-2.log");
  FileLog first(fresh);
  ASSERT_TRUE(first.IsOpen());
  EXPECT_FALSE(first.NameTaken());
  FileLog again(fresh);
  EXPECT_FALSE(again.IsOpen()) << "not even while the first run writes it";
  EXPECT_TRUE(again.NameTaken());
  first.Write("primera");
  again.Write("otra");
  const std::vector<std::string> lines = Lines(RawReadFile(fresh));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(24), "primera");
}

TEST(FileLog, ALogThatCannotBeOpenedDropsEventsQuietly) {
  ScratchFolder scratch("log3");
  FileLog log(scratch.Path("no-such-folder\\Quillfen-setup.log"));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.NameTaken()) << "another name would not help";
  log.Write("nada");  // no crash, no error
}

}  // namespace
}  // namespace qf
