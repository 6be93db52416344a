#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures a whole check of 2,000 new messages beside the raw POP3 client on the same private dovecot.

Starts dovecot like bench/compare_pop3.py (as root), fills a mailbox with 2,000 messages, runs bench_pop3
(log in, TOP n 100 for every message, QUIT) and bench_check (the check cycle: STAT, LIST, UIDL, TOP or
RETR, the message record, classification with all stages) and prints messages per second of both.

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_BENCH=ON -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/bench --target bench_pop3 bench_check
    python3 bench/compare_check.py build/bench/bench
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_pop3  # noqa: E402  (dovecot start and mailbox of the POP3 benchmark)


def medians(binary, env, name_filter):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true", "--benchmark_filter=" + name_filter],
                         env=env, check=True, capture_output=True, text=True).stdout
    return {entry["run_name"]: entry["items_per_second"]
            for entry in json.loads(out)["benchmarks"] if entry.get("aggregate_name") == "median"}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    with compare_pop3.bench_server() as (env, _plain, _tls, _ca):
        rows = []
        rows += medians(os.path.join(folder, "bench_pop3"), env, "BM_Pop3TopAllPlain").items()
        rows += medians(os.path.join(folder, "bench_check"), env, "BM_CheckAccount").items()
        print("%d messages, plain POP3 on loopback" % compare_pop3.MESSAGES)
        raw = rows[0][1]
        for name, value in rows:
            print("%-30s %8.0f msg/s %5.0f%% of the raw client" % (name.split("/")[0], value, 100 * value / raw))


if __name__ == "__main__":
    main()
