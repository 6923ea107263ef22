// CFlawPara: the flaw program's working parameters (g_FlawPara), stored as the
// raw 450-byte little-endian image "\Flash Disk\V8Uzoz\R8X00Flaw\R8Flaw.ini"
// (no header, no text despite the name).
//
// Load reads the image field by field (a short file leaves the fields behind
// its end as they were), then holds every number to the row its field list
// names (SettingLimits.h): one outside it takes its default. Every name that
// becomes a path component takes its default when it fails the name check. Save replaces the file in one step. The
// acquisition thread reads the sampling fields under the sampling block lock; the UI thread stores them under the same
// lock.
#pragma once

#include <cstddef>

#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CFlawDoc;

// Where the block is kept.
inline constexpr const TCHAR* kFlawParaFile = u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8Flaw.ini";

// The image, Load, Save and the model table come from ParamFile.
class CFlawPara : public paramimage::ParamFile<CFlawPara, 450>
{
public:
    // Result of FetchFromDocument for a document whose settings cannot be taken:
    // the caller refuses the file as damaged (MSG_155).
    static constexpr int kFetchRefused = -1;
    // Grid size bounds of lines and points per line.
    static constexpr int kMaxLines = static_cast<int>(settinglimits::LimitOf(settinglimits::kFlawLines).high);
    // The referenced critical values the advanced settings take, each within
    // (low, high]; the frequencies are not typed there.
    static constexpr float kMinRefVelocity =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefVelocity).low);
    static constexpr float kMaxRefVelocity =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefVelocity).high);
    static constexpr float kMinRefAmplitude =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefAmplitude).low);
    static constexpr float kMaxRefAmplitude =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefAmplitude).high);
    static constexpr float kMinRefFrequency =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefFrequency).low);
    static constexpr float kMaxRefFrequency =
        static_cast<float>(settinglimits::LimitOf(settinglimits::kFlawRefFrequency).high);

    // The defaults; the model class from the device type text by the model table
    // (kept 0 when no entry matches).
    explicit CFlawPara(const CString& strDeviceType = CString());
    CFlawPara(const CFlawPara&) = default;
    virtual ~CFlawPara() = default;
    // Copies every field except the spare text, the two reserved areas, the model
    // class, the spare flag and the baseline, which keep the target's values.
    CFlawPara& operator=(const CFlawPara& other);

    // Load: the storage flag becomes 0. A failed Save shows "Write Flaw.ini
    // error!".
    // The factory settings (sample length 1024, empty component name, today's
    // date); model class and baseline kept.
    void Reset();
    BOOL Differs(const CFlawPara& other) const;

    // 1 when the settings were copied into the current component, 0 without a
    // document or current component. With `pShown` (the block as the settings
    // dialog opened with it) only the fields changed since go into the
    // document; without it all do. Either way the points' distances and sound
    // times move only with a distance or zero time other than the
    // component's, and the buffer length only with another sample length. A
    // component switched to referenced critical values takes all six.
    int ApplyToDocument(CFlawDoc* pDoc, const CFlawPara* pShown = nullptr) const;
    // 1 when the settings were taken from a loaded document, 0 without a
    // document or current component, kFetchRefused (block unchanged) when its
    // points per line lie outside 1..50, its points fill more than 50 lines,
    // its distance lies outside the settings' limits (SettingLimits.h),
    // neither the flaw record's component name nor strFileTitle (the opened
    // file's title) passes the name check, or its interval, sample length or
    // zero time is none the program samples with. An empty component counts
    // one line. A voltage, trigger mode, register-8 setting, setting word or
    // computed critical value the settings would not take leaves the block's
    // value: these program the board or steer what comes next, and go into the
    // parameter file. A measuring order and use-referenced word no row has,
    // and a referenced critical value outside its row, are taken as the
    // component is shown and evaluated: its default (the component keeps
    // its own).
    int FetchFromDocument(CFlawDoc* pDoc, const CString& strFileTitle);

    // Takes the complete fields of the first `size` bytes, then clamps; the
    // storage flag becomes 0.
    void ReadImage(const BYTE* data, std::size_t size);
    // The load clamp: numbers, then names.
    void ClampNumbers();
    void ClampNames();

    WORD m_nStorage; // 0 storage card, 1 flash disk
    char m_szDataFolder[100];
    char m_szProject[100];  // GBK
    char m_szComponent[20]; // GBK
    WORD m_nLines;          // 1..50
    WORD m_nPointsPerLine;  // 1..50
    float m_fDistance;      // mm
    char m_szTestDate[16];  // "%04d年%02d月%02d日"
    WORD m_nTestItem;
    BYTE m_szSpare[50];
    float m_fInterval;    // µs
    WORD m_nSampleLength; // 512, 1024, 2048, 4096
    WORD m_nVoltage;      // V
    WORD m_nComponentSetting;
    WORD m_nTriggerMode;
    WORD m_nTriggerOption;
    WORD m_nReg08;
    float m_fZeroTime; // µs
    WORD m_nOrder;     // ORDER_*
    WORD m_nChannel;   // 1 or 2
    float m_fZeroTime1;
    float m_fZeroTime2;
    BYTE m_byReserved1[44];
    WORD m_nUseReferenced;
    float m_fRefVc1; // km/s
    float m_fRefVc2;
    float m_fRefAc1; // dB
    float m_fRefAc2;
    float m_fRefFc1; // kHz
    float m_fRefFc2;
    WORD m_nModelClass;
    WORD m_nSpareFlag;
    WORD m_nBaseline;
    BYTE m_byReserved2[44];

private:
    // ParamFile runs the block's field list, in file order.
    friend class paramimage::ParamFile<CFlawPara, 450>;
    template <class Io> void TransferFields(Io& io);
};

// The flaw program's parameter block; defined with the program's other globals.
extern CFlawPara g_FlawPara;
