#pragma once
// Whether what the installer makes must be shut to programs without elevation.

namespace qf {

// True when this process runs with an elevated (full administrator) token.
bool RunsElevated();

}  // namespace qf
