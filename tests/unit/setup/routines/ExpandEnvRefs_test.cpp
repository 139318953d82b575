/*
 * Runs a table of cases through ExpandEnvRefs over a FakeEnvironment. Each %NAME% is replaced once
 * by its value, and the name matches in any case. An unknown name or an empty value gives nothing.
 * A %% and a % left unclosed are dropped along with any name after them. Text taken from a value
 * is never scanned again.
 */
#include <gtest/gtest.h>

#include <string>

#include "fakes/FakeEnvironment.h"
#include "setup/routines/Routines.h"

namespace qf {
namespace {

TEST(ExpandEnvRefs, ReplacesEachReferenceByTheValueAsItIs) {
  // 300 x's plus the ends make a value far over 199 characters; the last case expects it copied
  // whole.
  const std::string longValue = "C:\\" + std::string(300, 'x') + "\\fin";
  FakeEnvironment environment{
      {"ProgramFiles", "C:\\Program Files"},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", "\\users\\ana"},
      {"TRAP", "%ProgramFiles%"},
      {"PCT", "50%"},
      {"LONG", longValue},
      {"EMPTY", ""},
  };
  struct Case {
    const char* name;
    std::string source;
    std::string expanded;
  };
  // Worked row: "%PCT%ProgramFiles%" puts in "50%". That % opens nothing, so "ProgramFiles" stays,
  // and the final % is left unclosed and dropped, giving "50%ProgramFiles".
  const Case cases[] = {
      {"no reference", "C:\\Archivos de programa", "C:\\Archivos de programa"},
      {"empty source", "", ""},
      {"one reference", "%ProgramFiles%\\Tarnwick", "C:\\Program Files\\Tarnwick"},
      {"name in any case", "%programfiles%", "C:\\Program Files"},
      {"two in a row", "%HOMEDRIVE%%HOMEPATH%\\Desktop", "C:\\users\\ana\\Desktop"},
      {"unclosed reference, nothing after it", "C:\\100%", "C:\\100"},
      {"unclosed reference with a name", "C:\\Juegos\\%ProgramFiles", "C:\\Juegos\\"},
      {"%% vanishes", "C:\\100%%\\x", "C:\\100\\x"},
      {"missing variable", "%NOSUCHVAR%\\Tarnwick", "\\Tarnwick"},
      {"empty value", "a%EMPTY%b", "ab"},
      {"reference in a value not expanded again", "%TRAP%\\x", "%ProgramFiles%\\x"},
      {"percent in a value opens nothing", "%PCT%ProgramFiles%", "50%ProgramFiles"},
      {"value over 199 characters taken whole", "%LONG%\\Tarnwick", longValue + "\\Tarnwick"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandEnvRefs(environment, c.source), c.expanded) << c.name;
  }
}

}  // namespace
}  // namespace qf
