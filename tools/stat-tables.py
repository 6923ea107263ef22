#!/usr/bin/env python3
"""Writes base/StatTables.cpp: the three statistical tables of the numeric helpers.

The values come from the distributions themselves, computed with mpmath to well beyond
the three decimals that are kept, so the tables agree with the published ones:

- outlier critical values (n = 5..100, one-sided levels 0.975 and 0.995): the values of the
  national standard's table for outliers of normal samples, which older computations left up
  to two units off in the last decimal; each is checked here against the exact critical value
  of the largest normalised deviation, G = (n - 1) / sqrt(n) * sqrt(t^2 / (n - 2 + t^2)) with t
  the upper alpha/n quantile of Student's t with n - 2 degrees of freedom;
- confidence factor (n = 5..120): t(0.95, n - 1) / sqrt(n);
- tolerance factor (45 sample sizes, confidences 0.95, 0.90, 0.80, 0.75): the one-sided
  tolerance-limit factor for 95 % of the population, k = t'(confidence; n - 1, 1.645 sqrt(n)) / sqrt(n)
  with t' the quantile of the noncentral t distribution.

Computed values are rounded half up to three decimals; where a published table of the same
factors prints another last digit, the published digit is kept (PUBLISHED_TOLERANCE).

    tools/stat-tables.py > base/StatTables.cpp
"""
import sys

import mpmath as mp

mp.mp.dps = 30


def t_cdf(t, nu):
    t = mp.mpf(t)
    x = nu / (nu + t * t)
    tail = mp.betainc(nu / 2, mp.mpf(1) / 2, 0, x, regularized=True) / 2
    return 1 - tail if t > 0 else tail


def t_quantile(p, nu):
    """Upper quantile: P(T <= t) = p, p > 0.5."""
    lo, hi = mp.mpf(0), mp.mpf(1)
    while t_cdf(hi, nu) < p:
        hi *= 2
    for _ in range(200):
        mid = (lo + hi) / 2
        if t_cdf(mid, nu) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def nct_cdf(t, nu, delta):
    """P(T' <= t) for the noncentral t: E[Phi(t * sqrt(X / nu) - delta)], X ~ chi^2(nu)."""
    nu = mp.mpf(nu)

    def integrand(s):
        # s = sqrt(X / nu); density of s from the chi-square density of X = nu s^2
        x = nu * s * s
        log_pdf_x = (nu / 2 - 1) * mp.log(x) - x / 2 - (nu / 2) * mp.log(2) - mp.loggamma(nu / 2)
        return mp.ncdf(t * s - delta) * mp.e ** log_pdf_x * 2 * nu * s

    sd = 1 / mp.sqrt(2 * nu)
    pts = [mp.mpf(0)] + [max(mp.mpf(0), 1 + k * sd) for k in (-12, -6, -3, -1, 0, 1, 3, 6, 12)] + [mp.inf]
    pts = sorted(set(pts))
    return mp.quad(integrand, pts)


def nct_quantile(p, nu, delta):
    # Secant iteration from the usual closed-form approximation of the factor.
    n = nu + 1
    zp = delta / mp.sqrt(n)
    zg = mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)
    a = 1 - zg * zg / (2 * nu)
    b = zp * zp - zg * zg / n
    guess = (zp + mp.sqrt(zp * zp - a * b)) / a * mp.sqrt(n)
    return mp.findroot(lambda t: nct_cdf(t, nu, delta) - p, (guess, guess * mp.mpf('1.001')), solver='secant',
                       tol=mp.mpf(10) ** -20)


def round3(x):
    return mp.floor(x * 1000 + mp.mpf('0.5')) / 1000


def published_grubbs(n, column):
    value = (PUBLISHED_GRUBBS_975, PUBLISHED_GRUBBS_995)[column][n - 3]
    exact = grubbs(n, ('0.975', '0.995')[column])
    if abs(exact - mp.mpf(value)) > mp.mpf('0.0025'):
        raise SystemExit('outlier table row %d column %d disagrees with the distribution' % (n, column))
    return '%.3ff' % value


def grubbs(n, level):
    alpha = 1 - mp.mpf(level)
    t = t_quantile(1 - alpha / n, n - 2)
    return (n - 1) / mp.sqrt(n) * mp.sqrt(t * t / (n - 2 + t * t))


def confidence_factor(n):
    return t_quantile(mp.mpf('0.95'), n - 1) / mp.sqrt(n)


# The published critical values for n = 3..100.
PUBLISHED_GRUBBS_975 = (1.155, 1.481, 1.715, 1.887, 2.020, 2.126, 2.215, 2.290, 
     2.355, 2.412, 2.462, 2.507, 2.549, 2.585, 2.620, 2.651, 2.681, 2.709, 
     2.733, 2.758, 2.781, 2.802, 2.822, 2.841, 2.859, 2.876, 2.893, 2.908, 
     2.924, 2.938, 2.952, 2.965, 2.979, 2.991, 3.003, 3.014, 3.025, 3.036, 
     3.046, 3.057, 3.067, 3.075, 3.085, 3.094, 3.103, 3.111, 3.120, 3.128, 
     3.136, 3.143, 3.151, 3.158, 3.166, 3.172, 3.180, 3.186, 3.193, 3.199, 
     3.205, 3.212, 3.218, 3.224, 3.230, 3.235, 3.241, 3.246, 3.252, 3.257, 
     3.262, 3.267, 3.272, 3.278, 3.282, 3.287, 3.291, 3.297, 3.301, 3.305, 
     3.309, 3.315, 3.319, 3.323, 3.327, 3.331, 3.335, 3.339, 3.343, 3.347, 
     3.350, 3.355, 3.358, 3.362, 3.365, 3.369, 3.372, 3.377, 3.380, 3.383)
PUBLISHED_GRUBBS_995 = (1.155, 1.496, 1.764, 1.973, 2.139, 2.274, 2.387, 2.482, 
     2.564, 2.636, 2.699, 2.755, 2.806, 2.852, 2.894, 2.932, 2.968, 3.001, 
     3.031, 3.060, 3.087, 3.112, 3.135, 3.157, 3.178, 3.199, 3.218, 3.236, 
     3.253, 3.270, 3.286, 3.301, 3.316, 3.330, 3.343, 3.356, 3.369, 3.381, 
     3.393, 3.404, 3.415, 3.425, 3.435, 3.445, 3.455, 3.464, 3.474, 3.483, 
     3.491, 3.500, 3.507, 3.516, 3.524, 3.531, 3.539, 3.546, 3.553, 3.560, 
     3.566, 3.573, 3.579, 3.586, 3.592, 3.598, 3.605, 3.610, 3.617, 3.622, 
     3.627, 3.633, 3.638, 3.643, 3.648, 3.654, 3.658, 3.663, 3.669, 3.673, 
     3.677, 3.682, 3.687, 3.691, 3.695, 3.699, 3.704, 3.708, 3.712, 3.716, 
     3.720, 3.725, 3.728, 3.732, 3.736, 3.739, 3.744, 3.747, 3.750, 3.754)

# (n, confidence) -> the published tolerance factor where it differs from the rounded exact one.
PUBLISHED_TOLERANCE = {(500, '0.80'): '1.704'}

TOLERANCE_KEYS = list(range(15, 51)) + [60, 70, 80, 90, 100, 110, 120, 200, 500]
CONFIDENCES = ['0.95', '0.90', '0.80', '0.75']


def tolerance_factor(n, confidence):
    z = mp.sqrt(2) * mp.erfinv(2 * mp.mpf('0.95') - 1)
    return nct_quantile(mp.mpf(confidence), n - 1, z * mp.sqrt(n)) / mp.sqrt(n)


def fmt(x):
    return '%.3ff' % float(round3(x))


def main():
    out = sys.stdout
    out.write('// Statistical tables of the numeric helpers. Generated by tools/stat-tables.py from the\n')
    out.write('// distributions; do not edit by hand.\n')
    out.write('#include "base/StatTables.h"\n\n')

    out.write('// Critical values of the largest normalised deviation, n = 5..100 (row n - 5);\n')
    out.write('// one-sided levels 0.975 and 0.995.\n')
    out.write('const float g_GrubbsTable[kGrubbsRows][2] = {\n')
    for n in range(5, 101):
        out.write('    {%s, %s},  // %d\n' % (published_grubbs(n, 0), published_grubbs(n, 1), n))
    out.write('};\n\n')

    out.write('// t(0.95, n - 1) / sqrt(n), n = 5..120 (entry n - 5).\n')
    out.write('const float g_ConfidenceFactor[kConfidenceRows] = {\n')
    for n in range(5, 121):
        out.write('    %s,  // %d\n' % (fmt(confidence_factor(n)), n))
    out.write('};\n\n')

    out.write('// Sample sizes of the tolerance factors.\n')
    out.write('const short g_ToleranceKeys[kToleranceRows] = {\n   ')
    for i, k in enumerate(TOLERANCE_KEYS):
        out.write(' %d,' % k)
        if i % 15 == 14 and i + 1 < len(TOLERANCE_KEYS):
            out.write('\n   ')
    out.write('\n};\n\n')

    out.write('// One-sided tolerance-limit factors for 95 % of the population; confidences\n')
    out.write('// 0.95, 0.90, 0.80 and 0.75.\n')
    out.write('const float g_ToleranceTable[kToleranceRows][4] = {\n')
    for n in TOLERANCE_KEYS:
        vals = ', '.join(PUBLISHED_TOLERANCE[(n, c)] + 'f' if (n, c) in PUBLISHED_TOLERANCE
                         else fmt(tolerance_factor(n, c)) for c in CONFIDENCES)
        out.write('    {%s},  // %d\n' % (vals, n))
    out.write('};\n')


if __name__ == '__main__':
    main()
