#pragma once
// What the installer relies on from the file-system port, as one table of cases that runs over any
// adapter: natively over FakeFileSystem, and under Wine over the Win32 adapter, so that the fake
// cannot drift from what Windows does.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace qf {

// Runs every case inside `root`, an empty folder that exists, and gives one line per case whose
// outcome differs. `makeReadOnly` sets the read-only attribute of a file (not a port call).
inline std::vector<std::string> CheckFileSystemContract(
    FileSystem& files, const std::string& root, const std::function<void(const std::string&)>& makeReadOnly) {
  const auto at = [&root](const std::string& inside) { return root + "\\" + inside; };
  const auto write = [&files](const std::string& path, const std::string& text) {
    auto out = files.CreateForWrite(path);
    return out != nullptr && out->Write(text.data(), text.size()) && out->Close();
  };
  const auto names = [&files](const std::string& pattern) {
    std::vector<std::string> seen;
    if (auto listing = files.ListFolder(pattern)) {
      FolderEntry entry;
      while (listing->Next(entry)) seen.push_back(entry.name);
    }
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const auto isFolder = [&files](const std::string& path) {
    return IsFolderAttributes(files.Attributes(path));
  };

  struct Case {
    const char* name;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"a missing path has no attributes",
       [&] { return files.Attributes(at("nada")) == kInvalidAttributes; }},
      {"a folder is made under an existing one",
       [&] { return files.MakeFolder(at("a")) && isFolder(at("a")); }},
      {"an existing folder is not made again", [&] { return !files.MakeFolder(at("a")); }},
      {"names match whatever their case", [&] { return isFolder(at("A")) && !files.MakeFolder(at("A")); }},
      {"a trailing backslash names the folder", [&] { return isFolder(at("a\\")); }},
      {"a folder needs its parent", [&] { return !files.MakeFolder(at("x\\y")) && !isFolder(at("x")); }},
      {"a file is written and read back",
       [&] {
         if (!write(at("a\\f.txt"), "contenido")) return false;
         auto in = files.OpenForRead(at("A\\F.TXT"));
         std::string text(9, '\0');
         return in != nullptr && in->Size() == 9 && in->ReadAt(0, text.data(), 9) && text == "contenido";
       }},
      {"a read past the end fails",
       [&] {
         auto in = files.OpenForRead(at("a\\f.txt"));
         char byte = 0;
         return in != nullptr && !in->ReadAt(9, &byte, 1) && in->ReadAt(8, &byte, 1) && byte == 'o';
       }},
      {"writing again truncates",
       [&] {
         if (!write(at("a\\f.txt"), "ab")) return false;
         auto in = files.OpenForRead(at("a\\f.txt"));
         return in != nullptr && in->Size() == 2;
       }},
      {"a file is not written into a missing folder",
       [&] { return files.CreateForWrite(at("x\\f.txt")) == nullptr; }},
      {"a folder is neither opened nor written as a file",
       [&] { return files.OpenForRead(at("a")) == nullptr && files.CreateForWrite(at("a")) == nullptr; }},
      {"a missing file is not opened", [&] { return files.OpenForRead(at("nada.txt")) == nullptr; }},
      {"a listing gives the dots and every entry",
       [&] {
         return files.MakeFolder(at("a\\.cache")) &&
                names(at("a\\*.*")) == std::vector<std::string>{".", "..", ".cache", "f.txt"};
       }},
      {"a missing folder gives no listing", [&] { return files.ListFolder(at("x\\*.*")) == nullptr; }},
      {"a folder with something in it stays",
       [&] { return !files.RemoveFolder(at("a")) && isFolder(at("a")); }},
      {"a folder is not removed as a file", [&] { return !files.RemoveFile(at("a\\.cache")); }},
      {"a file is not removed as a folder", [&] { return !files.RemoveFolder(at("a\\f.txt")); }},
      {"a file open for reading is not deleted",
       [&] {
         auto in = files.OpenForRead(at("a\\f.txt"));
         return in != nullptr && !files.RemoveFile(at("a\\f.txt"));
       }},
      {"a read-only file is neither deleted nor replaced",
       [&] {
         if (!write(at("a\\ro.txt"), "x")) return false;
         makeReadOnly(at("a\\ro.txt"));
         return (files.Attributes(at("a\\ro.txt")) & kAttrReadOnly) != 0 &&
                !files.RemoveFile(at("a\\ro.txt")) && files.CreateForWrite(at("a\\ro.txt")) == nullptr;
       }},
      {"a file is deleted",
       [&] {
         return files.RemoveFile(at("a\\f.txt")) && files.Attributes(at("a\\f.txt")) == kInvalidAttributes;
       }},
      {"an empty folder is removed",
       [&] { return files.RemoveFolder(at("a\\.cache")) && !isFolder(at("a\\.cache")); }},
      {"the current folder is not removed",
       [&] {
         const std::string before = files.CurrentFolder();
         const bool refused = files.MakeFolder(at("cwd")) && files.SetCurrentFolder(at("cwd")) &&
                              !files.RemoveFolder(at("cwd"));
         const bool back = files.SetCurrentFolder(before);
         return refused && back && files.RemoveFolder(at("cwd"));
       }},
      {"a folder is renamed with what it holds",
       [&] {
         return files.MakeFolder(at("r")) && write(at("r\\g.txt"), "g") && files.Rename(at("r"), at("s")) &&
                !isFolder(at("r")) && files.OpenForRead(at("s\\g.txt")) != nullptr;
       }},
      {"a rename never replaces what has the name",
       [&] { return !files.Rename(at("s"), at("a")) && isFolder(at("s")) && isFolder(at("a")); }},
      {"a missing name is not renamed",
       [&] { return !files.Rename(at("nada"), at("otra")) && !isFolder(at("otra")); }},
      {"a rename needs the new name's folder",
       [&] { return !files.Rename(at("s"), at("x\\s")) && isFolder(at("s")); }},
      {"a free file is not in use",
       [&] { return !files.InUse(at("s\\g.txt")) && !files.InUse(at("nada.txt")); }},
      {"a relative path is taken from the current folder",
       [&] {
         const std::string before = files.CurrentFolder();
         const bool made = files.SetCurrentFolder(root) && files.MakeFolder("rel") && isFolder(at("rel"));
         files.SetCurrentFolder(before);
         return made && files.RemoveFolder(at("rel"));
       }},
  };

  std::vector<std::string> failures;
  for (const auto& c : cases) {
    if (!c.holds()) failures.push_back(c.name);
  }
  return failures;
}

}  // namespace qf
