// Resource ids shared by nupika.rc and the code.
#pragma once

// The name Windows lists the screen saver by.
#define IDS_SAVER_NAME 1

// A screen saver's icon goes by this id.
#define IDI_NUPIKA 100

// The pictures, in the order of nupika::Picture: the twelve pet frames,
// then the 32 x 32 icon picture.
#define IDB_NUPS1 200
#define IDB_NUPS2 201
#define IDB_NUPS3 202
#define IDB_NUPS4 203
#define IDB_NUPS5 204
#define IDB_NUPS6 205
#define IDB_NUPS7 206
#define IDB_NUPS8 207
#define IDB_HIMA1 208
#define IDB_HIMA2 209
#define IDB_HIMA3 210
#define IDB_HIMA4 211
#define IDB_ICON32 212
