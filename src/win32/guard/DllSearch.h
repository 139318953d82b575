#pragma once
// Where the process looks for DLLs loaded by name. The installer runs elevated from a Downloads
// folder full of other people's files; a DLL planted there must never be loaded.

namespace qf {

// Limits the search to the system folder (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run time since Windows 7 without its update lacks it;
// there the current folder at least is taken out of the search (SetDllDirectoryW with ""). True when
// the search is limited to the system folder. The first call of the entry point: DLLs that the
// system loads later for windows, COM and the shell follow it.
bool LimitDllSearchToSystemFolder() noexcept;

}  // namespace qf
