#!/usr/bin/env python3
"""Whole-process page benchmark: Kurvex against gnuplot's png terminal, as a desktop user runs them.

The data is a logger's CSV: a date-time text ("2024-05-01 00:00:00", one row a second) and two
noisy channels with spikes. Both programs are timed as whole processes, from their start until
they have exited. Kurvex starts on a project over that file with the program's own settings
(block list shown, the shipped PNG level, the update check as shipped; its real start-up in
private home, settings and runtime folders, on the X platform: when there is no screen, an Xvfb
that is not reset between programs and a session bus, as a desktop has them); a second process
(this script) asks it through its per-user socket to export the page as PNG and then to end.
gnuplot draws the same two panels from the same file at the same size with a time axis. Runs
are interleaved; the medians are printed with the load beside every figure and the peak memory
(maximum resident set) of each process, which has read the file.

With --half-busy every core is kept half busy during the race (one process a core, busy 5 ms of
every 10 ms), as on a desktop where another program takes its share: the load is printed when
those processes start and end.

The floor: a bare Qt Widgets window (bench program kurvex_bare_window) started the same way,
shown and ended, against Kurvex's start to the first answered remote command.

`bench_pages.py logger` races the growing logger alone (it is not part of the default run): a
logger's CSV (the time as ISO date-time text "2024-05-01T00:00:00", one row a second, and three
readings: temperature, humidity, pressure) of 1e6 and of 1e7 rows, opened by Kurvex started the
same way on a project that re-reads its data file automatically every second, while this script
appends 1,000 rows a second (whole lines, a batch every tenth of a second) for 20 s. It prints,
medians of five with the load: the program's processor seconds per appended second (utime and
stime from /proc/<pid>/stat at the first and the last write, nothing taken off), its peak
memory (VmHWM) after the first read and after the appends, and how late the last row is drawn:
the last row carries a temperature spike, and the page is exported through the socket one export
after another from the last write on, until it has stood still through every export asked over
three ticks; the time from the last write to the answer of the first export that shows the last
page. Three loggers race (--logger-kinds): the plain one; one as plain but for a note in UTF-8
after its first KiB and another among the rows appended; and one in Shift_JIS, a Japanese header
and the station's Japanese name on every line. With --against another build (main, say) races in
the same rounds.
"""

import argparse
import datetime
import math
import os
import random
import re
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_csv(path, rows, seed=7):
    """A slow wave with noise and single-sample spikes on two channels, as a logger writes,
    one row a second from 2024-05-01 00:00:00."""
    rnd = random.Random(seed)
    start = datetime.datetime(2024, 5, 1)
    second = datetime.timedelta(seconds=1)
    with open(path, "w") as f:
        f.write("time,a,b\n")
        lines = []
        moment = start
        for i in range(rows):
            a = 20 + 5 * math.sin(i * 2 * math.pi / max(rows / 5, 1)) + rnd.gauss(0, 0.3)
            b = 50 + 10 * math.cos(i * 2 * math.pi / max(rows / 3, 1)) + rnd.gauss(0, 1)
            if rnd.random() < 0.0005:
                a += rnd.choice((-1, 1)) * 15
            if rnd.random() < 0.0005:
                b += rnd.choice((-1, 1)) * 30
            lines.append(f"{moment:%Y-%m-%d %H:%M:%S},{a:.3f},{b:.2f}\n")
            moment += second
            if len(lines) >= 100000:
                f.writelines(lines)
                lines.clear()
        f.writelines(lines)


# Eight stations whose loggers write in turns, a run of TURN_RUN rows each.
STATIONS = ("North", "South", "East", "West", "Hill", "Lake", "Port", "Field")
TURN_RUN = 10


def make_station_csv(path, rows, named, seed=11, turns=False):
    """The sample's own format as one station's logger writes it: the station's name, the time as
    date-time text, temperature, humidity and pressure, one row a second. Without `named` the
    same file less its name column; with `turns` the eight STATIONS take turns in runs of
    TURN_RUN rows (the same values)."""
    rnd = random.Random(seed)
    start = datetime.datetime(2024, 5, 1)
    second = datetime.timedelta(seconds=1)
    name = "North," if named else ""
    with open(path, "w") as f:
        f.write(("Station," if named else "") + "Time,Temperature,Humidity,Pressure\n")
        lines = []
        moment = start
        for i in range(rows):
            if turns:
                name = STATIONS[i // TURN_RUN % len(STATIONS)] + ","
            t = 12 + 6 * math.sin(i * 2 * math.pi / 86400) + rnd.gauss(0, 0.2)
            h = 60 - 15 * math.sin(i * 2 * math.pi / 86400) + rnd.gauss(0, 1)
            p = 1010 + 4 * math.cos(i * 2 * math.pi / max(rows / 3, 1)) + rnd.gauss(0, 0.1)
            lines.append(f"{name}{moment:%Y-%m-%d %H:%M:%S},{t:.1f},{h:.0f},{p:.1f}\n")
            moment += second
            if len(lines) >= 100000:
                f.writelines(lines)
                lines.clear()
        f.writelines(lines)


LZH_CRC = None


def lzh_crc16(path):
    """CRC-16 (reflected 0xA001) of a file as .lzh archives store it, by a small C helper built
    once in the work folder: a Python loop over hundreds of megabytes would take minutes."""
    global LZH_CRC
    if LZH_CRC is None:
        work = os.path.dirname(path)
        src, exe = os.path.join(work, "lzhcrc.c"), os.path.join(work, "lzhcrc")
        if not os.path.exists(exe):
            with open(src, "w") as f:
                f.write("#include <stdio.h>\nint main(int c,char**v){unsigned t[256];for(unsigned i=0;i<256;i++){"
                        "unsigned r=i;for(int k=0;k<8;k++)r=r&1?(r>>1)^0xA001:r>>1;t[i]=r;}FILE*f=fopen(v[1],\"rb\");"
                        "if(!f)return 1;static unsigned char b[1<<20];unsigned crc=0;size_t n;while((n=fread(b,1,sizeof b,f))>0)"
                        "for(size_t i=0;i<n;i++)crc=t[(crc^b[i])&0xFF]^(crc>>8);printf(\"%u\\n\",crc);return 0;}\n")
            subprocess.run(["cc", "-O2", "-o", exe, src], check=True)
        LZH_CRC = exe
    return int(subprocess.run([LZH_CRC, path], check=True, capture_output=True, text=True).stdout)


def make_lzh(archive, member_path):
    """An .lzh archive of one stored (-lh0-) member with a level-2 header: the copy an archiver
    keeps of a file it cannot shrink, and the one kind of member this script can write."""
    name = os.path.basename(member_path).encode()
    size = os.path.getsize(member_path)
    crc = lzh_crc16(member_path)
    ext = struct.pack("<H", 3 + len(name)) + b"\x01" + name
    body = (b"-lh0-" + struct.pack("<IIIBB", size, size, 1700000000, 0x20, 2) + struct.pack("<H", crc) + b"U"
            + ext + struct.pack("<H", 0))
    header = struct.pack("<H", 2 + len(body)) + body
    with open(archive + ".part", "wb") as out, open(member_path, "rb") as src:
        out.write(header)
        shutil.copyfileobj(src, out, 1 << 20)
        out.write(b"\0")
    os.replace(archive + ".part", archive)


def make_lh5(archive, member_path):
    """An .lzh archive of one -lh5- member (the method archivers use by default), written by
    jlha (jlha-utils), which scripts/bench installs for the race only."""
    folder, name = os.path.split(os.path.abspath(member_path))
    part = os.path.abspath(archive) + ".part.lzh"
    if os.path.exists(part):
        os.unlink(part)
    subprocess.run(["jlha", "aqo5", part, name], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(part, "rb") as f:
        if f.read(7)[2:7] != b"-lh5-":
            raise SystemExit("bench: jlha did not write an -lh5- member")
    os.replace(part, archive)


def make_zip(archive, member_path):
    """A .zip archive of one deflated member at zlib's default level, as archivers write it."""
    import zipfile
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
        z.write(member_path, os.path.basename(member_path))
    os.replace(archive + ".part", archive)


def make_crlf(path, lf_path):
    """The same lines with CR LF line ends, as a Windows logger writes them."""
    with open(lf_path, "rb") as src, open(path + ".part", "wb") as out:
        while True:
            chunk = src.read(1 << 24)
            if not chunk:
                break
            out.write(chunk.replace(b"\n", b"\r\n"))
    os.replace(path + ".part", path)


def set_section(src, name, body):
    """The project text with the body of section [name] replaced."""
    src, n = re.subn(r"\[%s\]\n(.*?)(?=\n\[|\Z)" % re.escape(name),
                     lambda _m: "[%s]\n%s\n" % (name, body.strip("\n")), src, flags=re.S)
    if n != 1:
        raise SystemExit(f"bench: the template has no [{name}] section")
    return src


def write_project(template, data_name, path, csv_block_col, blocks, axis_rows, tab, title):
    """The sample project turned to one data file: its format, its block row, X on axis row 5 and
    the axis rows given (label, tag, title, column), one tab with Y1 and Y2 of the rows tagged so."""
    src = open(template, encoding="utf-8").read()
    src = set_section(src, "History", f"Count=1\n0={data_name}")
    src = set_section(src, "LastOpen", f"bool=1\nCount=1\n0={data_name}")
    # The PNG level stays the program's own: a user does not tune it.
    src = re.sub(r"(?m)^PNGcompress=.*\n", "", src)
    src = set_section(src, "FormFile", "Type=1\nWildCard=*.csv\niniBlockName=%FILE%\nDummyLine=1\nLineStep=1\n"
                                       f"valueType=,,,,\ncsvBlockCol={csv_block_col}\nLineMax=-5000")
    src = set_section(src, "Block History",
                      'default=on," "," ",0,0,0,120,40,40,150,7,0,default,default," "," "," "," "," "," "," "\n'
                      + blocks)
    rows = {tag: 5 + i for i, (tag, _, _) in enumerate(axis_rows) if tag}
    src = set_section(src, "Axis Setting", f"RowX={rows['X']}\nRowZ=-1\nRowY1={rows['Y1']}\nRowY2={rows['Y2']}\n" +
                      "".join(f"RowY{i}=-1\n" for i in range(3, 6)) + "".join(f"RowR{i}=-1\n" for i in range(1, 6)) +
                      "".join(f"UserEqu{i}=\n" for i in range(5)))
    equations = "".join(f'{i}={c},,"User Trans. Equ. {c}",1,0,15,0,0,0,0,0,0,0,0\n' for i, c in enumerate("ABCDE"))
    axis = "".join(f'{5 + i}={1 + i},{tag},{name},1,0,15,0,0,0,0,{2 if tag == "X" else 0},{column},0,0\n'
                   for i, (tag, name, column) in enumerate(axis_rows))
    src = set_section(src, "Axis", f"Count={5 + len(axis_rows)}\nCurrent=1\n" + equations + axis)
    src = set_section(src, "Tabs", "lastTab=0\nHistoryCount=1\n"
                                   f"History0={tab},{rows['X']},2,{rows['Y1']},-1,{rows['Y2']},-1,-1,-1,-1,-1,-1,-1,1500,1500,eos\n"
                                   f"TitleU0={tab}\nTitleL0=\nonList0={title}\noffList0=\nsplitRatio0=0\nShowBlock0=1")
    src = re.sub(r"(?m)^Title1=.*$", f"Title1={tab}", src)
    with open(path, "w", encoding="utf-8") as f:
        f.write(src)


def make_station_project(template, data_name, path, named, stations=("North",)):
    """A project over a station file: time on X, temperature on Y1, pressure on Y2, read with the
    block-name column (the sample's format, the column an axis row too) or from the same file
    without it. Every station named has a block row of the same style (a line, no marks).
    `data_name` may name an archive's member ("archive|member")."""
    base = os.path.splitext(os.path.basename(data_name.split("|")[-1]))[0]
    shift = 1 if named else 0
    rows = []
    for station in reversed(stations if named else ("",)):
        block = f"{base}({station})" if named else base
        rows.insert(0, f'{block}=on,{block},{station or block},0,0,0,120,40,40,150,6,255,{block},default," ",'
                    f'{base}," "," "," ",,{station}')
    # The sample's own layout: the name column is an axis row as well (its texts read as values).
    names = [("", "Station", 0)] if named else []
    write_project(template, data_name, path, 1 if named else 0, "\n".join(rows),
                  names + [("X", "Time", 0 + shift), ("Y1", "Temperature", 1 + shift), ("", "Humidity", 2 + shift),
                           ("Y2", "Pressure", 3 + shift)],
                  "Station", block)


def make_project(template, data_name, path, marks):
    """The sample project turned to the logger file: t on X, a on Y1, b on Y2."""
    block = os.path.splitext(data_name)[0]
    # Switch bits: 2 a line, 1 a mark on every point (what a new block gets), 4 listed.
    bits = 7 if marks else 6
    write_project(template, data_name, path, 0,
                  f'{block}=on,{block},{block},0,0,0,120,40,40,150,{bits},255,{block},default," ",{block}," "," "," ",,',
                  [("X", "Time", 0), ("Y1", "a", 1), ("Y2", "b", 2)], "Logger", block)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"bench: {path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def send(sock_path, dw_data, payload, timeout):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(sock_path)
        s.sendall(struct.pack("<II", dw_data, len(payload)) + payload)
        reply = b""
        while len(reply) < 4:
            chunk = s.recv(4 - len(reply))
            if not chunk:
                break
            reply += chunk
    return struct.unpack("<i", reply)[0] if len(reply) == 4 else -1


def wait_child(proc, timeout):
    """Waits for a child (killed after `timeout` seconds) and answers its peak memory in MiB;
    its processor time (user and system, all threads) is left in proc.cpu_seconds. The child's
    end is taken as it comes (through a descriptor of the process where the system has them),
    not at the next of a run of short sleeps, which would add up to their length to every
    figure."""
    import select
    deadline = time.perf_counter() + timeout
    try:
        pidfd = os.pidfd_open(proc.pid)
    except (AttributeError, OSError):
        pidfd = None
    try:
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                proc.returncode = status
                proc.cpu_seconds = usage.ru_utime + usage.ru_stime
                return usage.ru_maxrss / 1024.0
            left = deadline - time.perf_counter()
            if left <= 0:
                proc.kill()
                deadline = float("inf")
                continue
            if pidfd is not None:
                select.select([pidfd], [], [], min(left, 1.0))
            else:
                time.sleep(0.005)
    finally:
        if pidfd is not None:
            os.close(pidfd)


def private_home(work):
    """A home, settings and runtime folder of its own for one start, as a new user has them."""
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    config = os.path.join(home, ".config")
    runtime = os.path.join(home, "run")
    os.makedirs(os.path.join(config, "VESTRA"))
    os.makedirs(runtime, mode=0o700)
    # Only the version a user who has started the program once has: every option stays the
    # program's own (the update check too).
    with open(os.path.join(config, "VESTRA", "Kurvex.ini"), "wb") as f:
        f.write(b"[Kurvex]\r\nVersion=4.2.0.0\r\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    return home, env, os.path.join(runtime, "kurvex.sock")


def ask(sock, dw_data, payload, start, proc, limit=300):
    """Sends one command as soon as the program listens; its answer (-1 when none came)."""
    while time.perf_counter() - start < limit and proc.poll() is None:
        try:
            return send(sock, dw_data, payload, limit)
        except (FileNotFoundError, ConnectionRefusedError):
            time.sleep(0.002)
    return -1


def run_kurvex(kurvex, project, out_png, work, cpu=None):
    """Seconds from the start of Kurvex until it has exported the page through the socket and
    exited, and the process's peak memory in MiB. The processor time of the process is appended
    to the list `cpu` when one is given."""
    home, env, sock = private_home(work)
    if os.path.exists(out_png):
        os.unlink(out_png)
    err_path = os.path.join(home, "stderr.txt")
    with open(err_path, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen([kurvex, project], env=env, stdout=subprocess.DEVNULL, stderr=err)
        answer = ask(sock, 100, out_png.encode() + b"\0", start, proc)
        if answer == 1:
            try:
                send(sock, 3, b"", 30)  # drop the project (nothing changed) and end
            except OSError:
                pass
        peak = wait_child(proc, 30)
        elapsed = time.perf_counter() - start
        if cpu is not None:
            cpu.append(proc.cpu_seconds)
    errors = open(err_path, errors="replace").read()
    shutil.rmtree(home, ignore_errors=True)
    if answer != 1 or not os.path.exists(out_png):
        raise SystemExit(f"bench: Kurvex did not export the page (answer {answer}); its errors:\n{errors}")
    return elapsed, peak


def run_kurvex_start(kurvex, work):
    """Seconds from the start of Kurvex (no project) until its first remote command is answered."""
    home, env, sock = private_home(work)
    start = time.perf_counter()
    proc = subprocess.Popen([kurvex], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # An empty data text: answered (0) at once by a program that is up and serving.
    answer = ask(sock, 4, b"", start, proc, 60)
    elapsed = time.perf_counter() - start
    try:
        send(sock, 3, b"", 30)
    except OSError:
        pass
    wait_child(proc, 30)
    shutil.rmtree(home, ignore_errors=True)
    if answer < 0:
        raise SystemExit("bench: Kurvex did not answer its first command")
    return elapsed


def run_bare_window(bare, work):
    """Seconds from the start of a bare Qt Widgets window until it has been shown and exited."""
    home, env, _ = private_home(work)
    start = time.perf_counter()
    proc = subprocess.Popen([bare], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_child(proc, 60)
    elapsed = time.perf_counter() - start
    shutil.rmtree(home, ignore_errors=True)
    if proc.returncode != 0:
        raise SystemExit("bench: the bare window did not end well")
    return elapsed


def run_gnuplot(csv, out_png, size):
    width, height = size
    script = (f"set terminal png size {width},{height}; set output '{out_png}'; "
              "set datafile separator ','; set key autotitle columnhead; "
              "set xdata time; set timefmt '%Y-%m-%d %H:%M:%S'; set format x '%m/%d %H:%M'; "
              "set multiplot layout 2,1; "
              f"plot '{csv}' using 1:2 with lines notitle; "
              f"plot '{csv}' using 1:3 with lines notitle; unset multiplot")
    start = time.perf_counter()
    proc = subprocess.Popen(["gnuplot", "-e", script], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = wait_child(proc, 300)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0 or not os.path.exists(out_png):
        raise SystemExit("bench: gnuplot did not draw the page")
    return elapsed, peak


class Display:
    """The X screen the programs start on: the user's own, else an Xvfb of 1366 x 768 for the run,
    kept as a desktop keeps its display and with a session bus of its own as a desktop has one.
    Left to itself an Xvfb rebuilds itself (keyboard maps among it) each time its last program
    ends, while the next program of the race starts; and without a bus every Qt program, Kurvex
    and the bare window alike, forks a search for a bus launcher at its start. No desktop user
    waits for either."""

    def __init__(self):
        self.proc = None
        self.bus = None
        if os.environ.get("DISPLAY"):
            return
        self.start_bus()
        for number in range(90, 120):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 10
            while not os.path.exists(f"/tmp/.X11-unix/X{number}") and time.time() < deadline:
                time.sleep(0.05)
            os.environ["DISPLAY"] = f":{number}"
            return
        raise SystemExit("bench: no free X display number for Xvfb")

    def start_bus(self):
        if os.environ.get("DBUS_SESSION_BUS_ADDRESS") or shutil.which("dbus-daemon") is None:
            return
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if address:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        else:
            self.bus.terminate()
            self.bus.wait()
            self.bus = None

    def close(self):
        for proc in (self.proc, self.bus):
            if proc:
                proc.terminate()
                proc.wait()


def load():
    return f"load {os.getloadavg()[0]:.1f}"


def half_busy_core(core, busy_ms, period_ms):
    """Keeps one core busy `busy_ms` of every `period_ms`, asleep the rest: a process of another
    user that takes half of every core while the race runs. It counts its own processor time,
    so that it asks for its share of the core, not for a share of the clock whether it ran or
    waited. Runs until it is ended."""
    try:
        os.sched_setaffinity(0, {core})
    except (AttributeError, OSError):
        pass  # unpinned, the processes still take half of the machine between them
    period, busy = period_ms / 1000.0, busy_ms / 1000.0
    next_start = time.perf_counter()
    while True:
        until = time.thread_time() + busy
        while time.thread_time() < until:
            pass
        next_start += period
        pause = next_start - time.perf_counter()
        if pause > 0:
            time.sleep(pause)
        else:
            next_start = time.perf_counter()


class HalfBusy:
    """One process a core, each busy half of every 10 ms (with --half-busy): started before the
    race and ended after it, the load printed at both ends."""

    def __init__(self, share=0.5, period_ms=10.0):
        import multiprocessing
        cores = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else range(os.cpu_count())
        context = multiprocessing.get_context("fork")
        self.procs = [context.Process(target=half_busy_core, args=(core, share * period_ms, period_ms), daemon=True)
                      for core in cores]
        for proc in self.procs:
            proc.start()
        # The load average follows over a minute; the race starts once the processes run.
        time.sleep(1.0)
        print(f"half busy: {len(self.procs)} processes, each on its own core busy {share * period_ms:.0f} ms"
              f" of every {period_ms:.0f} ms; {load()} at their start")
        sys.stdout.flush()

    def close(self):
        for proc in self.procs:
            proc.terminate()
        for proc in self.procs:
            proc.join()
        print(f"half busy: ended; {load()}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kurvex", default=os.path.join(ROOT, "build", "bin", "Kurvex"))
    ap.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "kurvex_bare_window"))
    ap.add_argument("--rows", type=int, nargs="+", default=[100000, 1000000, 10000000])
    ap.add_argument("--runs", type=int, default=5, help="runs a figure (at 1e7 rows at most 3)")
    ap.add_argument("--named-rows", type=int, nargs="*", default=[1000000, 10000000],
                    help="rows of the race of a file with a block-name column against one without")
    ap.add_argument("--only-named", action="store_true", help="race only the files with and without block names")
    ap.add_argument("--format-rows", type=int, nargs="*", default=[10000000],
                    help="rows of the race of each text format (one name, CR LF, .zip, .lzh) against the plain file")
    ap.add_argument("--format-runs", type=int, default=5, help="runs a figure of the formats race")
    ap.add_argument("--only-formats", action="store_true", help="race only the text formats")
    ap.add_argument("--formats", nargs="*", choices=FORMATS[1:],
                    help="the formats raced against the plain file (all of them by default)")
    ap.add_argument("--against",
                    help="another Kurvex (an older build) that races every format, or the growing logger, in the same rounds")
    ap.add_argument("race", nargs="?", choices=("logger",),
                    help="logger: only the growing logger (a watched file that a writer appends to while the"
                         " program re-reads it every second): processor seconds per appended second, peak memory"
                         " after the first read and after the appends, how late the last row is drawn")
    ap.add_argument("--logger-rows", type=int, nargs="+", default=[1000000, 10000000],
                    help="rows of the growing logger's file when the program opens it (smallest first)")
    ap.add_argument("--logger-runs", type=int, default=5, help="runs a figure of the growing logger")
    ap.add_argument("--logger-kinds", nargs="+", choices=LOGGER_KINDS, default=list(LOGGER_KINDS),
                    help="loggers raced: plain ASCII, a UTF-8 note after the first KiB, Shift_JIS")
    ap.add_argument("--logger-rate", type=int, default=1000, help="rows the logger appends a second")
    ap.add_argument("--logger-seconds", type=int, default=20, help="seconds the logger appends")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), f"kurvex-bench-{os.getuid()}"))
    ap.add_argument("--keep", default=os.path.join(ROOT, "build", "bench", "pages"),
                    help="folder for the pictures of the last run, side by side")
    ap.add_argument("--half-busy", action="store_true",
                    help="keep every core half busy (one process a core, busy 5 ms of every 10 ms) during the race")
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    display = Display()
    busy = HalfBusy() if args.half_busy else None
    try:
        if args.race == "logger":
            race_logger(args)
            return
        if args.only_formats:
            race_formats(args)
            return
        if not args.only_named:
            race(args)
        if args.named_rows:
            race_named(args)
        if args.format_rows and not args.only_named:
            race_formats(args)
    finally:
        if busy:
            busy.close()
        display.close()


def race_kinds(args, kinds, projects, runs, page_name, programs=None, cpu=None):
    """Runs Kurvex on the project of every kind `runs` times, interleaved, each kind leading in
    turn (the one that follows finds the other's pages freed); the medians of time and peak
    memory by kind and the load after each round. Each kind's page is `page_name(kind)` in the
    work folder. `programs` names another Kurvex for some kinds (an older build raced against
    this one); the medians of each kind's processor time go to the dict `cpu` when one is given."""
    times = {k: [] for k in kinds}
    peaks = {k: [] for k in kinds}
    cpus = {k: [] for k in kinds}
    loads = []
    for run in range(runs):
        order = kinds[run % len(kinds):] + kinds[:run % len(kinds)]
        for kind in order:
            out = os.path.join(args.work, page_name(kind))
            program = (programs or {}).get(kind, args.kurvex)
            elapsed, peak = run_kurvex(program, projects[kind], out, args.work, cpus[kind])
            times[kind].append(elapsed)
            peaks[kind].append(peak)
        loads.append(os.getloadavg()[0])
    med = {k: statistics.median(v) for k, v in times.items()}
    mem = {k: statistics.median(v) for k, v in peaks.items()}
    if cpu is not None:
        cpu.update({k: statistics.median(v) for k, v in cpus.items()})
    return med, mem, loads


def race_named(args):
    """A station's file in the sample's format (a block-name column first) against the same file
    without that column, and the same values with eight stations taking turns (a run of
    TURN_RUN rows each): the same page from the same values, whole processes, interleaved."""
    template = os.path.join(ROOT, "samples", "sample.kvx")
    kinds = ("plain", "named", "turns")
    print(f"block names: a station file with its name column, and with {len(STATIONS)} stations taking turns"
          f" ({TURN_RUN} rows a run), against the same file without it; {os.cpu_count()} cores; {load()} at the start")
    for rows in args.named_rows:
        runs = min(args.runs, 3) if rows >= 10000000 else args.runs
        paths = {}
        for kind in kinds:
            name = f"{kind}{rows}.csv"
            csv = os.path.join(args.work, name)
            if not os.path.exists(csv):
                make_station_csv(csv, rows, kind != "plain", turns=kind == "turns")
            paths[kind] = os.path.join(args.work, f"{kind}{rows}.kvx")
            make_station_project(template, name, paths[kind], kind != "plain",
                                 STATIONS if kind == "turns" else ("North",))
        med, mem, loads = race_kinds(args, kinds, paths, runs, lambda kind: f"kurvex_{kind}{rows}.png")
        print(f"{rows:>10,} rows, median of {runs}, load {min(loads):.1f}-{max(loads):.1f}:"
              f" without names {med['plain']:.3f} s ({mem['plain']:.0f} MiB),"
              f" with names {med['named']:.3f} s ({mem['named']:.0f} MiB),"
              f" taking turns {med['turns']:.3f} s ({mem['turns']:.0f} MiB)")
        # A file with a block-name column costs at most 1.2 times the same file without it,
        # whether it names one station or several that take turns.
        for kind in ("named", "turns"):
            time_ratio = med[kind] / med["plain"]
            mem_ratio = mem[kind] / mem["plain"]
            print(f"          {kind}/plain time {time_ratio:.2f}x, memory {mem_ratio:.2f}x; aims: " +
                  ", ".join(f"{n} {'met' if ok else 'NOT met'}" for n, ok in (
                      ("time <= 1.2x", time_ratio <= 1.2), ("memory <= 1.2x", mem_ratio <= 1.2))))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for kind in kinds:
                shutil.copy(os.path.join(args.work, f"kurvex_{kind}{rows}.png"),
                            os.path.join(args.keep, f"kurvex_{kind}{rows}.png"))
        sys.stdout.flush()


FORMATS = ("plain", "named", "crlf", "zip", "lzh", "lh5")


def race_formats(args):
    """Each text format against the plain file of the same values: the station file with one
    block name in a name column, with CR LF line ends, as the deflated member of a .zip, as the
    stored (-lh0-) member of an .lzh and as its -lh5- member (when jlha is there to write it);
    whole processes, interleaved (each kind leads in turn), time and peak memory."""
    template = os.path.join(ROOT, "samples", "sample.kvx")
    formats = FORMATS if shutil.which("jlha") else tuple(k for k in FORMATS if k != "lh5")
    if args.formats:
        formats = ("plain",) + tuple(k for k in formats[1:] if k in args.formats)
    print(f"formats: each against the plain station file; {os.cpu_count()} cores; {load()} at the start"
          + ("" if "lh5" in formats else "; no jlha, so no -lh5- member"))
    for rows in args.format_rows:
        runs = args.format_runs
        plain = os.path.join(args.work, f"plain{rows}.csv")
        named = os.path.join(args.work, f"named{rows}.csv")
        for path, is_named in ((plain, False), (named, True)):
            if not os.path.exists(path):
                make_station_csv(path, rows, is_named)
        # In a folder of its own, so that its block is named as the plain file's and the pages compare.
        os.makedirs(os.path.join(args.work, "crlf"), exist_ok=True)
        crlf = os.path.join(args.work, "crlf", f"plain{rows}.csv")
        zipped = os.path.join(args.work, f"zip{rows}.zip")
        lzh = os.path.join(args.work, f"lzh{rows}.lzh")
        lh5 = os.path.join(args.work, f"lh5{rows}.lzh")
        makers = [(crlf, make_crlf), (zipped, make_zip), (lzh, make_lzh)]
        if "lh5" in formats:
            makers.append((lh5, make_lh5))
        for path, make in makers:
            if not os.path.exists(path):
                make(path, plain)
        data = {"plain": os.path.basename(plain), "named": os.path.basename(named), "crlf": crlf,
                "zip": f"{zipped}|{os.path.basename(plain)}", "lzh": f"{lzh}|{os.path.basename(plain)}",
                "lh5": f"{lh5}|{os.path.basename(plain)}"}
        projects = {}
        for kind in formats:
            projects[kind] = os.path.join(args.work, f"format_{kind}{rows}.kvx")
            make_station_project(template, data[kind], projects[kind], kind == "named")
        # With --against, every kind is raced by both builds in the same interleaved rounds; the
        # other build's kinds are "old " + kind, its pages written beside this build's.
        kinds, programs = list(formats), {}
        if args.against:
            for kind in formats:
                projects["old " + kind] = projects[kind]
                programs["old " + kind] = args.against
            kinds += ["old " + kind for kind in formats]
        cpu = {}
        med, mem, loads = race_kinds(args, tuple(kinds), projects, runs,
                                     lambda kind: f"kurvex_format_{kind.replace(' ', '_')}{rows}.png", programs, cpu)
        for build in ("", "old ") if args.against else ("",):
            plain = build + "plain"
            print(f"{rows:>10,} rows, {build or 'this '}build, median of {runs}, load {min(loads):.1f}-{max(loads):.1f}:"
                  f" plain {med[plain]:.3f} s ({mem[plain]:.0f} MiB, processor {cpu[plain]:.3f} s)")
            for kind in formats[1:]:
                k = build + kind
                t, m, c = med[k] / med[plain], mem[k] / mem[plain], cpu[k] / cpu[plain]
                print(f"          {kind:>5} {med[k]:.3f} s ({mem[k]:.0f} MiB, processor {cpu[k]:.3f} s): time {t:.2f}x,"
                      f" memory {m:.2f}x, processor {c:.2f}x; aims <= 1.2x: time {'met' if t <= 1.2 else 'NOT met'},"
                      f" memory {'met' if m <= 1.2 else 'NOT met'}")
        # Every format must draw the page the plain file draws.
        same = [k for k in formats[1:] if open(os.path.join(args.work, f"kurvex_format_{k}{rows}.png"), "rb").read()
                == open(os.path.join(args.work, f"kurvex_format_plain{rows}.png"), "rb").read()]
        print(f"          pages the same bytes as the plain file's: {', '.join(same) or 'none'}")
        sys.stdout.flush()


# The growing logger: a station's logger that writes its readings to a CSV as they come, the file
# watched by the program (automatic re-reading every second) while it grows.
LOGGER_HEADER = "Time,Temperature,Humidity,Pressure\n"


def logger_rows(first, count, rnd):
    """Rows `first` .. `first + count - 1` of the growing logger's file: the time as ISO date-time
    text ("2024-05-01T00:00:00", one row a second) and three readings (temperature, humidity,
    pressure), from the generator `rnd` that made the rows before them."""
    start = datetime.datetime(2024, 5, 1)
    lines = []
    for i in range(first, first + count):
        t = 12 + 6 * math.sin(i * 2 * math.pi / 86400) + rnd.gauss(0, 0.2)
        h = 60 - 15 * math.sin(i * 2 * math.pi / 86400) + rnd.gauss(0, 1)
        p = 1010 + 4 * math.cos(i * 2 * math.pi / 604800) + rnd.gauss(0, 0.1)
        lines.append(f"{start + datetime.timedelta(seconds=i):%Y-%m-%dT%H:%M:%S},{t:.1f},{h:.0f},{p:.1f}\n")
    return lines


# The loggers raced: "plain" writes ASCII; "utf8" is as plain, but for a note in UTF-8 after its
# first KiB (a line with "21 °C" in a fifth field) and another among the rows it appends, so its
# encoding is settled by a line far from its head; "sjis" writes a Japanese header and the
# station's Japanese name in a fifth field of every line, in Shift_JIS.
LOGGER_KINDS = ("plain", "utf8", "sjis")
SJIS_HEADER = "時刻,気温,湿度,気圧,観測所\n"
SJIS_STATION = "東京"


def logger_line_kind(lines, kind, note_at=None):
    """The logger's lines as the kind writes them: bytes in its encoding."""
    if kind == "sjis":
        return "".join(line[:-1] + "," + SJIS_STATION + "\n" for line in lines).encode("shift_jis")
    if kind == "utf8" and note_at is not None and lines:
        lines = list(lines)
        k = min(note_at, len(lines) - 1)
        lines[k] = lines[k][:-1] + ",21 °C\n"
    return "".join(lines).encode("utf-8")


def make_logger_csv(path, rows, seed=13, kind="plain"):
    """The logger's file as it stands when the program opens it: `rows` rows."""
    rnd = random.Random(seed)
    with open(path + ".part", "wb") as f:
        f.write((SJIS_HEADER if kind == "sjis" else LOGGER_HEADER).encode("shift_jis"))
        for first in range(0, rows, 100000):
            # The note stands in the 100th row: after the first KiB.
            f.write(logger_line_kind(logger_rows(first, min(100000, rows - first), rnd), kind,
                                     100 if first == 0 else None))
    os.replace(path + ".part", path)


def proc_cpu_seconds(pid):
    """User and system processor seconds of a running process, all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_peak_mib(pid):
    """The peak resident memory of a running process so far (VmHWM), in MiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise SystemExit(f"bench: no VmHWM for process {pid}")


def run_logger(kurvex, build, project, csv, base_csv, appended, args, kind="plain"):
    """One run of the growing logger: Kurvex started on the project over a fresh copy of the
    logger's file, its page exported once the first read is over; then the rows of `appended`
    written to the file at args.logger_rate rows a second (a batch every tenth of a second, whole
    lines, as a logger flushes them) for args.logger_seconds, the program's processor time taken
    from /proc at the first and the last write. Then the page is exported again and again until it
    shows the last row (it carries a temperature spike, so the page that shows it differs from
    every page before it) and stays so over three timer ticks; the time from the last write to the
    answer of the first export that shows the page as it ends is how late the last row was drawn.
    Answers (processor seconds per appended second, peak MiB after the first read, peak MiB after
    the appends, seconds late, seconds an export took, the last page's bytes)."""
    shutil.copyfile(base_csv, csv)
    home, env, sock = private_home(args.work)
    err_path = os.path.join(home, "stderr.txt")
    pages = os.path.join(home, "pages")
    os.makedirs(pages)

    def export(n):
        png = os.path.join(pages, f"{n}.png")
        asked = time.perf_counter()
        if send(sock, 100, png.encode() + b"\0", 300) != 1:
            raise SystemExit(f"bench: Kurvex did not export the page; its errors:\n"
                             + open(err_path, errors="replace").read())
        with open(png, "rb") as f:
            return asked, time.perf_counter(), f.read()

    with open(err_path, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen([kurvex, project], env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            # The first export waits for the first read and draws the page; the program is then
            # left a moment to settle (the window painted, a timer tick that finds nothing new).
            if ask(sock, 100, os.path.join(pages, "first.png").encode() + b"\0", start, proc) != 1:
                raise SystemExit("bench: Kurvex did not export the page of the first read; its errors:\n"
                                 + open(err_path, errors="replace").read())
            with open(os.path.join(pages, "first.png"), "rb") as f:
                first_page = f.read()
            time.sleep(2)
            peak_first = proc_peak_mib(proc.pid)

            batches = args.logger_seconds * 10
            per_batch = [appended[len(appended) * b // batches:len(appended) * (b + 1) // batches]
                         for b in range(batches)]
            per_batch = [logger_line_kind(lines, kind, len(lines) // 2 if b == batches // 2 else None)
                         for b, lines in enumerate(per_batch)]
            fd = os.open(csv, os.O_WRONLY | os.O_APPEND)
            try:
                began = time.perf_counter()
                cpu_began = proc_cpu_seconds(proc.pid)
                for b, lines in enumerate(per_batch):
                    pause = began + b / 10.0 - time.perf_counter()
                    if pause > 0:
                        time.sleep(pause)
                    os.write(fd, lines)
                last_write = time.perf_counter()
                cpu_ended = proc_cpu_seconds(proc.pid)
            finally:
                os.close(fd)
            per_second = (cpu_ended - cpu_began) / (last_write - began)

            # Exports until the page has stood still through every export asked over three ticks
            # of the timer, and three ticks after the last write: two equal exports in a row can
            # come back before a slow re-read is drawn. The page it ends on shows the last row.
            polls = []
            while True:
                polls.append(export(len(polls)))
                still = len(polls) - 1
                while still > 0 and polls[still - 1][2] == polls[-1][2]:
                    still -= 1
                if polls[-1][0] - polls[still][0] > 3.0 and polls[-1][0] - last_write > 3.0:
                    break
                if time.perf_counter() - last_write > 120:
                    raise SystemExit("bench: the page did not settle within two minutes of the last write")
            final = polls[-1][2]
            if final == first_page:
                raise SystemExit("bench: the page after the appends is the page before them")
            shown = next(p for p in polls if p[2] == final)
            late = shown[1] - last_write
            export_seconds = statistics.median(p[1] - p[0] for p in polls)
            peak_after = proc_peak_mib(proc.pid)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, f"kurvex_{os.path.basename(csv)[:-4]}_{build}.png"), "wb") as f:
                    f.write(final)
            try:
                send(sock, 3, b"", 30)  # drop the project (a re-read may mark it) and end
            except OSError:
                pass
        finally:
            wait_child(proc, 60)
    shutil.rmtree(home, ignore_errors=True)
    return per_second, peak_first, peak_after, late, export_seconds, final


def race_logger(args):
    """The growing logger: a logger's CSV (ISO date-time text and three readings) of each of
    args.logger_rows rows, watched by the program with automatic re-reading every second, while a
    writer appends args.logger_rate rows a second for args.logger_seconds. Whole processes with
    the program's own settings, runs interleaved (with --against, the other build in the same
    rounds, each leading in turn); medians of processor seconds per appended second, the peak
    memory after the first read and after the appends, and how late the last row is drawn."""
    template = os.path.join(ROOT, "samples", "sample.kvx")
    builds = {"this": args.kurvex}
    if args.against:
        builds["other"] = args.against
    print(f"growing logger: {args.logger_rate:,} rows a second appended for {args.logger_seconds} s to a watched"
          f" file (re-read every second); {os.cpu_count()} cores; {load()} at the start")
    print("          late: from the last row's write to the answer of the first page export that shows it"
          " (pages exported one after another from the last write on)")
    live = os.path.join(args.work, "live")
    os.makedirs(live, exist_ok=True)
    figures = {}
    for rows, kind in [(r, k) for r in args.logger_rows for k in args.logger_kinds]:
        base = os.path.join(args.work, f"loggeriso{rows}{'' if kind == 'plain' else kind}.csv")
        if not os.path.exists(base):
            make_logger_csv(base, rows, kind=kind)
        appended = logger_rows(rows, args.logger_rate * args.logger_seconds, random.Random(17))
        # The last row's temperature leaps: no page without it looks like the page with it.
        stamp, temperature, rest = appended[-1].split(",", 2)
        appended[-1] = f"{stamp},{float(temperature) + 40:.1f},{rest}"
        name = f"logger{rows}.csv"
        csv = os.path.join(live, name)
        project = os.path.join(live, f"logger{rows}.kvx")
        make_station_project(template, name, project, False)
        with open(project, encoding="utf-8") as f:
            text = f.read()
        text, auto = re.subn(r"(?m)^bAutoRead=.*$", "bAutoRead=1", text)
        text, every = re.subn(r"(?m)^interval=.*$", "interval=1", text)
        if auto != 1 or every != 1:
            raise SystemExit("bench: the template has no bAutoRead or interval option")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)

        results = {b: [] for b in builds}
        loads = []
        names = list(builds)
        for run in range(args.logger_runs):
            for build in names[run % len(names):] + names[:run % len(names)]:
                results[build].append(run_logger(builds[build], build, project, csv, base, appended, args, kind))
                loads.append(os.getloadavg()[0])
        for build in names:
            per_second, first, after, late, export_seconds = (statistics.median(r[k] for r in results[build])
                                                              for k in range(5))
            figures[build, kind, rows] = per_second
            label = "this build" if build == "this" else os.path.relpath(builds[build], ROOT)
            print(f"{rows:>10,} rows, {kind} logger, {label}, median of {args.logger_runs},"
                  f" load {min(loads):.1f}-{max(loads):.1f}:"
                  f" processor {per_second:.3f} s per appended second;"
                  f" peak {first:.0f} MiB after the first read, {after:.0f} MiB after the appends ({after / first:.2f}x);"
                  f" last row drawn {late:.2f} s after its write (an export took {export_seconds:.2f} s)")
            aims = [("processor <= 0.15 s", per_second <= 0.15), ("peak <= 1.25x", after / first <= 1.25),
                    ("drawn within 1.5 s", late <= 1.5)] if rows >= 10000000 else []
            smaller = [r for r in args.logger_rows if r < rows and (build, kind, r) in figures]
            if smaller:
                ratio = per_second / figures[build, kind, smaller[-1]]
                print(f"          processor at {rows:,} rows / at {smaller[-1]:,} rows {ratio:.2f}x")
                aims.append(("processor <= 1.5x the smaller file's", ratio <= 1.5))
            if aims:
                print("          aims: " + ", ".join(f"{n} {'met' if ok else 'NOT met'}" for n, ok in aims))
        # Every run, of either build, must end on the same page: the same rows drawn.
        pages = {r[5] for b in names for r in results[b]}
        print(f"          last pages of all runs{' and builds' if len(names) > 1 else ''} the same bytes:"
              f" {'yes' if len(pages) == 1 else f'no, {len(pages)} different'}")
        sys.stdout.flush()


def race(args):
    template = os.path.join(ROOT, "samples", "sample.kvx")
    bus = "a session bus" if os.environ.get("DBUS_SESSION_BUS_ADDRESS") else "no session bus"
    print(f"whole process (start to exit), interleaved medians; {os.cpu_count()} cores; {bus};"
          f" {load()} at the start")
    if os.path.exists(args.bare):
        starts = {"Kurvex": [], "bare": []}
        for _ in range(args.runs):
            starts["Kurvex"].append(run_kurvex_start(args.kurvex, args.work))
            starts["bare"].append(run_bare_window(args.bare, args.work))
        k, b = statistics.median(starts["Kurvex"]), statistics.median(starts["bare"])
        print(f"start: Kurvex to its first answer {k:.3f} s, a bare Qt window shown and ended {b:.3f} s:"
              f" {k / b:.2f}x ({load()}); aim <= 1.5x {'met' if k / b <= 1.5 else 'NOT met'}")
    else:
        print(f"start: {args.bare} is not built (cmake --build build --target kurvex_bare_window)")
    for rows in args.rows:
        runs = min(args.runs, 3) if rows >= 10000000 else args.runs
        name = f"logger{rows}.csv"  # no "_": a block name shows it as a subscript
        csv = os.path.join(args.work, name)
        if not os.path.exists(csv):
            make_csv(csv, rows)
        projects = {}
        for kind in ("lines", "marks"):
            projects[kind] = os.path.join(args.work, f"logger{rows}_{kind}.kvx")
            make_project(template, name, projects[kind], kind == "marks")
        times = {"lines": [], "marks": [], "gnuplot": []}
        peaks = {"lines": [], "marks": [], "gnuplot": []}
        loads = []
        size = None
        for _ in range(runs):
            for kind in ("lines", "marks"):
                out = os.path.join(args.work, f"kurvex_{rows}_{kind}.png")
                elapsed, peak = run_kurvex(args.kurvex, projects[kind], out, args.work)
                times[kind].append(elapsed)
                peaks[kind].append(peak)
                size = png_size(out)
            out = os.path.join(args.work, f"gnuplot_{rows}.png")
            elapsed, peak = run_gnuplot(csv, out, size)
            times["gnuplot"].append(elapsed)
            peaks["gnuplot"].append(peak)
            loads.append(os.getloadavg()[0])
        med = {k: statistics.median(v) for k, v in times.items()}
        mem = {k: max(v) for k, v in peaks.items()}
        print(f"{rows:>10,} rows, {size[0]}x{size[1]} px, median of {runs}, load {min(loads):.1f}-{max(loads):.1f}:"
              f" Kurvex lines {med['lines']:.3f} s ({mem['lines']:.0f} MiB),"
              f" marks {med['marks']:.3f} s ({mem['marks']:.0f} MiB);"
              f" gnuplot {med['gnuplot']:.3f} s ({mem['gnuplot']:.0f} MiB);"
              f" gnuplot/Kurvex lines {med['gnuplot'] / med['lines']:.2f}x,"
              f" marks/lines {med['marks'] / med['lines']:.2f}x,"
              f" memory Kurvex/gnuplot {mem['lines'] / mem['gnuplot']:.2f}x")
        # The figures the program aims at on a quiet machine: a page of a million rows at least
        # six times faster than gnuplot's, marks on every point at most 1.5 times the lines,
        # peak memory at most 1.5 times gnuplot's at a million rows, and a page of 100,000 rows
        # twice as fast; with every core half busy, a page of 100,000 rows no slower.
        aims = []
        if rows >= 1000000:
            aims += [("marks/lines <= 1.5", med["marks"] / med["lines"] <= 1.5)]
        if rows == 1000000 and not args.half_busy:
            aims += [("gnuplot/Kurvex lines >= 6", med["gnuplot"] / med["lines"] >= 6),
                     ("memory Kurvex/gnuplot <= 1.5", mem["lines"] / mem["gnuplot"] <= 1.5)]
        elif 100000 <= rows < 1000000:
            least = 1 if args.half_busy else 2
            aims += [(f"gnuplot/Kurvex lines >= {least}", med["gnuplot"] / med["lines"] >= least)]
        if aims:
            print("          aims: " + ", ".join(f"{name} {'met' if ok else 'NOT met'}" for name, ok in aims))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for kind in ("lines", "marks"):
                shutil.copy(os.path.join(args.work, f"kurvex_{rows}_{kind}.png"),
                            os.path.join(args.keep, f"kurvex_{rows}_{kind}.png"))
            shutil.copy(os.path.join(args.work, f"gnuplot_{rows}.png"), os.path.join(args.keep, f"gnuplot_{rows}.png"))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
