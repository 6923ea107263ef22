// What differs between the data files of the three testing programs: the magic
// a file is written with and the magics its reader accepts, whether the second
// measuring distance is stored, and how many components a file may carry. The
// record classes are shared; each program hands its layout to CSonicFile.
#pragma once

#include "base/SettingRows.h"
#include "platform/base/Win32Types.h"

struct CSonicLayout {
    // Magic and file type of a header built by the program.
    const char* szInitialMagic;
    WORD nInitialFileType;
    // Magic written for every header; nullptr: by file type (3 the flaw
    // magic, anything else the strength magic).
    const char* szFixedMagic;
    // A read magic is taken when its first seven characters are those of one of
    // these (nullptr ends the list).
    const char* szAccepted[3];
    // The second-distance fields of component and point (and the component's
    // last spare word) are stored; without them they are reserved bytes.
    bool bSecondDistance;
    // false: a file is read only when its header counts exactly one component.
    bool bReadEveryComponent;
    // The backup components follow a file of type 0 or 6 with its backup flag
    // set; the crack program's files never carry them.
    bool bBackupComponents = true;
    // Reserved bytes behind the texts in the raw header (CSonicHeader::ReadRaw and
    // WriteRaw), which leaves out the three words of the archived one.
    int nRawReserved = 26;
    // The rows of the sampling record's numbers each program sets its own way
    // (records/RecordFields.h): the points per area or line and the distance
    // the points were measured with refuse a file outside them where they
    // size the grid; the program's own word is kept and read by the program.
    settinglimits::Setting pointsPerAreaRow = settinglimits::kFreeNumber;
    settinglimits::Setting distanceRow = settinglimits::kFreeNumber;
    settinglimits::Setting extraParamRow = settinglimits::kFreeNumber;
    bool bGridRowsRefuse = false; // the points per area and distance refuse a file outside their rows
};

// Current magic of strength files, and the older one whose test areas hold five
// point slots.
inline constexpr char kStrengthMagic[] = "RAZADARIDOZE2.01";
inline constexpr char kOldStrengthMagic[] = "QVXSTRENGTHV2.00";
inline constexpr char kFlawMagic[] = "QVXFLAWV2.00";
inline constexpr char kCrackMagic[] = "QVXSONICV2.10";

extern const CSonicLayout g_StrengthLayout;
extern const CSonicLayout g_FlawLayout;
extern const CSonicLayout g_CrackLayout;
