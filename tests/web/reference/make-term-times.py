#!/usr/bin/python3
"""Reference instants of the 24 solar terms, 1899-2100, in dynamical time.

An independent computation of the Sun's apparent geocentric longitude:
Earth's position and velocity from ERFA's epv00 (accurate to a few km),
light time, stellar aberration from the Earth's barycentric velocity,
IAU 2006 precession with the full IAU 2000A nutation (pnm06a), and the true
obliquity of date. The instants are found by Newton steps with a numerical rate,
to 1e-10 degree. Kept in TT so that a test can compare ephemerides without
ΔT entering the comparison.

Writes term-times-tt.json beside this file: for each year Y, the 24 instants
from 立春 of Y to 大寒 of Y+1, as Modified Julian Dates (TT) rounded to 1e-8 day.

Needs Debian's python3-erfa (apt-get install python3-erfa).
"""
import json
import math
import os

import warnings

import erfa
import numpy as np

C_AU_PER_DAY = 173.1446326846693  # speed of light, au/day
FIRST, LAST = 1899, 2100


def apparent_longitude(tt):
    """Apparent ecliptic longitude of the Sun (degrees) at JD(TT) tt."""
    d1, d2 = 2400000.5, tt - 2400000.5
    pvh, pvb = erfa.epv00(d1, d2)  # TDB taken as TT: they differ by < 2 ms
    earth_h, earth_hv = pvh[0], pvh[1]
    earth_bv = pvb[1]
    sun_bv = earth_bv - earth_hv
    # Geometric Sun seen from the Earth, then back by light time.
    p = -earth_h
    lt = np.linalg.norm(p) / C_AU_PER_DAY
    p = p - sun_bv * lt
    dist = np.linalg.norm(p)
    v = earth_bv / C_AU_PER_DAY
    bm1 = math.sqrt(1.0 - float(v @ v))
    ppr = erfa.ab(p / dist, v, dist, bm1)
    # GCRS to true equator and equinox of date, then onto the ecliptic of date.
    rnpb = erfa.pnm06a(d1, d2)
    x, y, z = rnpb @ ppr
    dpsi, deps = erfa.nut06a(d1, d2)
    eps = erfa.obl06(d1, d2) + deps
    ly = y * math.cos(eps) + z * math.sin(eps)
    return math.degrees(math.atan2(ly, x)) % 360.0


def solve(lon, tt):
    for _ in range(60):
        diff = (apparent_longitude(tt) - lon + 540.0) % 360.0 - 180.0
        if abs(diff) < 1e-10:
            break
        # Numerical rate: the Sun's speed varies by ±3 % over the year.
        rate = ((apparent_longitude(tt + 0.01) - apparent_longitude(tt - 0.01) + 540.0) % 360.0 - 180.0) / 0.02
        tt -= diff / rate
    return tt


def jd_of_year_start(year):
    # JD of 1 January 00:00 of a Gregorian year.
    a = (14 - 1) // 12
    yy = year + 4800 - a
    mm = 1 + 12 * a - 3
    return 1 + (153 * mm + 2) // 5 + 365 * yy + yy // 4 - yy // 100 + yy // 400 - 32045 - 0.5


def main():
    # epv00 warns outside 1900-2100; the few 1899 instants are still far inside its accuracy.
    warnings.simplefilter("ignore")
    years = []
    for year in range(FIRST, LAST + 1):
        start = jd_of_year_start(year)
        row = []
        for i in range(24):
            lon = (315 + 15 * i) % 360
            tt = solve(lon, start + 35 + 15.22 * i)
            row.append(round(tt - 2400000.5, 8))
        years.append(row)
    out = {
        "about": "Solar term instants from 立春 of each year to 大寒 of the next, MJD (TT); see make-term-times.py",
        "first": FIRST,
        "last": LAST,
        "mjdTT": years,
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "term-times-tt.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
