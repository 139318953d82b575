// The run's log on Wine's real files: appended, one UTF-8 line per event with the local time,
// in the file as soon as each Write returns, shared by two runs at once.
#include "win32/FileLog.h"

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
  const std::string path = scratch.Path("Quillfen-setup.log");
  ASSERT_TRUE(winetest::RawWriteFile(path, "2026-12-15 10:00:00.000 una ejecución anterior\r\n"));
  {
    FileLog log(path);
    ASSERT_TRUE(log.IsOpen());
    log.Write("Mensaje: Este no es un archivo Zip válido");
    // Read by another handle while this one is open: nothing waits in a buffer.
    EXPECT_NE(RawReadFile(path).find("Zip válido\r\n"), std::string::npos) << RawReadFile(path);
    log.Write("Informe de error: Exception EOSError in module quillfen-setup.exe at 0040.\nlínea dos");
  }
  const std::vector<std::string> lines = Lines(RawReadFile(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2026-12-15 10:00:00.000 una ejecución anterior");  // appended, not replaced
  const std::regex timed(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*)$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, timed)) << lines[1];
  EXPECT_EQ(m[1], "Mensaje: Este no es un archivo Zip válido");  // UTF-8 as given
  ASSERT_TRUE(std::regex_match(lines[2], m, timed)) << lines[2];
  EXPECT_EQ(m[1], "Informe de error: Exception EOSError in module quillfen-setup.exe at 0040. línea dos");

  SYSTEMTIME now;
  GetLocalTime(&now);
  char today[16];
  std::snprintf(today, sizeof today, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  EXPECT_EQ(lines[1].substr(0, 10), today);  // local time (a run across midnight may fail once)
}

TEST(FileLog, TwoRunsAppendToTheSameFileWithoutLosingLines) {
  ScratchFolder scratch("log2");
  const std::string path = scratch.Path("Quillfen-setup.log");
  FileLog first(path);
  FileLog second(path);
  ASSERT_TRUE(first.IsOpen() && second.IsOpen());
  first.Write("primera 1");
  second.Write("segunda 1");
  first.Write("primera 2");
  const std::vector<std::string> lines = Lines(RawReadFile(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(24), "primera 1");
  EXPECT_EQ(lines[1].substr(24), "segunda 1");
  EXPECT_EQ(lines[2].substr(24), "primera 2");
}

TEST(FileLog, ALogThatCannotBeOpenedDropsEventsQuietly) {
  ScratchFolder scratch("log3");
  FileLog log(scratch.Path("no-such-folder\\Quillfen-setup.log"));
  EXPECT_FALSE(log.IsOpen());
  log.Write("nada");  // no crash, no error
}

}  // namespace
}  // namespace qf
