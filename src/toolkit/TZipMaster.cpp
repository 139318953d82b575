#include "toolkit/TZipMaster.h"

namespace qf {

class ZipArchive {};

TZipMaster::TZipMaster(FileSystem& files, Ui& ui) : files_(files), ui_(ui) {}
TZipMaster::~TZipMaster() = default;
void TZipMaster::SetZipFilename(const std::string& path) { zipFilename_ = path; }
bool TZipMaster::RunExtraction() { return false; }

}  // namespace qf
