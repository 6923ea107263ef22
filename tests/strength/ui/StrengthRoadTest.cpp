// One measurement's whole road through the strength program, as an operator
// walks it: the program's own main dialog with its globals, in a fresh image
// with the simulated board, the keyboard and the file browser installed and
// bound, driven through the real pump. Sample starts acquisition and names the
// component's points; the waveform follows the transducers; Save takes the
// points area by area (the transducers moved between points); the last point
// stops sampling and writes the component file; the rebound values, the
// carbonation depths and the distances are typed on the soft keyboard into the
// input dialog opened from the result grid; Exit saves again. Both files are read
// back with the data layer and checked against the placements set here and
// against strengths worked out here from the rule's formula, the parameter
// block's coefficients and the curve file's angle table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveView.h"
#include "framework/ChooseDlg.h"
#include "framework/DataNames.h"
#include "framework/InputDlg.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "keyboard/KeyboardResource.h"
#include "network/internetdlg/InternetDlg.h"
#include "network/screens/IconArea.h"
#include "network/screens/ShowProgress0.h"
#include "network/wifi/WifiDlg.h"
#include "platform/base/BenchSettings.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/threads/CriticalSection.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowManager.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/AdvancedSetting.h"
#include "strength/ui/CountSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/SettingDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/network/CollectServer.h"
#include "tests/network/LoginSetup.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/PrintCString.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/RoadBench.h"
#include "tests/support/TempImage.h"
#include "tests/support/WrittenFiles.h"

extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

namespace fs = std::filesystem;
namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 30000;

// The component: two test areas of three points, Shandong's rule (7), whose
// conversion carries the carbonation depth, the hammer pointing straight up so
// that the curve file's angle table takes part.
constexpr int kAreas = 2;
constexpr int kPerArea = 3;
constexpr int kPoints = kAreas * kPerArea;
constexpr WORD kRule = 7;
constexpr const char* kCurveFile = "Shandong.cve";
constexpr WORD kAngleIndex = 0; // 90 degrees
constexpr int kAngle = 90;
constexpr float kCoefA = 0.0056f;
constexpr float kCoefB = 1.439f;
constexpr float kCoefC = 1.769f;
constexpr float kCoefD = -0.0173f;

// The coefficients A..D a component is converted with.
struct Coefficients {
    float a, b, c, d;
};
constexpr Coefficients kFileCoefficients{kCoefA, kCoefB, kCoefC, kCoefD};
constexpr float kInterval = 0.4f;  // µs per sample
constexpr float kZeroTime = 10.0f; // µs, the parameter block's and the board's
constexpr float kPathMm = 200.0f;  // the parameter block's distance and the path through the concrete
constexpr const char* kProject = "ROAD";

// Where the transducers stand for each point: the pulse velocity of the concrete
// under them, km/s. Each point's sound time differs from its neighbours' by
// several samples.
constexpr double kVelocities[kPoints] = {4.0, 4.4, 3.7, 4.6, 4.1, 3.8};

// What the operator types per area, as keyboard digits.
struct Typed {
    const char* rebound;
    const char* carbonation;
    const char* distance;
    float reboundValue;
    float carbonationValue;
    float distanceValue;
};
// The rebound values are rows of the angle table: the correction is read from
// the file without interpolation. The two depths straddle the half-millimetre
// grid so that their mean (2.25) lands on a tie.
constexpr Typed kTyped[kAreas] = {
    {"30", "1.5", "250", 30.0f, 1.5f, 250.0f},
    {"40", "3", "300", 40.0f, 3.0f, 300.0f},
};

std::string PointName(int k)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d-%02d", (k - 1) / kPerArea + 1, (k - 1) % kPerArea + 1);
    return text;
}

std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

CSonicComponent& Component()
{
    return g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
}
CStrengthComponent& Strength()
{
    return g_ProjectDoc.m_StrengthData.m_Component;
}

// The transducers on kPathMm of concrete at `velocity` behind the block's zero
// time, a burst the interval times to a sample.
void Place(int index, double velocity, double noiseCounts = 4.0)
{
    bench::PlacementSpec placement;
    placement.pathMm = kPathMm;
    placement.velocityKmS = velocity;
    placement.zeroTimeUs = kZeroTime;
    placement.noiseCounts = noiseCounts;
    r8test::PlaceBurst(index, placement, kInterval);
}

// ---- the independent calculation ----

// Rounding to n decimals, half to even; a value within a hair of a tie may
// have gone either way in single precision, so both neighbours are allowed.
std::vector<double> Rounded(double x, int digits)
{
    const double scale = std::pow(10.0, digits);
    const double scaled = x * scale;
    const double low = std::floor(scaled);
    const double frac = scaled - low;
    std::vector<double> out;
    if (std::fabs(frac - 0.5) < 2e-3) {
        out = {low / scale, (low + 1.0) / scale};
    } else {
        out = {std::nearbyint(scaled) / scale};
    }
    return out;
}

::testing::AssertionResult IsOneOf(const char* what, float value, const std::vector<double>& allowed)
{
    for (double a : allowed)
        if (std::fabs(static_cast<double>(value) - a) < 1e-4) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << what << " is " << value << ", expected";
    for (double a : allowed)
        failure << ' ' << a;
    return failure;
}

// The correction of the curve file's table `table` (0 conversion, 1 angle,
// 2 surface, 3 pumping) at an exact row key and column key, read from the
// file's bytes: 110 bytes of names, switch, coefficients and note, then each
// table as column count, row count, min, max, the column keys led by a spare
// cell, and the rows, each led by its key.
float CurveTableValue(const std::string& bytes, int table, float rowKey, float columnKey)
{
    size_t at = 110;
    auto i32 = [&](size_t p) {
        int32_t v = 0;
        if (p + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    auto f32 = [&](size_t p) {
        float v = 0.0f;
        if (p + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    for (int t = 0; t < table; ++t)
        at += 16 + 4 * static_cast<size_t>(i32(at)) * (i32(at + 4) + 1);
    const int c = i32(at), r = i32(at + 4);
    const size_t keys = at + 16;
    for (int row = 1; row <= r; ++row) {
        const size_t rowAt = keys + 4 * static_cast<size_t>(c) * row;
        if (f32(rowAt) != rowKey) continue;
        for (int col = 1; col < c; ++col)
            if (f32(keys + 4 * static_cast<size_t>(col)) == columnKey) return f32(rowAt + 4 * col);
    }
    ADD_FAILURE() << "the curve file has no entry at " << rowKey << ", " << columnKey;
    return 0.0f;
}

// One area's inputs as the operator and the board left them.
struct AreaInputs {
    float soundTimes[kPerArea];
    float distance;
    float rm; // typed mean rebound value, 0 for none
    float carbonation;
};

// Checks one area's results against the rule: velocity (mean of path / time,
// 2 decimals, no factor on a side face under rule 7), rebound (typed Rm, 1
// decimal, plus the angle table's correction), conversion f = A v^B R^C 10^(D d)
// (1 decimal); no cores, so the corrected strength is the strength.
void CheckArea(const CTestArea& area, const AreaInputs& in, float angleCorrection, const char* where,
               const Coefficients& k = kFileCoefficients)
{
    SCOPED_TRACE(where);
    // Only points with a positive sound time count (all of them are valid).
    double sum = 0.0;
    int counted = 0;
    for (float t : in.soundTimes) {
        if (t <= 0.0f) continue;
        sum += static_cast<double>(in.distance) / static_cast<double>(t);
        ++counted;
    }
    const std::vector<double> v = Rounded(counted ? sum / counted : 0.0, 2);
    EXPECT_TRUE(IsOneOf("velocity", area.m_fVelocity, v));
    EXPECT_TRUE(IsOneOf("corrected velocity", area.m_fCorrVelocity, v));
    EXPECT_EQ(area.m_fDistanceFactor, 1.0f);
    EXPECT_EQ(area.m_fVelocityStep, 0.0f);
    if (in.rm <= 0.0f) {
        // Nothing typed yet: no rebound value, and a power of zero converts to zero.
        EXPECT_EQ(area.m_fCorrRebound, 0.0f);
        EXPECT_EQ(area.m_fStrength, 0.0f);
        EXPECT_EQ(area.m_fCorrStrength, 0.0f);
        return;
    }
    EXPECT_FLOAT_EQ(area.m_fRm, in.rm);
    EXPECT_FLOAT_EQ(area.m_fAngleCorr, angleCorrection);
    EXPECT_EQ(area.m_fSurfaceCorr, 0.0f);
    const double r = static_cast<double>(in.rm) + static_cast<double>(angleCorrection);
    EXPECT_NEAR(area.m_fCorrRebound, r, 1e-4);
    // The strength follows from the velocity the program kept (checked above
    // to be the rule's) so that a velocity on a rounding tie cannot mislead.
    const double vKept = area.m_fCorrVelocity;
    const double f = static_cast<double>(k.a) * std::pow(vKept, static_cast<double>(k.b)) *
                     std::pow(r, static_cast<double>(k.c)) *
                     std::pow(10.0, static_cast<double>(k.d) * static_cast<double>(in.carbonation));
    const std::vector<double> strength = Rounded(f, 1);
    EXPECT_TRUE(IsOneOf("converted strength", area.m_fConvStrength, strength)) << "f = " << f;
    EXPECT_TRUE(IsOneOf("area strength", area.m_fStrength, strength)) << "f = " << f;
    EXPECT_TRUE(IsOneOf("corrected area strength", area.m_fCorrStrength, strength)) << "f = " << f;
}

// The component's evaluation under rule 7 with fewer than ten areas: mean and
// sample deviation of the area strengths, the minimum, and the minimum as the
// estimate; no cores, so factor 1 and no amount.
void CheckEvaluation(const CStrengthComponent& c, const CCurveRecord& curve)
{
    double mean = 0.0;
    double smallest = 1000.0;
    for (int a = 0; a < kAreas; ++a) {
        mean += c.m_arrAreas[a].m_fStrength;
        smallest = std::min(smallest, static_cast<double>(c.m_arrAreas[a].m_fCorrStrength));
    }
    mean /= kAreas;
    double squares = 0.0;
    for (int a = 0; a < kAreas; ++a)
        squares += std::pow(c.m_arrAreas[a].m_fStrength - mean, 2.0);
    const double deviation = std::sqrt(squares / (kAreas - 1));
    EXPECT_TRUE(IsOneOf("mean strength", c.m_fMeanStrength, Rounded(mean, 1)));
    EXPECT_TRUE(IsOneOf("standard deviation", c.m_fStdDev, Rounded(deviation, 2)));
    EXPECT_FLOAT_EQ(c.m_fMinStrength, static_cast<float>(smallest));
    EXPECT_TRUE(IsOneOf("estimated strength", c.m_fEstStrength, Rounded(smallest, 1)));
    EXPECT_EQ(curve.m_fCoreFactor, 1.0f);
    EXPECT_EQ(curve.m_fCoreAmount, 0.0f);
}

// ---- the file read back ----

std::unique_ptr<CProjectDoc> ReadBack(const CString& path)
{
    auto doc = std::make_unique<CProjectDoc>();
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return nullptr;
    CArchive ar(&file, CArchive::load);
    CReadState state;
    const BOOL read = doc->Load(ar, state);
    ar.Close();
    file.Close();
    if (!read) return nullptr;
    return doc;
}

// What the board gave each point, as the program held it when the point was taken.
struct Taken {
    float soundTime = 0.0f;
    float arrivalTime = 0.0f;
};

// The points of a file: named in order, each from its own placement within one
// sample, the arrival the sound time plus the zero time; the waveform a full
// buffer whose first strong swing moves with the arrival.
void CheckPoints(const CProjectDoc& doc, const std::vector<Taken>& taken)
{
    ASSERT_EQ(doc.m_SonicFile.m_arrComponents.GetSize(), 1);
    const CSonicComponent& c = doc.m_SonicFile.m_arrComponents[0];
    ASSERT_EQ(c.m_nPointCount, kPoints);
    ASSERT_GE(c.m_arrPoints.GetSize(), kPoints);
    EXPECT_EQ(c.m_nPointsPerArea, kPerArea);
    EXPECT_FLOAT_EQ(c.m_fInterval, kInterval);
    EXPECT_FLOAT_EQ(c.m_fZeroTime, kZeroTime);
    std::vector<int> onsets;
    for (int k = 1; k <= kPoints; ++k) {
        SCOPED_TRACE(PointName(k));
        const CSonicPoint& p = c.m_arrPoints[k - 1];
        EXPECT_EQ(std::string(p.m_szName), PointName(k));
        EXPECT_EQ(p.m_nValid, 1);
        const double expected = kPathMm / kVelocities[k - 1];
        EXPECT_NEAR(p.m_fSoundTime, expected, kInterval);
        EXPECT_NEAR(p.m_fArrivalTime, expected + kZeroTime, kInterval);
        EXPECT_NEAR(p.m_fArrivalTime - p.m_fSoundTime, kZeroTime, 1e-3);
        EXPECT_EQ(p.m_fSoundTime, taken[k - 1].soundTime);
        EXPECT_EQ(p.m_fArrivalTime, taken[k - 1].arrivalTime);
        ASSERT_EQ(p.m_arrSamples.GetSize(), c.m_nBufferLength);
        // The first sample well away from the zero line: the noise is 4 counts.
        int onset = -1;
        for (INT_PTR i = 0; i < p.m_arrSamples.GetSize(); ++i)
            if (std::abs(static_cast<int>(p.m_arrSamples[i]) - 2048) > 200) {
                onset = static_cast<int>(i);
                break;
            }
        EXPECT_GE(onset, 0) << "no signal in the stored waveform";
        onsets.push_back(onset);
    }
    // Every waveform against the first: the onsets, counted from the start of
    // the sound path (a waveform starts `m_nDelay` samples in), lie as far apart
    // as the arrivals, within a few samples (the first strong swing trails the
    // onset by the same fraction of a period in each).
    ASSERT_EQ(static_cast<int>(onsets.size()), kPoints);
    const CSonicPoint& first = c.m_arrPoints[0];
    int compared = 0;
    for (int k = 2; k <= kPoints; ++k) {
        const CSonicPoint& p = c.m_arrPoints[k - 1];
        if (onsets[k - 1] < 0 || onsets[0] < 0) continue; // already reported above
        const double shift = (p.m_fArrivalTime - first.m_fArrivalTime) / kInterval;
        EXPECT_NEAR((onsets[k - 1] + p.m_nDelay) - (onsets[0] + first.m_nDelay), shift, 4.0) << PointName(k);
        ++compared;
    }
    EXPECT_EQ(compared, kPoints - 1) << "waveforms compared with the first";
}

// ---- the test ----

class StrengthRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = ui.Image().Root();
        r8test::InstallHelperLibraries(root);
        InstallProgram(kStrengthProgramFolder, TRUE);
        const std::string curves = "python3 '" + SourceDir() + "/tools/make-curves.py' '" + root + "'";
        ASSERT_EQ(std::system(curves.c_str()), 0);
        curveBytes = r8test::ReadHostFile(root + "/Flash Disk/V8Uzoz/R8X00Strength/cve/" + kCurveFile);
        ASSERT_GT(curveBytes.size(), 110u);
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });

        r8test::StartRoadBoard();
        Place(1, kVelocities[0]);

        StartScreenState(true);
        g_UiState.m_bModified = 0;
        g_UiState.m_nPointCounter = 0;
        g_UiState.m_bRetesting = 0;
        g_UiState.m_nShownPoint = 1;
        g_SysPara.m_bAutoUploadFile = 0;

        // The parameter file as the settings screens leave it, read by start-up.
        CTestPara para;
        para.m_nAreaCount = kAreas;
        para.m_nPointsPerArea = kPerArea;
        para.m_fDistance = kPathMm;
        para.m_fInterval = kInterval;
        para.m_nSampleLength = 2048;
        para.m_fZeroTime = kZeroTime;
        para.m_nChannel = 2;
        para.m_nRule = kRule;
        std::memset(para.m_szCurveFile, 0, sizeof para.m_szCurveFile);
        std::memcpy(para.m_szCurveFile, kCurveFile, std::strlen(kCurveFile));
        std::memset(para.m_szProject, 0, sizeof para.m_szProject);
        std::memcpy(para.m_szProject, kProject, std::strlen(kProject));
        para.m_fCoefA = kCoefA;
        para.m_fCoefB = kCoefB;
        para.m_fCoefC = kCoefC;
        para.m_fCoefD = kCoefD;
        para.m_bVelocityCorr = 0;
        para.m_nAngleIndex = kAngleIndex;
        para.m_nSurface = 0;
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        PrepareStrengthParameters();
        ASSERT_EQ(g_TestPara.m_nRule, kRule);
        ASSERT_EQ(g_TestPara.m_nAreaCount, kAreas);
        ASSERT_EQ(g_TestPara.m_nPointsPerArea, kPerArea);
        ASSERT_EQ(g_TestPara.m_nStorage, 0) << "the card takes the data";
    }

    void TearDown() override { r8test::UnbindHelperLibraries(theApp); }

    // Runs the program's main dialog as start-up does while `script` drives it.
    // Returns whether the dialog ended by itself; otherwise sampling is stopped
    // and the dialog ended after the script.
    bool Run(const std::function<void(UiDriver&, CStrengthDlg&)>& script)
    {
        return RunMainDialog<CStrengthDlg>(ui, script);
    }

    CString ComponentPath()
    {
        CString path;
        EXPECT_TRUE(MakeComponentPath(g_TestPara.m_nStorage, ReadGbkField(g_TestPara.m_szProject, 100),
                                      ReadGbkField(g_TestPara.m_szComponent, 20), path));
        return path;
    }

    float AngleCorrection(float rm) { return CurveTableValue(curveBytes, 1, rm, static_cast<float>(kAngle)); }

    UiSession ui;
    std::string curveBytes;
};

// ---- driving ----

SHORT State(UiDriver& d)
{
    SHORT state = -1;
    d.OnUi([&] { state = g_UiState.m_nSampleState; });
    return state;
}

// Frames of the current placement reach the waveform view: its point reads the
// placement's sound time within a sample.
bool WaitForReading(UiDriver& d, CStrengthDlg& dlg, double soundTime)
{
    return r8test::WaitForReading(d, dlg, soundTime, kInterval);
}

CPoint CellCentre(UiDriver& d, CStrengthDlg& dlg, int row, int col)
{
    CPoint centre;
    d.OnUi([&] {
        dlg.m_pGrid->EnsureVisible(row, col);
        CRect r;
        dlg.m_pGrid->GetCellRect(row, col, &r);
        dlg.m_pGrid->ClientToScreen(&r);
        centre = r.CenterPoint();
    });
    return centre;
}

bool KeyboardOn(UiDriver& d, int kind)
{
    return d.WaitUntil([&] { return theApp.IsKeyboardVisible() != FALSE && theApp.m_kbParam.nInputKind == kind; },
                       kWaitMs, "keyboard shown");
}

void Key(UiDriver& d, UINT id)
{
    ASSERT_TRUE(d.Tap(IDD_KEYBOARD, id)) << id;
}

void TypeDigits(UiDriver& d, const char* digits)
{
    for (const char* c = digits; *c; ++c) {
        if (*c == '.')
            Key(d, IDC_KEY_POINT);
        else if (*c == '0')
            Key(d, IDC_KEY_0);
        else
            Key(d, IDC_KEY_1 + static_cast<UINT>(*c - '1'));
    }
}

// One column of the grid typed down both areas: the first tap makes the row
// current, the second opens the input dialog on the area's first row; each
// dialog takes the area's value on the soft keyboard and the keyboard's OK
// confirms it, after which the walk opens the next area's dialog.
void TypeColumn(UiDriver& d, CStrengthDlg& dlg, int column, UINT field, int kind,
                const std::function<const char*(int)>& digits, std::vector<CString>& captions)
{
    const int row = 1;
    CPoint c = CellCentre(d, dlg, row, column);
    d.TapAt(c.x, c.y);
    ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nShownPoint == 1; }, kWaitMs, "row 1 current"));
    c = CellCentre(d, dlg, row, column);
    d.TapAt(c.x, c.y);
    HWND previous = nullptr;
    for (int a = 0; a < kAreas; ++a) {
        SCOPED_TRACE(a + 1);
        HWND input = nullptr;
        ASSERT_TRUE(d.WaitUntil(
            [&] {
                input = d.FindDialog(CInputDlg::IDD);
                return input != nullptr && input != previous;
            },
            kWaitMs, "input dialog"));
        ASSERT_TRUE(KeyboardOn(d, kind));
        captions.push_back(d.Text(CInputDlg::IDD, CInputDlg::IDC_CAPTION));
        // The offered value is selected: the first digit replaces it.
        TypeDigits(d, digits(a));
        EXPECT_EQ(Utf8(d.Text(CInputDlg::IDD, field)), digits(a));
        Key(d, IDC_KEY_OK);
        previous = input;
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(input); }, kWaitMs, "input confirmed"));
    }
    // The rows ran out: no further dialog, the strength recomputed.
    ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_bModified == 1; }, kWaitMs, "values taken"));
    d.OnUi([&] { EXPECT_EQ(d.FindDialog(CInputDlg::IDD), nullptr); });
}

// Area a's sound times as taken, with the distance and what was typed.
AreaInputs Inputs(const std::vector<Taken>& taken, int a, float distance, float rm = 0.0f, float carbonation = 0.0f)
{
    AreaInputs in{};
    for (int i = 0; i < kPerArea; ++i)
        in.soundTimes[i] = taken[a * kPerArea + i].soundTime;
    in.distance = distance;
    in.rm = rm;
    in.carbonation = carbonation;
    return in;
}

// Sample's points taken one by one with Save, the transducers moved between
// them; each completed area's velocity checked. The last point stops sampling
// and says the component is full.
// `afterLastSave` runs between the last Save and the full-component message:
// what the program shows there before it (the upload's screens); `whileFull`
// while that message is up.
void TakePoints(UiDriver& d, CStrengthDlg& dlg, std::vector<Taken>& taken,
                const std::function<void()>& afterLastSave = nullptr, const std::function<void()>& whileFull = nullptr)
{
    for (int k = 1; k <= kPoints; ++k) {
        SCOPED_TRACE(PointName(k));
        // The transducers move; the waveform follows before Save.
        Place(k + 1, kVelocities[k - 1]);
        ASSERT_TRUE(WaitForReading(d, dlg, kPathMm / kVelocities[k - 1]));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        if (k == kPoints && afterLastSave) {
            ASSERT_NO_FATAL_FAILURE(afterLastSave());
        }
        if (k == kPoints) {
            // The last point stops sampling, saves and says the component is full.
            ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
            EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                      ReplaceLangLineBreaks(u"当前构件数据已满，请新建构件后再进行#换行符#采样！"));
            EXPECT_EQ(State(d), 0);
            if (whileFull) {
                ASSERT_NO_FATAL_FAILURE(whileFull());
            }
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        }
        ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
        d.OnUi([&] {
            const CSonicPoint& p = Component().m_arrPoints[k - 1];
            taken[k - 1] = {p.m_fSoundTime, p.m_fArrivalTime};
            EXPECT_EQ(Component().m_nPointCount, k);
            EXPECT_EQ(Strength().m_nAreaCount, (k - 1) / kPerArea + 1);
            EXPECT_NEAR(p.m_fSoundTime, kPathMm / kVelocities[k - 1], kInterval);
        });
        if (k % kPerArea == 0) {
            // A completed area: its velocity is computed from its points.
            const int a = k / kPerArea - 1;
            d.OnUi([&] {
                const AreaInputs in = Inputs(taken, a, kPathMm);
                CheckArea(Strength().m_arrAreas[a], in, 0.0f, "after measuring the area");
            });
        }
    }
}

TEST_F(StrengthRoadTest, MeasuredAreaByAreaTypedThroughTheGridAndSavedAsComputedHere)
{
    std::vector<Taken> taken(kPoints);
    std::vector<CString> captions;
    CString path;
    std::unique_ptr<CProjectDoc> fullFile;
    const std::string host = ui.Image().Root();

    const bool ended = Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] { path = ComponentPath(); });
        EXPECT_EQ(Utf8(path), std::string("\\Storage Card\\R8Data\\R8Strength\\") + kProject + "\\未命名.QSW");

        // Sample: acquisition starts and the component's points are named.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        d.OnUi([&] {
            const CSonicComponent& c = Component();
            ASSERT_EQ(c.m_arrPoints.GetSize(), kPoints);
            for (int k = 1; k <= kPoints; ++k)
                EXPECT_EQ(std::string(c.m_arrPoints[k - 1].m_szName), PointName(k));
            EXPECT_EQ(c.m_nPointCount, 0);
            EXPECT_FALSE(fs::exists(host + "/Storage Card/R8Data/R8Strength/" + kProject + "/未命名.QSW"));
        });
        std::uint32_t frames = 0;
        d.OnUi([&] { frames = platform::devices::FpgaBoard::Instance().Snapshot().frames; });
        ASSERT_TRUE(
            d.WaitUntil([&] { return platform::devices::FpgaBoard::Instance().Snapshot().frames >= frames + 3; },
                        kWaitMs, "the board runs"));

        ASSERT_NO_FATAL_FAILURE(TakePoints(d, dlg, taken));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));

        // The full component's file, before anything was typed.
        ASSERT_TRUE(fs::exists(host + "/Storage Card/R8Data/R8Strength/" + kProject + "/未命名.QSW"));
        fullFile = ReadBack(path);

        // The operator types the area values into the grid.
        auto typed = [](const char* Typed::*member) { return [member](int a) { return kTyped[a].*member; }; };
        TypeColumn(d, dlg, 5, CInputDlg::IDC_REBOUND, 2, typed(&Typed::rebound), captions);
        d.OnUi([&] {
            for (int a = 0; a < kAreas; ++a) {
                const AreaInputs in = Inputs(taken, a, kPathMm, kTyped[a].reboundValue);
                CheckArea(Strength().m_arrAreas[a], in, AngleCorrection(in.rm), "after the rebound values");
            }
            CheckEvaluation(Strength(), g_ProjectDoc.m_StrengthData.m_CurveRecord);
        });
        TypeColumn(d, dlg, 7, CInputDlg::IDC_CARBONATION, 1, typed(&Typed::carbonation), captions);
        d.OnUi([&] {
            for (int a = 0; a < kAreas; ++a) {
                const AreaInputs in = Inputs(taken, a, kPathMm, kTyped[a].reboundValue, kTyped[a].carbonationValue);
                CheckArea(Strength().m_arrAreas[a], in, AngleCorrection(in.rm), "after the carbonation depths");
            }
            // 1.5 and 3.0 average 2.25, which the half-millimetre grid takes to 2.0 (ties to even).
            EXPECT_FLOAT_EQ(Strength().m_fMeanCarbonation, 2.0f);
            // Only the component's test areas count, not the spare records
            // that the start of measuring makes for every point place.
            EXPECT_EQ(Strength().m_nCarbonatedAreas, kAreas);
            EXPECT_FLOAT_EQ(Strength().m_fCarbonationRange, 1.5f);
            CheckEvaluation(Strength(), g_ProjectDoc.m_StrengthData.m_CurveRecord);
        });
        TypeColumn(d, dlg, 1, CInputDlg::IDC_DISTANCE, 2, typed(&Typed::distance), captions);
        d.OnUi([&] {
            EXPECT_EQ(dlg.m_pGrid->GetColumnCount(), 9);
            EXPECT_EQ(dlg.m_pGrid->GetItemText(1, 1), CString(u"250"));
            EXPECT_EQ(dlg.m_pGrid->GetItemText(4, 1), CString(u"300"));
        });

        // Exit saves the typed values and leaves the program's dialog.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u" 是否确定退出程序？"));
        // The application would end with its main window (a quit message), and
        // the session could then no longer run the driver's looks on the UI
        // thread: the dialog stops being the main window before it ends.
        d.OnUi([] { theApp.m_pMainWnd = nullptr; });
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CStrengthDlg::IDD) == nullptr; }, kWaitMs, "exit"));
    });
    EXPECT_TRUE(ended) << "Exit ended the main dialog";

    // Six dialogs named their areas in turn.
    ASSERT_EQ(captions.size(), 3u * kAreas);
    for (size_t i = 0; i < captions.size(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "请输入%03d测区的数据:", static_cast<int>(i % kAreas) + 1);
        EXPECT_EQ(Utf8(captions[i]), text) << i;
    }

    // The file written when the component was full: the points, the measured
    // velocities, nothing typed yet.
    ASSERT_TRUE(fullFile) << "the full component's file reads back";
    {
        SCOPED_TRACE("file of the full component");
        CheckPoints(*fullFile, taken);
        const CStrengthComponent& c = fullFile->m_StrengthData.m_Component;
        ASSERT_EQ(c.m_nAreaCount, kAreas);
        for (int a = 0; a < kAreas; ++a) {
            const AreaInputs in = Inputs(taken, a, kPathMm);
            CheckArea(c.m_arrAreas[a], in, 0.0f, "measured only");
        }
    }

    // The file Exit wrote: the same points, the typed values and the strength.
    const std::string hostFile = host + "/Storage Card/R8Data/R8Strength/" + kProject + "/未命名.QSW";
    const std::string bytes = r8test::ReadHostFile(hostFile);
    ASSERT_GT(bytes.size(), 20u) << hostFile;
    EXPECT_EQ(bytes.substr(0, 16), "RAZADARIDOZE2.01");
    std::unique_ptr<CProjectDoc> doc = ReadBack(path);
    ASSERT_TRUE(doc) << "the saved file reads back";
    SCOPED_TRACE("file written at exit");
    CheckPoints(*doc, taken);
    const CCurveRecord& curve = doc->m_StrengthData.m_CurveRecord;
    EXPECT_EQ(curve.m_nRule, kRule);
    EXPECT_STREQ(std::string(curve.m_szCurveFile, strnlen(curve.m_szCurveFile, sizeof curve.m_szCurveFile)).c_str(),
                 kCurveFile);
    EXPECT_EQ(curve.m_fCoefA, kCoefA);
    EXPECT_EQ(curve.m_fCoefB, kCoefB);
    EXPECT_EQ(curve.m_fCoefC, kCoefC);
    EXPECT_EQ(curve.m_fCoefD, kCoefD);
    const CStrengthComponent& c = doc->m_StrengthData.m_Component;
    ASSERT_EQ(c.m_nAreaCount, kAreas);
    ASSERT_GE(c.m_arrAreas.GetSize(), kAreas);
    EXPECT_EQ(c.m_nAngle, kAngle);
    EXPECT_EQ(c.m_nSurface, 0);
    const CSonicComponent& sonic = doc->m_SonicFile.m_arrComponents[0];
    for (int a = 0; a < kAreas; ++a) {
        SCOPED_TRACE(a + 1);
        const CTestArea& area = c.m_arrAreas[a];
        EXPECT_EQ(area.m_nAreaNo, a + 1);
        EXPECT_FLOAT_EQ(area.m_fRm, kTyped[a].reboundValue);
        EXPECT_FLOAT_EQ(area.m_fCarbonation, kTyped[a].carbonationValue);
        EXPECT_FLOAT_EQ(area.m_fDistance, kTyped[a].distanceValue);
        for (int i = 0; i < kPerArea; ++i) {
            const int k = a * kPerArea + i;
            EXPECT_EQ(area.m_pSoundTimes[i], taken[k].soundTime);
            EXPECT_EQ(area.m_pArrivalTimes[i], taken[k].arrivalTime);
            EXPECT_EQ(area.m_pValid[i], 1);
            EXPECT_FLOAT_EQ(sonic.m_arrPoints[k].m_fDistance, kTyped[a].distanceValue);
        }
        const AreaInputs in =
            Inputs(taken, a, kTyped[a].distanceValue, kTyped[a].reboundValue, kTyped[a].carbonationValue);
        CheckArea(area, in, AngleCorrection(in.rm), "as saved");
        EXPECT_GT(area.m_fStrength, 10.0f) << "a strength in the curve's range";
    }
    EXPECT_FLOAT_EQ(c.m_fMeanCarbonation, 2.0f);
    CheckEvaluation(c, curve);
}

// The power key pressed while the full-component message is up asks its
// question in a box of its own, which the template places from the message's
// client area: both boxes, and the question's Yes and No, lie on the screen.
TEST_F(StrengthRoadTest, PowerKeyOverTheFullComponentMessageAsksOnTheScreen)
{
    std::vector<Taken> taken(kPoints);
    const CRect screen(0, 0, 640, 480);
    auto onScreen = [&](const CRect& r) {
        CRect both;
        return both.IntersectRect(&r, &screen) && both == r;
    };
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        ASSERT_NO_FATAL_FAILURE(TakePoints(d, dlg, taken, nullptr, [&] {
            HWND full = d.FindDialog(CPromptDlg::IDD);
            d.PressKey(VK_F14);
            HWND question = nullptr;
            ASSERT_TRUE(d.WaitUntil(
                [&] {
                    question = d.FindDialog(CPromptDlg::IDD);
                    return question != nullptr && question != full;
                },
                kWaitMs, "the switch-off question"));
            EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                      LoadLangMessage(141, g_UiState.m_strLangFile));
            CRect fullRect, questionRect;
            d.OnUi([&] {
                ::GetWindowRect(full, &fullRect);
                ::GetWindowRect(question, &questionRect);
            });
            EXPECT_TRUE(onScreen(fullRect))
                << fullRect.left << "," << fullRect.top << "-" << fullRect.right << "," << fullRect.bottom;
            EXPECT_TRUE(onScreen(questionRect)) << questionRect.left << "," << questionRect.top << "-"
                                                << questionRect.right << "," << questionRect.bottom;
            for (UINT button : {UINT(IDOK), UINT(IDCANCEL)}) {
                ASSERT_TRUE(d.IsVisible(CPromptDlg::IDD, button));
                const CRect r = d.WindowRect(CPromptDlg::IDD, button);
                EXPECT_TRUE(onScreen(r)) << button << ": " << r.left << "," << r.top << "-" << r.right << ","
                                         << r.bottom;
            }
            // No: the instrument stays on and the message is back on top.
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDCANCEL));
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(question); }, kWaitMs, "question answered"));
            EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), full);
        }));
    });
}

// The power key pressed while the area-input dialog types on the soft keyboard
// (a second tap on a row's rebound cell opens it): the question comes whole
// above the keyboard and answers taps. No keeps the instrument on with the
// dialog, its typed text and its keyboard; Yes saves and switches off.
TEST_F(StrengthRoadTest, PowerKeyOverTheSoftKeyboardAsksAboveIt)
{
    constexpr int kTaken = 4;
    auto powerOffs = [] {
        int count = 0;
        std::ifstream in(platform::devices::EventLogPath());
        for (std::string line; std::getline(in, line);)
            if (line.find(" power-off") != std::string::npos) ++count;
        return count;
    };
    Place(1, kVelocities[0], 0.0);
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        for (int k = 1; k <= kTaken; ++k) {
            Place(k + 1, kVelocities[k - 1], 0.0);
            ASSERT_TRUE(r8test::WaitForSettledReading(d, dlg, kPathMm / kVelocities[k - 1], kInterval));
            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
            ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
        }
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
        CPoint c = CellCentre(d, dlg, 1, 5);
        d.TapAt(c.x, c.y);
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nShownPoint == 1; }, kWaitMs, "row 1 current"));
        c = CellCentre(d, dlg, 1, 5);
        d.TapAt(c.x, c.y);
        const HWND input = d.WaitForDialog(CInputDlg::IDD, kWaitMs);
        ASSERT_TRUE(input);
        ASSERT_TRUE(KeyboardOn(d, 2));
        TypeDigits(d, "35");
        const int before = powerOffs();
        for (const int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(answer == IDOK ? "Yes" : "No");
            d.PressKey(VK_F14);
            const HWND question = d.WaitForDialog(CPromptDlg::IDD, kWaitMs);
            ASSERT_TRUE(question);
            EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                      LoadLangMessage(141, g_UiState.m_strLangFile));
            // Whole above the keyboard, which stays beneath it.
            d.OnUi([&] {
                const HWND keyboard = d.FindDialog(IDD_KEYBOARD);
                ASSERT_TRUE(keyboard && ::IsWindowVisible(keyboard));
                const std::vector<HWND> order = platform::ui::WindowManager::Get().TopLevel();
                const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
                EXPECT_LT(at(question), at(keyboard)) << "the question lies beneath the keyboard";
            });
            if (answer == IDCANCEL) Shot(d, "strength-power-question-over-keyboard");
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, static_cast<UINT>(answer)));
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(question); }, kWaitMs, "the question answered"));
            if (answer == IDCANCEL) {
                EXPECT_EQ(powerOffs(), before);
                EXPECT_EQ(d.FindDialog(CInputDlg::IDD), input);
                EXPECT_EQ(Utf8(d.Text(CInputDlg::IDD, CInputDlg::IDC_REBOUND)), "35");
                d.OnUi([] { EXPECT_TRUE(theApp.IsKeyboardVisible()); });
            } else {
                EXPECT_TRUE(d.WaitUntil([&] { return powerOffs() > before; }, kWaitMs, "switched off"));
            }
        }
        ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(input); }, kWaitMs, "the input dialog gone"));
    });
}

// A few points saved with Save, then Sample stops and writes the component:
// the component and the parameter file are the stored copies, byte for byte.
TEST_F(StrengthRoadTest, WrittenFilesAreTheStoredCopies)
{
    constexpr int kTaken = 4;
    Place(1, kVelocities[0], 0.0);
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        for (int k = 1; k <= kTaken; ++k) {
            SCOPED_TRACE(PointName(k));
            Place(k + 1, kVelocities[k - 1], 0.0);
            ASSERT_TRUE(r8test::WaitForSettledReading(d, dlg, kPathMm / kVelocities[k - 1], kInterval));
            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
            ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
        }
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
    });
    r8test::ExpectWrittenAsStored(ui.Image().Root(), r8test::WrittenCaseOf("strength"));
}

// The operator changes the regional rule in the settings (Para., Advanced,
// Cal. Para.) to Beijing's before measuring: the component is converted with
// that rule's coefficients and the angle table of its curve file.
TEST_F(StrengthRoadTest, RuleChosenInTheSettingsConvertsByItsCurve)
{
    constexpr Coefficients kBeijing{0.03717f, 1.469f, 1.261f, 0.0f};
    const std::string beijing =
        r8test::ReadHostFile(ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/cve/Beijing.cve");
    ASSERT_GT(beijing.size(), 110u);
    std::vector<Taken> taken(kPoints);
    std::vector<CString> captions;
    auto tapAndWait = [](UiDriver& d, UINT idd, UINT id, UINT next) {
        ASSERT_TRUE(d.Tap(idd, id));
        ASSERT_TRUE(d.WaitForDialog(next, kWaitMs));
    };
    auto closeBy = [](UiDriver& d, UINT idd, UINT id) {
        HWND dialog = d.FindDialog(idd);
        ASSERT_TRUE(d.Tap(idd, id));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(dialog); }, kWaitMs, "closed"));
    };

    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        tapAndWait(d, CStrengthDlg::IDD, CStrengthDlg::IDC_PARAM, CSettingDlg::IDD);
        tapAndWait(d, CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED, CAdvancedSetting::IDD);
        ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, CAdvancedSetting::IDC_SHOW_CALC));
        tapAndWait(d, CCountSettingPag::IDD, CCountSettingPag::IDC_RULE, CChooseDlg::IDD);
        closeBy(d, CChooseDlg::IDD, CChooseDlg::IDC_FIRST_CHOICE + 1);
        EXPECT_EQ(d.Text(CCountSettingPag::IDD, CCountSettingPag::IDC_RULE), CString(u"北京"));
        EXPECT_EQ(d.Text(CCountSettingPag::IDD, CCountSettingPag::IDC_COEF_A), CString(u"0.03717"));
        closeBy(d, CAdvancedSetting::IDD, IDOK);
        closeBy(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] {
            EXPECT_EQ(g_TestPara.m_nRule, 1);
            EXPECT_EQ(std::string(g_TestPara.m_szCurveFile), "Beijing.cve");
            const CCurveRecord& curve = g_ProjectDoc.m_StrengthData.m_CurveRecord;
            EXPECT_EQ(curve.m_nRule, 1);
            EXPECT_EQ(curve.m_fCoefA, kBeijing.a);
            EXPECT_EQ(curve.m_fCoefB, kBeijing.b);
            EXPECT_EQ(curve.m_fCoefC, kBeijing.c);
            EXPECT_EQ(curve.m_fCoefD, kBeijing.d);
        });

        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        ASSERT_NO_FATAL_FAILURE(TakePoints(d, dlg, taken));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
        auto typed = [](int a) { return kTyped[a].rebound; };
        TypeColumn(d, dlg, 5, CInputDlg::IDC_REBOUND, 2, typed, captions);
        d.OnUi([&] {
            for (int a = 0; a < kAreas; ++a) {
                const AreaInputs in = Inputs(taken, a, kPathMm, kTyped[a].reboundValue);
                const float angle = CurveTableValue(beijing, 1, in.rm, static_cast<float>(kAngle));
                CheckArea(Strength().m_arrAreas[a], in, angle, "under Beijing's rule", kBeijing);
            }
            // Fewer than ten areas: the smallest area strength is the estimate,
            // and the result page shows it.
            CheckEvaluation(Strength(), g_ProjectDoc.m_StrengthData.m_CurveRecord);
            CString estimate;
            estimate.Format(u"%.1fMPa", static_cast<double>(Strength().m_fEstStrength));
            EXPECT_EQ(dlg.m_pResultPage->m_strTexts[10], estimate);
        });
        if (const char* folder = std::getenv("R8_SETTINGS_SHOTS")) d.Screenshot(std::string(folder) + "/road.png");
    });
}

} // namespace

// ---- the upload's road ----

namespace
{

// The pad opened by a tap on `field` of dialog `idd`, `text` put in and accepted.
void TypeOnPad(UiDriver& d, UINT idd, UINT field, const CString& text)
{
    ASSERT_TRUE(d.Tap(idd, field));
    ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
    HWND pad = d.FindDialog(IDD_MAINBOARD);
    d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), text); });
    ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_OK));
    ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
}

void AnswerPrompt(UiDriver& d, const CString& expected)
{
    ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
    HWND box = d.FindDialog(CPromptDlg::IDD);
    EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), expected);
    ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
    ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, kWaitMs, "prompt closed"));
}

} // namespace

// The operator measures with automatic upload on and no network: the full
// component opens the WiFi dialog, where the operator joins the site's network
// with its key; the login dialog follows, where the plans are fetched from the
// collection server and one is chosen; the saved file then travels to the
// server, which holds it under the MD5 of the file on the card.
TEST_F(StrengthRoadTest, FullComponentIsUploadedAfterJoiningTheNetworkAndLoggingIn)
{
    r8test::CollectServer server;
    server.SetSerial("00000001");
    server.SetPlanLists({{0, R"([{"planCode":"桥梁-01","planID":3},{"planCode":"B2"}])"}});
    platform::bench::Set("wifi", "associate_delay_ms", "0");
    bench::SetNetwork(1, {.ssid = "Site",
                          .privacy = 4,
                          .auth = 4,
                          .key = "qfw90817",
                          .ip = "192.168.1.23",
                          .dhcpServer = "192.168.1.1"});
    r8test::PrepareLogin();
    g_SysPara.m_bAutoUploadFile = 1;
    g_SysPara.m_bNoNetPrompt = 0;
    g_SysPara.m_strSSID.Empty();
    g_SysPara.m_strFtpAddress = u"127.0.0.1";
    g_SysPara.m_nChannel = server.Port();

    std::vector<Taken> taken(kPoints);
    CString path;
    const std::string host = ui.Image().Root();
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] { path = ComponentPath(); });
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        ASSERT_NO_FATAL_FAILURE(TakePoints(d, dlg, taken, [&] {
            // No network: the WiFi dialog. The operator picks the site's network and types its key.
            ASSERT_TRUE(d.WaitForDialog(CWifiDlg::IDD, kWaitMs));
            const std::vector<CString> networks = d.ComboItems(CWifiDlg::IDD, CWifiDlg::IDC_NETWORK);
            const auto site = std::find(networks.begin(), networks.end(), CString(u"Site"));
            ASSERT_NE(site, networks.end());
            d.OnUi([&] {
                auto* wifi = dynamic_cast<CWifiDlg*>(CWnd::FromHandle(d.FindDialog(CWifiDlg::IDD)));
                ASSERT_NE(wifi, nullptr);
                wifi->m_cbNetwork.SetCurSel(static_cast<int>(site - networks.begin()));
            });
            ASSERT_NO_FATAL_FAILURE(TypeOnPad(d, CWifiDlg::IDD, CWifiDlg::IDC_KEY, u"qfw90817"));
            ASSERT_TRUE(d.Tap(CWifiDlg::IDD, CWifiDlg::IDC_CONNECT));
            // The status strip sees the association; the dialog says so.
            ASSERT_NO_FATAL_FAILURE(AnswerPrompt(d, LoadLangMessage(265, g_UiState.m_strLangFile)));
            HWND wifi = d.FindDialog(CWifiDlg::IDD);
            ASSERT_TRUE(d.Tap(CWifiDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(wifi); }, kWaitMs, "WiFi dialog closed"));
            EXPECT_EQ(dlg.m_pIconArea->m_bNetShown, 1);
            // The network icon shows in the band above the result page, left of the battery.
            EXPECT_TRUE(d.IsVisible(CIconArea::IDD, CIconArea::IDC_NETWORK));
            const CRect icon = d.WindowRect(CIconArea::IDD, CIconArea::IDC_NETWORK);
            EXPECT_GE(icon.left, 426);
            EXPECT_LE(icon.bottom, 33);

            // No plan yet: the login dialog; the plans come from the server.
            ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, kWaitMs));
            ASSERT_TRUE(d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS));
            ASSERT_TRUE(d.WaitUntil([] { return g_SysPara.m_bServerLogin == 1; }, 60000, "plans fetched"));
            EXPECT_EQ(d.ComboItems(CInternetDlg::IDD, CInternetDlg::IDC_PLANS),
                      (std::vector<CString>{CString(u"桥梁-01"), CString(u"B2")}));
            // The server goes away before the file is queued: the upload waits.
            server.Pause();
            HWND login = d.FindDialog(CInternetDlg::IDD);
            ASSERT_TRUE(d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_OK));
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(login); }, kWaitMs, "login dialog closed"));
        }));

        // Exit while the file is pending: the question; "no" keeps the program
        // and shows the progress, which ends when the server is back.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT));
        ASSERT_NO_FATAL_FAILURE(AnswerPrompt(d, CString(u" 是否确定退出程序？")));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u"有文件未传成功，是否强制退出？"));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitForDialog(CShowProgress0::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CShowProgress0::IDD, CShowProgress0::IDC_DETAIL_BUTTON), CString(u"详情"));
        // The reconnect's back-off and the re-login run on the virtual clock.
        const std::string rate = platform::bench::Get("clock", "rate");
        platform::bench::Set("clock", "rate", "25");
        server.Resume();
        ASSERT_TRUE(d.WaitUntil([&] { return d.Text(CShowProgress0::IDD, IDOK) == CString(u"确定"); }, 120000,
                                "all uploads done"));
        platform::bench::Set("clock", "rate", rate.empty() ? "1" : rate);
        EXPECT_EQ(d.Text(CShowProgress0::IDD, CShowProgress0::IDC_SUMMARY),
                  CString(u"上传文件总数:1个，已完成文件1个  100%"));
        HWND progress = d.FindDialog(CShowProgress0::IDD);
        ASSERT_TRUE(d.Tap(CShowProgress0::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(progress); }, kWaitMs, "progress closed"));
        EXPECT_NE(d.FindDialog(CStrengthDlg::IDD), nullptr) << "the program goes on";

        // The file on the card reaches the server whole, under its MD5, with the plan chosen.
        const std::string bytes =
            r8test::ReadHostFile(host + "/Storage Card/R8Data/R8Strength/" + kProject + "/未命名.QSW");
        ASSERT_FALSE(bytes.empty());
        const std::string key = r8test::Md5Hex(bytes);
        ASSERT_TRUE(r8test::CollectServer::WaitUntil([&] { return server.File(key).verified; }));
        const r8test::ServerFile received = server.File(key);
        EXPECT_EQ(received.content, bytes);
        EXPECT_EQ(received.planCode, platform::text::WideToGbk(u"桥梁-01"));
        EXPECT_TRUE(d.WaitUntil([&] { return IsFileUploaded(path); }, kWaitMs, "upload.ini written"));

        // The same file sent again from the file browser: its network check and
        // login callbacks find both ready, its upload callback queues the file.
        const std::size_t completed = server.Completed().size();
        platform::bench::Set("folderpane", "next", std::string("upload:") + kProject + "\\未命名.QSW");
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_FILE));
        ASSERT_TRUE(r8test::CollectServer::WaitUntil([&] { return server.Completed().size() > completed; }));
        EXPECT_EQ(server.Completed().back(), r8test::Md5Hex(bytes));
    });
    EXPECT_EQ(g_SysPara.m_strPlanCode, CString(u"桥梁-01"));
    EXPECT_TRUE(server.Errors().empty());
    g_SysPara.m_bAutoUploadFile = 0;
}
