#!/usr/bin/env python3
"""Prints the page template walk against its two baselines, per page and as geomeans.

    build/native/tarvo_bench --benchmark_filter='^(engine|find|pcre2)/' \
        --benchmark_repetitions=5 --benchmark_format=json | bench/walk_ratios.py

Each figure is the median over the repetitions of one run; a ratio is engine time over
baseline time, so lower is better.
"""
import json
import math
import statistics
import sys


def main():
    runs = json.load(sys.stdin)["benchmarks"]
    samples = {}
    for r in runs:
        if r.get("run_type", "iteration") == "iteration":
            samples.setdefault(r.get("run_name", r["name"]), []).append(r["real_time"])
    median = {name: statistics.median(times) for name, times in samples.items()}
    pages = [name.partition("/")[2] for name in median if name.startswith("engine/")]
    print(f"{'page':28} {'engine us':>10} {'find us':>10} {'pcre2 us':>10} {'/find':>7} {'/pcre2':>7}")
    ratios = {"find": [], "pcre2": []}
    real = {"find": [], "pcre2": []}  # the saved pages alone: generated filler stops find often
    for page in pages:
        engine = median[f"engine/{page}"]
        row = f"{page:28} {engine / 1e3:10.1f}"
        for base in ("find", "pcre2"):
            row += f" {median.get(f'{base}/{page}', math.nan) / 1e3:10.1f}"
        for base in ("find", "pcre2"):
            other = median.get(f"{base}/{page}")
            if other:
                ratios[base].append(engine / other)
                if not page.startswith("generated"):
                    real[base].append(engine / other)
                row += f" {engine / other:7.2f}"
            else:
                row += f" {'-':>7}"
        print(row)
    for label, table in (("all pages", ratios), ("corpus pages", real)):
        for base, values in table.items():
            if values:
                geomean = math.exp(sum(math.log(v) for v in values) / len(values))
                print(f"engine / {base:6} geomean {geomean:.2f}, worst {max(values):.2f} over {len(values)} {label}")


if __name__ == "__main__":
    main()
