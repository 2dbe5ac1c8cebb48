// Resource ids shared by nupika.rc and the code.
#pragma once

// The name Windows lists the screen saver by.
#define IDS_SAVER_NAME 1

// A screen saver's icon goes by this id.
#define IDI_NUPIKA 100

// The pictures, raw BMP and PNG files: set s (see picture_sets.h), picture
// p (in the order of nupika::Picture: the twelve pet frames, then the icon
// picture) has the id IDR_PICTURES + 16 * s + p.
#define IDR_PICTURES 200
#define IDR_PICTURES_PER_SET 16
