#pragma once
// The shell's objects from the machine's own registration: the elevated run must not load what a
// user registered (HKCU\Software\Classes) in place of Windows' classes.
//
// CoCreateInstance reads HKEY_CLASSES_ROOT, where the user's registrations come first. Windows
// itself drops them for a process above medium integrity ("the COM runtime ignores per-user COM
// configuration and accesses only per-machine COM configuration", Application Compatibility: UAC:
// COM Per-User Configuration; since Vista SP1 they count again only where UAC is off, when the
// user is the administrator anyway), and Wine, which has no integrity levels, never does. So the
// objects this program asks for are made here from HKLM alone, by their DLL in the system folder.
// What those objects create in turn goes through COM itself, under Windows' rule above.

#include <windows.h>

namespace qf {

// Creates `clsid`'s object through the DllGetClassObject of the in-process server that
// HKLM\Software\Classes\CLSID\{clsid}\InprocServer32 names (the view of this build's bitness),
// loaded from the system folder by its file name (wherever the value puts it, that is where
// Windows' own classes live), for the calling thread's apartment as its ThreadingModel allows.
// The DLL stays loaded for the run. An HRESULT: REGDB_E_CLASSNOTREG without a registration,
// RPC_E_WRONG_THREAD when the apartment does not fit the class, the loader's error otherwise.
HRESULT CreateFromMachineRegistration(REFCLSID clsid, REFIID iid, void** object);

}  // namespace qf
