// The game's folder replaced as a whole, and what a killed run leaves, put right at the next start.
#include "setup/StagedInstall.h"

#include <gtest/gtest.h>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"

namespace qf {
namespace {
}  // namespace
}  // namespace qf
