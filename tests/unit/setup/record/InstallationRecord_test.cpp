// The installation record read and forgotten through its one module, every step leaving no key open.
#include "setup/record/InstallationRecord.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/FakeRegistry.h"

namespace qf {
namespace {

// The game's own key, whose Installed value decides the state; Forget deletes it with its subkeys,
// but not the key above it.
const char* const kGameKey = "HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen";
const char* const kEntry =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen";

// Each row builds a new FakeRegistry, so nothing carries over between rows. State() and Folders()
// are both called on the same record, and only then are open handles counted, so a handle left
// open by either call fails the row.
TEST(InstallationRecord, TellsTheStateTheStartShowsAndTheFoldersTheUninstallDeletes) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> arrange;
    RecordState state;
    bool folders;  // Folders() gives something
  };
  const Case cases[] = {
      {"never installed", [](FakeRegistry&) {}, RecordState::kAbsent, false},
      {"a key without full access",
       [](FakeRegistry& r) {
         // An Installed of 1 that cannot be opened reads as kAbsent with no folders, the same as a
         // key never written.
         r.PutDword(kGameKey, "Installed", 1);
         r.RefuseOpen(kGameKey);
       },
       RecordState::kAbsent, false},
      {"under way", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 0); }, RecordState::kUnderWay,
       true},
      {"installed", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 1); }, RecordState::kInstalled,
       true},
      {"any number but 0", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 2); },
       RecordState::kInstalled, true},
      {"Installed as text", [](FakeRegistry& r) { r.PutText(kGameKey, "Installed", "1"); },
       RecordState::kDamaged, true},
      {"no Installed", [](FakeRegistry& r) { r.PutText(kGameKey, "Path", "C:\\J"); }, RecordState::kDamaged,
       true},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    c.arrange(registry);
    TRegistry accessor(registry);
    InstallationRecord record(accessor);
    EXPECT_EQ(record.State(), c.state) << c.name;
    EXPECT_EQ(record.Folders().has_value(), c.folders) << c.name;
    EXPECT_EQ(registry.OpenHandleCount(), 0) << c.name;
  }
}

// Path is text but ProgramPath is a DWORD. Folders() raises ERegistryException with its key
// already closed, and GameFolder still reads Path, so one bad value does not hide the other.
TEST(InstallationRecord, AFolderValueThatIsNoTextRaisesWithTheKeyClosed) {
  FakeRegistry registry;
  registry.PutText(kGameKey, "Path", "C:\\Juegos\\Tarnwick\\Quillfen");
  registry.PutDword(kGameKey, "ProgramPath", 7);
  TRegistry accessor(registry);
  InstallationRecord record(accessor);
  EXPECT_THROW(record.Folders(), ERegistryException);
  EXPECT_EQ(registry.OpenHandleCount(), 0);
  EXPECT_EQ(record.GameFolder(), "C:\\Juegos\\Tarnwick\\Quillfen");
}

// Forgotten reports the game key and the Uninstall entry separately, so a refusal of one is still
// told apart from success of the other.
TEST(InstallationRecord, ForgettingSaysWhatWentTheEntryIncluded) {
  struct Case {
    const char* name;
    bool entry, refuseGameKey;
    InstallationRecord::Forgotten forgotten;
  };
  const Case cases[] = {
      {"both there", true, false, {true, true}},
      {"no entry, as an older install left it", false, false, {true, false}},
      {"the game key refused", true, true, {false, true}},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    registry.PutDword(kGameKey, "Installed", 1);
    // A subkey two levels down means the game key can only go once its children have gone.
    registry.AddKey(std::string(kGameKey) + "\\sub\\subsub");
    if (c.entry) registry.PutText(kEntry, "DisplayName", "Quillfen");
    // Only the game key is refused: the third row expects {false, true}, so the entry is still
    // deleted after the game key fails.
    if (c.refuseGameKey) registry.RefuseDelete(kGameKey);
    TRegistry accessor(registry);
    const auto forgotten = InstallationRecord(accessor).Forget();
    EXPECT_EQ(forgotten.gameKey, c.forgotten.gameKey) << c.name;
    EXPECT_EQ(forgotten.settingsEntry, c.forgotten.settingsEntry) << c.name;
    // The game key remains exactly when its deletion was refused.
    EXPECT_EQ(registry.KeyExists(kGameKey), c.refuseGameKey) << c.name;
    EXPECT_FALSE(registry.KeyExists(kEntry)) << c.name;
    EXPECT_TRUE(registry.KeyExists("HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick"))
        << c.name;  // the maker key stays
  }
}

}  // namespace
}  // namespace qf
