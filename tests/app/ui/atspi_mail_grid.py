# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the demo window's mail grid through AT-SPI, as a screen reader does, and presses the
# "select all" button by its accessible name. Runs under its own session bus (see atspi_mail_grid.sh):
# starts the accessibility bus, Xvfb and "Pravon --demo", then ends all of them.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30.0  # per wait; the whole run takes a few seconds
ROWS = 21
SELECT_ALL = "Wählt alle Nachrichten aus"
DELETED_ALL = "gelöschte Mails: %d" % ROWS
TOTAL = "Gesamtzahl E-Mails: %d" % ROWS
# Decoded subjects of the demo mailbox (data/demo); plain ASCII and encoded words alike.
SUBJECTS = [
    "Weihnachtsmarkt am Samstag?",
    "Sonntag Mittagessen bei uns? Klöße!",
    "Protokoll Projektrunde KW 50",
    "Re: Rezept für die Vanillekipferl",
]


class Failure(Exception):
    pass


def log(text):
    print("atspi: " + text, flush=True)


def wait_for(what, probe, timeout=TIMEOUT, interval=0.05):
    """Polls probe() until it returns something true; fails with the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except Failure:
            raise
        except Exception as error:  # the tree changes under us while the window builds
            last = error
        if last and not isinstance(last, Exception):
            return last
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s (last: %r)" % (timeout, what, last))
        time.sleep(interval)


def start_xvfb(env):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
        env=env, pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    with os.fdopen(read_fd, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        xvfb.kill()
        err = xvfb.communicate()[1].decode(errors="replace")
        raise Failure("Xvfb did not report a display: %s" % err.strip())
    return xvfb, ":" + number.decode().strip()


def a11y_bus_address():
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def probe():
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]

    return wait_for("the accessibility bus (org.a11y.Bus)", probe)


def named_role(acc):
    try:
        return "%s %r" % (acc.getRoleName(), acc.name)
    except Exception as error:
        return "<gone: %s>" % error


def dump(acc, depth=0, limit=4, out=None):
    out = [] if out is None else out
    out.append("  " * depth + named_role(acc))
    if depth < limit:
        try:
            count = acc.childCount
        except Exception:
            count = 0
        for i in range(min(count, 40)):
            child = acc.getChildAtIndex(i)
            if child is not None:
                dump(child, depth + 1, limit, out)
    return out


def find(root, match, limit=12):
    """Depth-first search below root; big tables are not walked (their cells are read by index)."""
    import pyatspi
    stack = [(root, 0)]
    while stack:
        acc, depth = stack.pop()
        if acc is None:
            continue
        if match(acc):
            return acc
        if depth >= limit or acc.getRole() == pyatspi.ROLE_TABLE:
            continue
        for i in reversed(range(acc.childCount)):
            stack.append((acc.getChildAtIndex(i), depth + 1))
    return None


def fresh(acc):
    """Drops libatspi's cache: this process runs no main loop, so change events are never applied."""
    acc.clear_cache()
    return acc


class Program:
    """Pravon --demo. An X server that has just started may refuse the first connection, so a
    program that ends before it shows up on the AT-SPI desktop is started again (twice at most)."""

    def __init__(self, binary, env, logfile):
        self.command, self.env, self.logfile = [binary, "--demo"], env, logfile
        self.starts = 0
        self.start()

    def start(self):
        self.process = subprocess.Popen(self.command, env=self.env, stdout=self.logfile,
                                        stderr=subprocess.STDOUT)
        self.starts += 1

    def restart_if_ended(self):
        if self.process.poll() is None:
            return
        if self.starts >= 3:
            raise Failure("Pravon ended at start %d times, last with code %s"
                          % (self.starts, self.process.returncode))
        log("Pravon ended at start with code %s, starting it again" % self.process.returncode)
        self.start()


def run_checks(program):
    import pyatspi

    def application():
        desktop = fresh(pyatspi.Registry.getDesktop(0))
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and "Pravon" in (app.name or ""):
                return app
        return None

    def alive():
        if program.process.poll() is not None:
            raise Failure("Pravon ended with code %s before the checks were done"
                          % program.process.returncode)

    def application_retrying():
        program.restart_if_ended()
        return application()

    def checked_wait(what, probe, timeout=TIMEOUT):
        def guarded():
            alive()
            return probe()
        return wait_for(what, guarded, timeout)

    app = wait_for("the application \"Pravon\" on the AT-SPI desktop", application_retrying)
    log("application %r (pid %s)" % (app.name, app.get_process_id()))
    try:
        table = checked_wait("the table \"E-Mails\"", lambda: find(
            fresh(app), lambda a: a.getRole() == pyatspi.ROLE_TABLE and a.name == "E-Mails"))
        rows = checked_wait("%d rows in \"E-Mails\"" % ROWS,
                            lambda: fresh(table).queryTable().nRows == ROWS and ROWS)
        grid = table.queryTable()
        log("table: %d rows, %d columns" % (rows, grid.nColumns))

        headers = {}
        for column in range(grid.nColumns):
            header = grid.getColumnHeader(column)
            if header is not None:
                headers[header.name] = column
        log("headers: %s" % ", ".join(headers))
        for name in ("Betreff", "Auswahl", "Von"):
            if name not in headers:
                raise Failure("column header %r missing; headers: %r" % (name, sorted(headers)))

        subject_column, tick_column = headers["Betreff"], headers["Auswahl"]
        subjects = []
        for row in range(grid.nRows):
            cell = grid.getAccessibleAt(row, subject_column)
            text = cell.name if cell is not None else None
            if not text:
                raise Failure("subject cell of row %d has no text (%r)" % (row, cell))
            subjects.append(text)
        missing = [s for s in SUBJECTS if s not in subjects]
        if missing:
            raise Failure("subjects %r not in the grid; it reads %r" % (missing, subjects))
        sender = grid.getAccessibleAt(subjects.index(SUBJECTS[0]), headers["Von"]).name
        if "anna" not in sender.lower():
            raise Failure("sender of %r reads %r" % (SUBJECTS[0], sender))
        log("row of %r: from %r" % (SUBJECTS[0], sender))

        def ticked():
            table_now = fresh(table).queryTable()
            return [row for row in range(table_now.nRows)
                    if fresh(table_now.getAccessibleAt(row, tick_column)).getState().contains(
                        pyatspi.STATE_CHECKED)]

        def label(name_start):
            return find(fresh(app), lambda a: a.getRole() == pyatspi.ROLE_LABEL and
                        (a.name or "").startswith(name_start))

        deleted = checked_wait("the label \"gelöschte Mails\"", lambda: label("gelöschte Mails: "))
        total = checked_wait("the label \"%s\"" % TOTAL, lambda: label(TOTAL))
        def agreeing_ticks():
            rows = ticked()
            return fresh(deleted).name == "gelöschte Mails: %d" % len(rows) and [rows]

        # The check may still be ticking spam rows: wait until label and tick cells agree.
        before = checked_wait("\"gelöschte Mails\" to count the ticked rows", agreeing_ticks)[0]
        log("before: %r, %r, %d ticked" % (deleted.name, total.name, len(before)))
        if len(before) == ROWS:
            raise Failure("all rows are ticked before the press; it would prove nothing")

        button = checked_wait("the button \"%s\"" % SELECT_ALL, lambda: find(
            fresh(app), lambda a: a.name == SELECT_ALL and a.getRole() in (
                pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)))
        checked_wait("the button to be enabled",
                     lambda: fresh(button).getState().contains(pyatspi.STATE_ENABLED))
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        index = next((i for i, n in enumerate(names) if n.lower() in ("press", "click", "activate")), 0)
        log("button actions %r, doing %r" % (names, names[index] if names else None))
        if not action.doAction(index):
            raise Failure("doAction(%d) on the button failed" % index)

        checked_wait("the label to read %r" % DELETED_ALL, lambda: fresh(deleted).name == DELETED_ALL)
        now = checked_wait("every tick cell checked", lambda: len(ticked()) == ROWS and ticked())
        log("after: %r, %d rows ticked" % (deleted.name, len(now)))
    except Exception:
        try:
            log("accessible tree of the application:\n" + "\n".join(dump(fresh(app), limit=7)))
        except Exception as error:
            log("no tree: %s" % error)
        raise


def stop(process, name, timeout=10.0):
    if process is None or process.poll() is not None:
        return process.returncode if process else None
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        log("%s ignored SIGTERM for %.0f s, killing it" % (name, timeout))
        process.kill()
        process.wait()
        return None


def main():
    if len(sys.argv) != 2:
        print("usage: atspi_mail_grid.py PATH/TO/Pravon", file=sys.stderr)
        return 2
    binary = sys.argv[1]
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("FAIL: needs a session bus; run through atspi_mail_grid.sh (dbus-run-session)", file=sys.stderr)
        return 1
    started = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="pravon-atspi-")
    env = dict(os.environ)
    for key, sub in (("HOME", "home"), ("PRAVON_APPDATA", "appdata"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
        env[key] = os.path.join(scratch, sub)
        os.makedirs(env[key], mode=0o700)
    env["GSETTINGS_BACKEND"] = "memory"
    env.pop("WAYLAND_DISPLAY", None)
    os.environ.update({k: env[k] for k in ("HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "GSETTINGS_BACKEND")})

    launcher = xvfb = program = None
    program_log = os.path.join(scratch, "pravon.log")
    code = 1
    try:
        bus_log = open(os.path.join(scratch, "bus.log"), "wb")
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                    stdout=bus_log, stderr=subprocess.STDOUT)
        bus_log.close()
        a11y_bus_address()  # Qt and pyatspi both ask the session bus for it
        xvfb, display = start_xvfb(env)
        log("accessibility bus up, Xvfb on %s" % display)
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   ASAN_OPTIONS="detect_leaks=0")
        with open(program_log, "wb") as logfile:
            program = Program(binary, env, logfile)
            run_checks(program)
            code = stop(program.process, "Pravon")
            if code != 0:
                raise Failure("Pravon ended with code %s on SIGTERM" % code)
        log("passed in %.1f s" % (time.monotonic() - started))
        return 0
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        if program is not None:
            stop(program.process, "Pravon")
        for name, path in (("accessibility bus", "bus.log"), ("Pravon", "pravon.log")):
            path = os.path.join(scratch, path)
            if code != 0 and os.path.exists(path):
                with open(path, errors="replace") as f:
                    output = f.read().strip()
                if output:
                    log("%s output:\n%s" % (name, output[-4000:]))
        stop(xvfb, "Xvfb")
        stop(launcher, "at-spi-bus-launcher")
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
