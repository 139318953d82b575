#include "toolkit/TRegistry.h"

namespace qf {

TRegistry::TRegistry(RegistryApi& api) : api_(api) {}
TRegistry::~TRegistry() { CloseKey(); }
void TRegistry::SetRootKey(RegKey root) { root_ = root; }
bool TRegistry::OpenKey(const std::string&, bool) { return false; }
void TRegistry::CloseKey() {}
std::string TRegistry::ReadString(const std::string&) { return {}; }
bool TRegistry::ReadBool(const std::string&) { return false; }
void TRegistry::WriteBool(const std::string&, bool) {}
void TRegistry::WriteString(const std::string&, const std::string&) {}
bool TRegistry::DeleteKey(const std::string&) { return false; }

}  // namespace qf
