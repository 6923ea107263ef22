// The lambda coefficients of the abnormal-value analysis: rows {n, l1, l2, l3}.
#pragma once

inline constexpr int kLambdaRows = 60;
extern const float g_LambdaTable[kLambdaRows][4];
