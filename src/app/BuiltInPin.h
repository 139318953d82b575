#pragma once
// The archive this build of the installer is bound to. The plain installer links
// NoBuiltInPin.cpp and installs any archive; the distribution's installer, which
// scripts/make-dist.sh builds (cmake/BoundInstaller.cmake), links a source made from the SHA-256 of
// the quillfen.zip it assembled, before the installer is signed.

namespace qf {

// 64 lower-case hex digits, or empty for none.
extern const char* const kArchivePin;

}  // namespace qf
