#!/usr/bin/env python3
"""Prints each benchmark's time as a ratio to its baseline of the same run.

    build/native/tarvo_bench --benchmark_format=json | bench/ratios.py memchr

A benchmark named "kind/case" is compared with "BASELINE/case" when that exists.
"""
import json
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    baseline = sys.argv[1]
    runs = json.load(sys.stdin)["benchmarks"]
    times = {r["name"]: r["real_time"] for r in runs if r.get("run_type", "iteration") == "iteration"}
    for name, time in times.items():
        kind, _, case = name.partition("/")
        if kind == baseline or not case:
            continue
        base = times.get(f"{baseline}/{case}")
        if base:
            print(f"{name:45} {time / base:8.2f} x {baseline}")


if __name__ == "__main__":
    main()
