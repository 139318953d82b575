// The environment adapter against the process's real environment, and ExpandEnvRefs over it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setup/routines/Routines.h"
#include "win32/Utf.h"
#include "win32/stores/Win32Environment.h"

namespace qf {
namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  void Set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()));
  }
  void TearDown() override {
    for (const wchar_t* name : {L"QF_LARGO", L"QF_ACENTOS", L"QF_NADA"})
      SetEnvironmentVariableW(name, nullptr);
  }
  Win32Environment environment;
};

TEST_F(EnvironmentTest, ValuesComeWholeWhateverTheirLength) {
  const std::string longValue = "C:\\" + std::string(5000, 'q') + "\\fin";
  Set("QF_LARGO", longValue);
  Set("QF_ACENTOS", "C:\\Usuarios\\Peña\\Menú Inicio");

  EXPECT_EQ(environment.Lookup("QF_LARGO"), longValue);
  EXPECT_EQ(environment.Lookup("qf_acentos"), "C:\\Usuarios\\Peña\\Menú Inicio");
  EXPECT_EQ(environment.Lookup("QF_NADA"), std::nullopt);
  EXPECT_EQ(ExpandEnvRefs(environment, "%QF_LARGO%\\Tarnwick"), longValue + "\\Tarnwick");
  EXPECT_EQ(ExpandEnvRefs(environment, "%QF_NADA%\\Tarnwick"), "\\Tarnwick");
}

}  // namespace
}  // namespace qf
