#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A check of 200 new messages on a far server: with and without POP3 PIPELINING, beside Python's poplib.

Starts dovecot like bench/compare_pop3.py (as root) with 200 messages and puts a delay proxy in front of
it that holds every piece of data 25 ms in each direction (50 ms round trip, like a server far away). Then
times bench_check's whole check (log in, STAT, LIST, UIDL, TOP of every message, classification, QUIT)
with commands sent ahead and one at a time, and poplib's "log in, TOP n 100 for every message, QUIT".

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_BENCH=ON -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/bench --target bench_check
    python3 bench/compare_pipelining.py build/bench/bench/bench_check
"""
import json
import os
import queue
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_pop3  # noqa: E402  (dovecot start and mailbox of the POP3 benchmark)

DELAY = 0.025
compare_pop3.MESSAGES = 200


def pump(source, target):
    """Forwards what source sends to target, each piece DELAY seconds after it arrived, in order."""
    due = queue.Queue()

    def writer():
        while True:
            at, data = due.get()
            pause = at - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            if not data:
                break
            try:
                target.sendall(data)
            except OSError:
                break
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    thread = threading.Thread(target=writer, daemon=True)
    thread.start()
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        due.put((time.monotonic() + DELAY, data))
        if not data:
            break
    thread.join()


def delay_proxy(server_port):
    """Listens on a free loopback port; every connection goes on to server_port with the delay."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def serve():
        while True:
            client, _ = listener.accept()
            server = socket.create_connection(("127.0.0.1", server_port))
            for sock in (client, server):
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=pump, args=(client, server), daemon=True).start()
            threading.Thread(target=pump, args=(server, client), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    return listener.getsockname()[1]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    with compare_pop3.bench_server() as (env, plain, _tls, ca):
        proxy = delay_proxy(plain)
        env = dict(env, PRAVON_BENCH_POP3_PORT=str(proxy), PRAVON_BENCH_POP3_HOST="127.0.0.1")
        out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                              "--benchmark_min_time=0", "--benchmark_report_aggregates_only=true",
                              "--benchmark_filter=BM_CheckAccountTop"],
                             env=env, check=True, capture_output=True, text=True).stdout
        seconds = {}
        if os.environ.get("PRAVON_BENCH_DEBUG"):
            print(out)
        for entry in json.loads(out)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
                # the wait counts, not only the CPU
                seconds[entry["run_name"].split("/")[0]] = entry["real_time"] * scale
        start = time.perf_counter()
        compare_pop3.poplib_session(proxy, False, ca)
        reference = time.perf_counter() - start
        pipelined = seconds["BM_CheckAccountTop"]
        one_by_one = seconds["BM_CheckAccountTopOneByOne"]
        print("%d new messages, %d ms each way between client and server" % (compare_pop3.MESSAGES, DELAY * 1000))
        print("%-32s %8.2f s" % ("Pravon check, pipelined", pipelined))
        print("%-32s %8.2f s" % ("Pravon check, one by one", one_by_one))
        print("%-32s %8.2f s" % ("poplib, TOP one by one", reference))
        print("speed-up by pipelining: %.1fx, beside poplib: %.1fx" % (one_by_one / pipelined, reference / pipelined))


if __name__ == "__main__":
    main()
