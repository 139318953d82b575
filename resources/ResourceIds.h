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

// The same pictures drawn for 150 % (144 dpi) and 200 % (192 dpi): the 96-dpi id plus an offset.
#define IDB_SCALE150_OFFSET 10
#define IDB_SCALE200_OFFSET 20
#define IDB_BACKGROUND_150 111
#define IDB_INSTALAR_150 112
#define IDB_INSTALAR_GRIS_150 113
#define IDB_DESINSTALAR_150 114
#define IDB_DESINSTALAR_GRIS_150 115
#define IDB_SALIR_150 116
#define IDB_SALIR_GRIS_150 117
#define IDB_BACKGROUND_200 121
#define IDB_INSTALAR_200 122
#define IDB_INSTALAR_GRIS_200 123
#define IDB_DESINSTALAR_200 124
#define IDB_DESINSTALAR_GRIS_200 125
#define IDB_SALIR_200 126
#define IDB_SALIR_GRIS_200 127

// The window's region, Mask2: a 4-byte count N, then N bytes of RGNDATA.
#define IDR_MASK2 201
