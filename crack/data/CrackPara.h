// CCrackPara: the crack program's settings block (g_CrackPara), stored as its
// raw 490-byte little-endian image in "R8Crack.ini", no header, no version.
//
// Load reads the stored fields in file order (a short file leaves the fields
// behind its end as they were), then holds every number to the row its field
// list names (SettingLimits.h): one outside it takes its default. Names that
// would become path components take their defaults when they fail the check.
// Save replaces the file in one step. The settings dialogs work on copies;
// the acquisition thread reads the sampling fields under the block lock of
// the sampling thread.
#pragma once

#include <cstddef>

#include "framework/ParamImage.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CCrackDoc;

// The image, Load, ReadImage, Save and the model table come from ParamFile.
class CCrackPara : public paramimage::ParamFile<CCrackPara, 490>
{
public:
    // Result of FetchFromDocument when the document's names cannot be taken.
    static constexpr int kFetchRefused = -1;

    // The defaults; the NonCross name by the UI language (0 Chinese), the
    // model class from the device type text.
    explicit CCrackPara(const CString& strDeviceType = CString(u"Z870"), int nLanguage = 0);
    CCrackPara(const CCrackPara&) = default;
    // Every field but m_nPointCount2 and m_nSpareWord1.
    CCrackPara& operator=(const CCrackPara& other);

    // A failed Save shows "Write Crack.ini error!".
    // The factory values; the storage flag and the NonCross name's language
    // come from the UI state.
    void Reset(WORD nStorage, int nLanguage);
    int ParamsDiffer(const CCrackPara& other) const;

    // TRUE when the settings went into the current record pair. With `pShown`
    // (the block as the settings dialog opened with it) only the fields
    // changed since go into the records; without it all do. Either way the
    // points' distances move only with a start or step other than the
    // record's, and the buffer length only with another sample length.
    BOOL ApplyToDocument(CCrackDoc* pDoc, const CCrackPara* pShown = nullptr) const;
    // 1 when the settings were taken from the current record pair, 0 without
    // a current record, kFetchRefused (block unchanged) when neither the
    // record's component name nor strFileTitle passes the name check, the
    // interval, sample length or zero time is none the program samples with,
    // or the start or step lies outside the settings' limits (SettingLimits.h).
    // A voltage, trigger mode, register-8 setting or setting word the settings
    // would not take leaves the block's value.
    int FetchFromDocument(CCrackDoc* pDoc, const CString& strFileTitle);

    void ClampNumbers();
    void ClampNames();

    WORD m_nStorage; // 0 storage card, 1 flash disk
    char m_szFolder[100];
    char m_szProject[100];
    char m_szComponent[50];
    char m_szNonCrossName[20];
    WORD m_nPointCount2; // not stored
    WORD m_nPointCount;
    float m_fStart; // mm, spacing of the first point
    float m_fStep;  // mm
    char m_szDate[16];
    float m_fInterval; // µs
    WORD m_nSampleLength;
    WORD m_nVoltage; // V
    WORD m_nSettingWord;
    WORD m_nTriggerMode;
    WORD m_nTriggerParam;
    WORD m_nReg08;
    float m_fZeroTime;  // µs
    WORD m_nSpareWord1; // not stored
    WORD m_nChannel;    // 1 or 2
    float m_fZeroTimeCh1;
    float m_fZeroTimeCh2;
    WORD m_nSpareWord2;
    WORD m_nLastPhaseFlag;
    WORD m_nLastMarker;
    float m_fA; // mm
    float m_fB; // mm/µs
    float m_fR;
    WORD m_nModelClass;
    WORD m_nSpareWord3;
    WORD m_nBaseline;

private:
    // ParamFile runs the block's field list, in file order.
    friend class paramimage::ParamFile<CCrackPara, 490>;
    template <class Io> void TransferFields(Io& io);
};
