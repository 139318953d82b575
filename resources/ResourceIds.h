#pragma once
// Resource identifiers shared by the .rc file and the window host.

#define IDI_APP 1

#define IDB_BACKGROUND 101
#define IDB_INSTALAR 102
#define IDB_INSTALAR_GRIS 103
#define IDB_DESINSTALAR 104
#define IDB_DESINSTALAR_GRIS 105
#define IDB_SALIR 106
#define IDB_SALIR_GRIS 107

// The window's region, Mask2: a 4-byte count N, then N bytes of RGNDATA.
#define IDR_MASK2 201
