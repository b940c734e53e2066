#!/usr/bin/env python3
"""bench/frame_cost/raster_shares.py PERF_DATA: the raster thread's samples by drawing program.

llvmpipe compiles each drawing state's fragment program to machine code at run time, so a
profile shows them as anonymous addresses. Samples of "llvmpipe-0" are grouped into runs of
4 KiB pages at most two pages apart (one compiled program each, in practice) and printed as
per cent of the raster thread's samples, largest first, each with the span of its sampled
code in brackets (the same for the same program from run to run and from build to build, so
programs can be matched between builds), with the share outside compiled code (rasterising,
binning, clearing). Shares within one run do not depend on the machine's load; which program
is which shows by leaving one part of the frame out in a local build."""
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: raster_shares.py PERF_DATA")
    out = subprocess.run(["perf", "script", "-i", sys.argv[1], "-F", "comm,ip,dso", "-G"],
                         capture_output=True, text=True, check=True).stdout
    pages, other, lowest, highest = {}, 0, {}, {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 3 or fields[0] != "llvmpipe-0":
            continue
        if "perf-" in fields[2]:
            ip = int(fields[1], 16)
            page = ip // 4096
            pages[page] = pages.get(page, 0) + 1
            lowest[page] = min(lowest.get(page, ip), ip)
            highest[page] = max(highest.get(page, ip), ip)
        else:
            other += 1
    total = other + sum(pages.values())
    if not total:
        sys.exit("raster_shares: no samples of llvmpipe-0")
    runs, last = [], None
    for page in sorted(pages):
        if last is None or page - last > 2:
            runs.append([page, 0, lowest[page]])
        runs[-1][1] += pages[page]
        runs[-1][0] = page
        last = page
    runs.sort(key=lambda r: -r[1])
    shares = " ".join("%.1f (%#x)" % (100.0 * n / total, highest[end] - start) for end, n, start in runs
                      if 200 * n >= total)
    print("%d samples; compiled programs (%%, each at least 0.5): %s; outside them: %.1f%%"
          % (total, shares, 100.0 * other / total))


main()
