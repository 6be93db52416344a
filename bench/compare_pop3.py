#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares Pravon's POP3 client with Python's poplib on the same private dovecot.

Starts dovecot (as root, like the tests) on free loopback ports with a CA made here, fills a mailbox with
2,000 messages, times "log in, TOP n 100 for every message, QUIT" with poplib over plain TCP and TLS, runs
bench_pop3 for the same work and prints messages per second and the ratio.

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_BENCH=ON -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/bench --target bench_pop3
    python3 bench/compare_pop3.py build/bench/bench/bench_pop3
"""
import contextlib
import json
import os
import poplib
import secrets
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MESSAGES = 2000
PASSWORD = "Bench-" + secrets.token_hex(8)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def openssl(workdir, *args):
    subprocess.run(["openssl", *args], cwd=workdir, check=True, capture_output=True)


def start_dovecot(workdir):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    with open(os.path.join(workdir, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl(workdir, "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Bench CA")
    openssl(workdir, "req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    openssl(workdir, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    plain, tls = free_port(), free_port()
    token = secrets.token_hex(8)
    with open(os.path.join(ROOT, "tests/support/dovecot/dovecot.conf.in")) as f:
        config = f.read()
    for key, value in {"@DIR@": workdir, "@TOKEN@": token, "@PASSWORD@": PASSWORD,
                       "@PLAIN_PORT@": str(plain), "@TLS_PORT@": str(tls)}.items():
        config = config.replace(key, value)
    conf = os.path.join(workdir, "dovecot.conf")
    with open(conf, "w") as f:
        f.write(config)
    process = subprocess.Popen(["dovecot", "-F", "-c", conf])
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", plain), timeout=1) as s:
                if token.encode() in s.recv(200):
                    return process, plain, tls
        except OSError:
            time.sleep(0.05)
    process.terminate()
    sys.exit("dovecot did not start; see " + os.path.join(workdir, "dovecot.log"))


def fill_mailbox(workdir, user):
    maildir = os.path.join(workdir, "home", user, "Maildir")
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    for n in range(1, MESSAGES + 1):
        body = "".join("Zeile %d von Nachricht %d mit etwas Text zum Lesen\n" % (i, n) for i in range(150))
        message = ("From: sender%d@example.org\nTo: bench@example.org\nSubject: Nachricht %d\n"
                   "Message-ID: <%d@bench>\n\n" % (n, n, n)) + body
        with open(os.path.join(maildir, "cur", "%d.M%dP1.bench:2,S" % (1000000000 + n, n)), "w") as f:
            f.write(message)
    for base, dirs, files in os.walk(os.path.join(workdir, "home")):
        for name in dirs + files:
            os.chown(os.path.join(base, name), 65534, 65534)
    os.chmod(workdir, 0o755)


def poplib_session(port, tls, ca):
    if tls:
        client = poplib.POP3_SSL("localhost", port, context=ssl.create_default_context(cafile=ca))
    else:
        client = poplib.POP3("localhost", port)
    client.user("bench")
    client.pass_(PASSWORD)
    count, _ = client.stat()
    for n in range(1, count + 1):
        client.top(n, 100)
    client.quit()
    return count


def time_poplib(port, tls, ca, rounds=5):
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        count = poplib_session(port, tls, ca)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return count / best


@contextlib.contextmanager
def bench_server():
    """A private dovecot with the filled, warmed mailbox "bench"; yields the environment the benchmark
    programs read, the plain and TLS ports and the CA file."""
    workdir = tempfile.mkdtemp(prefix="pravon-bench-")
    os.chmod(workdir, 0o755)
    os.makedirs(os.path.join(workdir, "home"))
    process = None
    try:
        process, plain, tls = start_dovecot(workdir)
        fill_mailbox(workdir, "bench")
        ca = os.path.join(workdir, "ca.pem")
        poplib_session(plain, False, ca)  # warm the server's index
        env = dict(os.environ, PRAVON_CA_FILE=ca, PRAVON_BENCH_POP3_PORT=str(plain),
                   PRAVON_BENCH_POP3S_PORT=str(tls), PRAVON_BENCH_POP3_USER="bench",
                   PRAVON_BENCH_POP3_PASSWORD=PASSWORD)
        yield env, plain, tls, ca
    finally:
        if process:
            process.terminate()
            process.wait(timeout=10)
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    with bench_server() as (env, plain, tls, ca):
        out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                              "--benchmark_report_aggregates_only=true"],
                             env=env, check=True, capture_output=True, text=True).stdout
        ours = {}
        for entry in json.loads(out)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                ours["tls" if "Tls" in entry["run_name"] else "plain"] = entry["items_per_second"]
        print("%-6s %14s %14s %7s" % ("", "Pravon msg/s", "poplib msg/s", "ratio"))
        for name, port, use_tls in (("plain", plain, False), ("tls", tls, True)):
            reference = time_poplib(port, use_tls, ca)
            print("%-6s %14.0f %14.0f %6.0f%%" % (name, ours[name], reference, 100 * ours[name] / reference))


if __name__ == "__main__":
    main()
