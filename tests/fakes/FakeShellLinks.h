#pragma once
// The shell's link objects for tests. Each object records what it was told; the factory keeps
// every object it made, so a test can read them after the code under test has let them go, and
// counts those still alive, so a test can tell that everything was released.
//
// Object calls, in order: "SetPath <target>", "SetWorkingDirectory <folder>",
// "SetDescription <text>", "SetUrl <address>", "QueryPersistFile", "Save <file>";
// " -> failed" is appended to a call that failed. Save before a successful QueryPersistFile
// fails with E_POINTER, as calling through a null interface cannot succeed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ShellLinks.h"

namespace qf {

class FakeFileSystem;

// HRESULTs as the shell gives them (negative on every platform, whatever the width of long).
inline constexpr long kHresultFail = static_cast<std::int32_t>(0x80004005u);         // E_FAIL
inline constexpr long kHresultNoInterface = static_cast<std::int32_t>(0x80004002u);  // E_NOINTERFACE
inline constexpr long kHresultPointer = static_cast<std::int32_t>(0x80004003u);      // E_POINTER
inline constexpr long kHresultClassNotRegistered = static_cast<std::int32_t>(0x80040154u);
inline constexpr long kHresultPathNotFound = static_cast<std::int32_t>(0x80070003u);
inline constexpr long kHresultAccessDenied = static_cast<std::int32_t>(0x80070005u);

class FakeShellLinks : public ShellLinks {
 public:
  enum class Kind { kShellLink, kInternetShortcut };

  struct Record {
    Kind kind = Kind::kShellLink;
    std::vector<std::string> calls;
    // The last values set.
    std::string path, workingDirectory, description, url;
    bool persistFile = false;  // QueryPersistFile succeeded
    bool released = false;
  };

  // One successful Save: the file and what the object held then.
  struct SavedLink {
    Kind kind;
    std::string file;
    std::string path, workingDirectory, description, url;
  };

  long CreateShellLink(std::unique_ptr<ShellLinkObject>& object) override;
  long CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) override;

  // --- Failures on demand: the HRESULT each call gives (0 succeeds).
  long createShellLinkResult = 0;
  long createInternetShortcutResult = 0;
  long queryPersistFileResult = 0;
  long saveResult = 0;
  std::map<std::string, long> saveResultFor;  // by file path as passed; wins over saveResult

  // When set, Save writes into that file system: it fails as the shell does (path not found) when the
  // file's folder is missing, and otherwise leaves a file whose text shows what was saved
  // ("[InternetShortcut]\r\nURL=<address>\r\n" for an Internet Shortcut, as the shell writes it).
  FakeFileSystem* files = nullptr;

  // --- What happened.
  std::vector<std::string> factoryCalls;  // "CreateShellLink", "CreateInternetShortcut", maybe " -> failed"
  std::vector<std::shared_ptr<Record>> objects;  // every object made, in order
  std::vector<SavedLink> saved;                  // every successful Save, in order
  int LiveObjects() const;

  // Used by the objects.
  long SaveFor(Record& record, const std::string& file);
};

}  // namespace qf
