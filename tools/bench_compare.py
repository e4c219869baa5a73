#!/usr/bin/env python3
"""Google Benchmark binaries of two or more builds, compared row by row on one core.

    tools/bench_compare.py [--rounds 5] [--min-time 0.3] [--cpu 5] FILTER BASE NEW [NEW ...]

Each binary is a build of the same benchmark (e.g. bench/chorus_session). For every row that
FILTER selects in BASE, the binaries run that row in turn on the pinned CPU, the order rotated
from round to round, so that the host's slow and fast phases fall on all of them. Prints, per row,
BASE's median time per "frame" (ns) and for each other binary its median and the median of its
per-round ratios to BASE (least and greatest in brackets), then each binary's "heap" counter.
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile


def run(binary, row, cpu, min_time):
    fd, path = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    try:
        subprocess.run(["taskset", "-c", cpu, binary, f"--benchmark_filter=^{row}$",
                        f"--benchmark_min_time={min_time}", f"--benchmark_out={path}",
                        "--benchmark_out_format=json"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(path) as f:
            rows = [b for b in json.load(f)["benchmarks"] if "frame" in b]
    finally:
        os.unlink(path)
    if not rows:
        raise SystemExit(f"{binary}: row {row} has no frame counter (skipped on this processor?)")
    return rows[0]["frame"] * 1e9, rows[0].get("heap", 0)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--min-time", default="0.3")
    p.add_argument("--cpu", default="5")
    p.add_argument("filter")
    p.add_argument("binaries", nargs="+")
    a = p.parse_args()
    if len(a.binaries) < 2:
        p.error("give a base binary and at least one to compare with it")
    listed = subprocess.run([a.binaries[0], f"--benchmark_filter={a.filter}",
                             "--benchmark_list_tests"], capture_output=True, text=True, check=True)
    rows = listed.stdout.split()
    results = {r: {b: [] for b in a.binaries} for r in rows}
    for k in range(a.rounds):
        for r in rows:
            shift = k % len(a.binaries)
            for b in a.binaries[shift:] + a.binaries[:shift]:
                results[r][b].append(run(b, r, a.cpu, a.min_time))
    for r in rows:
        base = results[r][a.binaries[0]]
        cols = [f"{statistics.median(t for t, _ in base):8.2f}"]
        for b in a.binaries[1:]:
            ratios = [t / u for (t, _), (u, _) in zip(results[r][b], base)]
            cols.append(f"{statistics.median(t for t, _ in results[r][b]):8.2f} "
                        f"({statistics.median(ratios):.3f} [{min(ratios):.2f}-{max(ratios):.2f}])")
        heaps = " ".join(f"{results[r][b][0][1] / 1000:.0f}k" for b in a.binaries)
        print(f"{r:40s} {'  '.join(cols)}  heap {heaps}", flush=True)


if __name__ == "__main__":
    main()
