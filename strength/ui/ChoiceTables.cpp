#include "strength/ui/ChoiceTables.h"

const CString g_strWaveJudgeCh[kWaveJudgeRows] = {u"旧方法", u"新方法"};
const CString g_strWaveJudgeEn[kWaveJudgeRows] = {u"Old", u"New"};
const CString g_strPointCounts[kPointCountRows] = {u"3", u"4", u"5", u"6"};
const CString g_strMethodsCh[kMethodRows] = {u"对测", u"平测", u"角测"};
const CString g_strSurfacesCh[kSurfaceRows] = {u"侧面", u"顶面", u"底面"};
const CString g_strMethodsEn[kMethodRows] = {u"Oppo", u"Surface", u"Corner"};
const CString g_strSurfacesEn[kSurfaceRows] = {u"Side", u"Top", u"Bottom"};
// U+2191 up, U+2193 down; the horizontal row is a plain "0".
const CString g_strAngles[kAngleRows] = {
    u"\u219190", u"\u219160", u"\u219145", u"\u219130", u"0", u"\u2193-30", u"\u2193-45", u"\u2193-60", u"\u2193-90",
};
const CString g_strGrades[kGradeRows] = {
    u"C10", u"C15", u"C20", u"C25", u"C30", u"C35", u"C40", u"C45", u"C50",  u"C55",
    u"C60", u"C65", u"C70", u"C75", u"C80", u"C85", u"C90", u"C95", u"C100",
};
const CString g_strRegionsCh[kRegionRows] = {
    u"全国", u"北京", u"上海", u"山西", u"四川", u"江苏", u"陕西", u"山东", u"港口", u"云南", u"高强", u"公路", u"贵州",
};
const CString g_strRegionsEn[kRegionRows] = {
    u"China",  u"Beijing", u"ShangH", u"Shanxi",   u"Sichuan", u"Jiangsu", u"Shaanxi",
    u"ShangD", u"Port",    u"Yunnan", u"Gaoqiang", u"Highway", u"Guizhou",
};
const CString g_strCementCh[kCementRows] = {u"普通", u"矿渣"};
const CString g_strCementEn[kCementRows] = {u"Ordinary", u"Slag"};
const CString g_strAggregateCh[kAggregateRows] = {u"卵石", u"碎石"};
const CString g_strAggregateEn[kAggregateRows] = {u"Scree", u"Gravel"};
// The sand types of rule 12 have no English names: both languages show these.
const CString g_strSandCh[kSandRows] = {u"普通山砂", u"高强山砂"};
const CString g_strConfidences[kConfidenceRows] = {u"0.75", u"0.80", u"0.90", u"0.95"};

const float g_CurveCoefficients[kCoefficientRows][4] = {
    {0.0286f, 1.999f, 1.155f, 0.0f},        {0.0286f, 1.999f, 1.155f, 0.0f},
    {0.03717f, 1.469f, 1.261f, 0.0f},       {0.03717f, 1.469f, 1.261f, 0.0f},
    {0.00846f, 2.273f, 1.382f, 0.0f},       {0.00846f, 2.273f, 1.382f, 0.0f},
    {0.4422f, 1.49f, 1.17f, 0.0f},          {0.585f, 2.49f, 1.35f, 0.0f},
    {0.0456f, 0.274f, 1.76f, 0.0f},         {0.0263f, 1.79f, 1.26f, 0.0f},
    {0.00134f, 3.853f, 1.166f, -0.00418f},  {0.00134f, 3.853f, 1.166f, -0.00418f},
    {0.03f, 1.73f, 1.63f, 0.033f},          {0.035f, 1.673f, 1.453f, 0.143f},
    {0.00913f, 2.3476f, 1.313f, -0.0113f},  {0.00913f, 2.3476f, 1.313f, -0.0113f},
    {0.008f, 1.72f, 1.57f, 0.0f},           {0.008f, 1.72f, 1.57f, 0.0f},
    {0.112f, 0.635f, 1.3671f, 0.0f},        {0.112f, 0.635f, 1.3671f, 0.0f},
    {0.117081f, 0.539038f, 1.33947f, 0.0f}, {0.117081f, 0.539038f, 1.33947f, 0.0f},
    {1.22f, 0.3541f, 0.02334f, 0.0f},       {1.39f, 0.2348f, 0.02646f, 0.0f},
    {0.0052f, 3.9181f, 0.7482f, 0.0f},      {0.5612f, 2.5573f, 0.1879f, 0.0f},
};

const float* CurveCoefficientsOf(int rule, int type)
{
    if (rule < 0 || rule >= kRegionRows) rule = 0;
    if (type < 0 || type > 1) type = 0;
    return g_CurveCoefficients[2 * rule + type];
}
