// Velocity factors by measuring distance (rule 5) and the list of test angles.
#include "strength/data/StrengthTables.h"

const float g_DistanceFactorTable[kDistanceFactorRows][5] = {
    {150.0f, 1.016f, 1.000f, 0.991f, 0.986f},  {300.0f, 1.038f, 1.020f, 1.018f, 1.014f},
    {450.0f, 1.039f, 1.031f, 1.023f, 1.022f},  {600.0f, 1.041f, 1.033f, 1.025f, 1.024f},
    {750.0f, 1.043f, 1.035f, 1.027f, 1.026f},  {900.0f, 1.045f, 1.037f, 1.029f, 1.028f},
    {1050.0f, 1.047f, 1.039f, 1.031f, 1.030f}, {1200.0f, 1.052f, 1.044f, 1.036f, 1.035f},
};

const SHORT g_AngleList[9] = {90, 60, 45, 30, 0, -30, -45, -60, -90};
