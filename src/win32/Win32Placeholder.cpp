// Win32 adapters of the ports live in this folder.
