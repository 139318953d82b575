#include "fakes/FakeShellLinks.h"

#include "fakes/FakeFileSystem.h"

namespace qf {

namespace {

std::string Outcome(const std::string& call, long result) {
  return Succeeded(result) ? call : call + " -> failed";
}

// Both kinds share the persist-file half.
template <typename Base>
class FakePersistable : public Base {
 public:
  FakePersistable(FakeShellLinks& links, std::shared_ptr<FakeShellLinks::Record> record)
      : links_(links), record_(std::move(record)) {}
  ~FakePersistable() override { record_->released = true; }

  long QueryPersistFile() override {
    const long result = links_.queryPersistFileResult;
    record_->persistFile = Succeeded(result);
    record_->calls.push_back(Outcome("QueryPersistFile", result));
    return result;
  }
  long Save(const std::string& linkFile) override {
    const long result = record_->persistFile ? links_.SaveFor(*record_, linkFile) : kHresultPointer;
    record_->calls.push_back(Outcome("Save " + linkFile, result));
    return result;
  }

 protected:
  FakeShellLinks& links_;
  std::shared_ptr<FakeShellLinks::Record> record_;
};

class FakeShellLinkObject : public FakePersistable<ShellLinkObject> {
 public:
  using FakePersistable::FakePersistable;
  long SetPath(const std::string& target) override {
    record_->path = target;
    record_->calls.push_back("SetPath " + target);
    return 0;
  }
  long SetWorkingDirectory(const std::string& folder) override {
    record_->workingDirectory = folder;
    record_->calls.push_back("SetWorkingDirectory " + folder);
    return 0;
  }
  long SetDescription(const std::string& description) override {
    record_->description = description;
    record_->calls.push_back("SetDescription " + description);
    return 0;
  }
};

class FakeInternetShortcutObject : public FakePersistable<InternetShortcutObject> {
 public:
  using FakePersistable::FakePersistable;
  long SetUrl(const std::string& url) override {
    record_->url = url;
    record_->calls.push_back("SetUrl " + url);
    return 0;
  }
};

}  // namespace

long FakeShellLinks::CreateShellLink(std::unique_ptr<ShellLinkObject>& object) {
  factoryCalls.push_back(Outcome("CreateShellLink", createShellLinkResult));
  if (!Succeeded(createShellLinkResult)) return createShellLinkResult;
  auto record = std::make_shared<Record>();
  record->kind = Kind::kShellLink;
  objects.push_back(record);
  object = std::make_unique<FakeShellLinkObject>(*this, record);
  return 0;
}

long FakeShellLinks::CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) {
  factoryCalls.push_back(Outcome("CreateInternetShortcut", createInternetShortcutResult));
  if (!Succeeded(createInternetShortcutResult)) return createInternetShortcutResult;
  auto record = std::make_shared<Record>();
  record->kind = Kind::kInternetShortcut;
  objects.push_back(record);
  object = std::make_unique<FakeInternetShortcutObject>(*this, record);
  return 0;
}

int FakeShellLinks::LiveObjects() const {
  int live = 0;
  for (const auto& record : objects) live += record->released ? 0 : 1;
  return live;
}

long FakeShellLinks::SaveFor(Record& record, const std::string& file) {
  const auto chosen = saveResultFor.find(file);
  const long result = chosen != saveResultFor.end() ? chosen->second : saveResult;
  if (!Succeeded(result)) return result;
  if (files != nullptr) {
    const auto slash = file.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    if (!files->IsFolder(folder.empty() ? "\\" : folder)) return kHresultPathNotFound;
    if (files->IsFolder(file)) return kHresultAccessDenied;
    const std::string text = record.kind == Kind::kInternetShortcut
                                 ? "[InternetShortcut]\r\nURL=" + record.url + "\r\n"
                                 : "[ShellLink]\r\nPath=" + record.path +
                                       "\r\nWorkingDirectory=" + record.workingDirectory +
                                       "\r\nDescription=" + record.description + "\r\n";
    files->AddFile(file, text);
  }
  saved.push_back({record.kind, file, record.path, record.workingDirectory, record.description, record.url});
  return 0;
}

}  // namespace qf
