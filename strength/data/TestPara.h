// CTestPara: the strength program's test parameter block (g_TestPara), stored as
// its raw 474-byte little-endian image in "R8Strength.ini", no header, no text.
//
// Load reads the image field by field (a short file leaves the fields behind
// its end as they were), then holds every number to the row its field list
// names (SettingLimits.h): one outside it takes its default, coefficients no
// curve has give the default curve whole. Every name that would become a path
// component takes its default when it fails the name check. Save replaces the file atomically. The block has no
// lock: the acquisition thread reads the sampling fields and writes the baseline
// while the UI thread may change it.
#pragma once

#include <cstddef>

#include "framework/ParamImage.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CProjectDoc;

// The image, Load, Save and the model table come from ParamFile.
class CTestPara : public paramimage::ParamFile<CTestPara, 474>
{
public:
    // Result of FetchFromDocument for a document whose settings cannot be
    // taken: the caller refuses the file as damaged.
    static constexpr int kFetchRefused = -1;

    // The defaults; the model class from the device type text by the model
    // table (left 0 when no entry matches).
    explicit CTestPara(const CString& strDeviceType = CString());
    CTestPara(const CTestPara&) = default;
    // Copies the settings, not L1, L2, model class, spare word, baseline, wave
    // judgement or reserved bytes.
    CTestPara& operator=(const CTestPara& other);
    void CopyFrom(const CTestPara& other) { *this = other; }

    // Load(path, nStorageSel): the storage flag read is replaced by
    // nStorageSel (0 when not given). A failed Save shows "Write
    // R8Strength.ini error!".
    void Reset(WORD nStorageSel = 0);
    BOOL ParamsDiffer(const CTestPara& other) const;

    // 1 when the settings were copied into the document, 0 when there is no
    // document or no current component. With `pShown` (the block as the
    // settings dialog opened with it) only the fields changed since go into
    // the document; without it all do. Either way the points' and areas'
    // distances and sound times move only with a distance or zero time other
    // than the component's, and the buffer length only with another sample
    // length.
    int ApplyToDocument(CProjectDoc* pDoc, const CTestPara* pShown = nullptr) const;
    // 1 when the settings were taken from a loaded document, 0 when there is no
    // document or no current component, kFetchRefused (block unchanged) when its
    // points per area, area count or distance lie outside the settings' limits
    // (SettingLimits.h), neither its component name nor strFileTitle (the
    // opened file's title) passes the name check, or its interval, sample
    // length or zero time is none the program samples with. A voltage the
    // settings do not offer, and a second distance, leg, velocity factor,
    // method word, confidence or outlier level outside its row,
    // leave the block's value: they go into the parameter file. (A method word
    // outside the row reads as corner when the legs give the distance.) A
    // rule, type or coefficients outside their rows, or a curve file name that
    // fails the name check, leave the block's curve whole: rule, curve file,
    // type and coefficients. A surface code no row has is taken as side, as
    // the settings show it and the calculation evaluates it. The document
    // keeps what the file holds.
    int FetchFromDocument(CProjectDoc* pDoc, const CString& strFileTitle);

    // The corner method's distance of two legs: squares summed in single
    // precision, the root taken in double.
    static float CornerDistance(float l1, float l2);
    // TRUE when the legs are set and their corner distance is `distance` (to
    // the tenth the settings page shows it).
    static bool LegsGiveDistance(float l1, float l2, float distance);

    // Takes the complete fields of the first `size` bytes, then clamps; the
    // storage flag becomes nStorageSel.
    void ReadImage(const BYTE* data, std::size_t size, WORD nStorageSel = 0);
    // The load clamp of the numeric fields, and of the names.
    void ClampNumbers();
    void ClampNames();

    WORD m_nStorage; // 0 storage card, 1 flash disk
    char m_szFolder[100];
    char m_szProject[100];
    char m_szComponent[20];
    WORD m_nAreaCount;
    WORD m_nPointsPerArea;
    float m_fDistance; // mm
    char m_szDate[16];
    float m_fInterval; // µs
    WORD m_nSampleLength;
    WORD m_nVoltage; // V
    // The test method of the settings page (0 opposed, 1 surface, 2 corner);
    // every component carries it as its m_nExtraParam.
    WORD m_nTestMethod;
    WORD m_bVelocityCorr;
    WORD m_nReg08;
    float m_fZeroTime; // µs
    WORD m_nChannel;   // 1 first, 2 second
    float m_fZeroTime1;
    float m_fZeroTime2;
    float m_fL1;        // mm
    float m_fL2;        // mm
    float m_fDistance2; // mm
    WORD m_nRule;       // 0..12
    char m_szCurveFile[20];
    WORD m_nAggregate; // under rule 12 the sand type
    float m_fCoefA;
    float m_fCoefB;
    float m_fCoefC;
    float m_fCoefD;
    float m_fVelocityFactor;
    WORD m_nAngleIndex; // 0..8: 90, 60, 45, 30, 0, -30, -45, -60, -90 degrees
    WORD m_nSurface;    // 0 side, 1 top, 2 bottom
    WORD m_nGradeIndex; // grade = index x 5 + 10
    WORD m_nOutlierFlag;
    float m_fConfidence;
    WORD m_nModelClass;
    WORD m_nSpare426;
    WORD m_nBaseline;
    WORD m_nCementType; // rule 11

    // Not stored in the image.
    WORD m_nWaveJudge;  // first-wave judgement 0 old, 1 new
    float m_fDefaultRm; // mean rebound value offered for typed areas
    // The method an opened component's word that names no method (55 in a
    // component from before the method was stamped) was read as, -1 when the
    // word named its method. ApplyToDocument leaves such a word while the
    // block's method is still that one: a component's own word goes back into
    // it, though it never goes into the parameter file.
    int m_nMethodOfOddWord = -1;

private:
    // ParamFile runs the block's field list, in file order.
    friend class paramimage::ParamFile<CTestPara, 474>;
    template <class Io> void TransferFields(Io& io);
};
