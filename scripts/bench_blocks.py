#!/usr/bin/env python3
"""Whole Kurvex processes over many blocks and many data files.

  scripts/bench_blocks.py [--kurvex build/bin/Kurvex] [--blocks 10000,100000] [--drawn 400000]
                          [--drawn-names weather.csv,station_logger_north_2024_may.csv] [--files 1000,10000] [--runs-of 10000000:10] [--text-mib 4] [--runs 1]
                          [--limit 600]

Blocks: the sample project over a weather-like file whose station column holds a new name on
every line, so every line is a block of its own. Drawn: the same, the program exporting the page of all
those blocks (remote command 100) before it ends, once for each file name of --drawn-names: a
block's key and names are made from its file's name, so a long name must cost no more a block
than a short one. Runs of: ROWS:N, a file of that many rows with
a new name every N rows. Files: the sample project listing that many small data files (two rows
each) in its last-open list. Text: the blocks project sent that many MiB of data text (remote
command 4) in the same station-per-line form. Each figure runs from the start of the process
until the project is read (or the text answered) and the program has ended: wall seconds,
processor seconds (user + system) and peak memory, the median of --runs runs, with the load and
the bound of what a read may fill, max(2 x source, 256 MiB).
"""
import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pages import ask, private_home, send, set_section  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def weather_lines(count, first=0, every=1):
    for i in range(first, first + count):
        day, hour = divmod(i, 12)
        yield "S%07d,2024-05-%02d %02d:00,%.1f,%d,%.1f\n" % (i // every, 1 + day % 28, 2 * hour,
                                                           5 + (i * 7) % 13 * 0.5, 50 + i % 30,
                                                           1000 + i % 20 * 0.5)


def make_project(path, data_names):
    src = open(os.path.join(ROOT, "samples", "sample.kvx"), encoding="utf-8").read()

    listed = "".join(f"{i}={n}\n" for i, n in enumerate(data_names))
    src = set_section(src, "History", f"Count=1\n0={data_names[0]}")
    src = set_section(src, "LastOpen", f"bool=1\nCount={len(data_names)}\n{listed}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(src)


def run(kurvex, project, work, limit, text=None, page=None):
    """Wall and processor seconds, peak MiB of one process and whether it read all (or the blocks it
    refused at, as its message says), and with `page` whether it exported the page there; None when
    it ran out of time."""
    home, env, sock = private_home(work)
    env["QT_QPA_PLATFORM"] = "offscreen"
    errors = tempfile.TemporaryFile(dir=work)
    if page is not None and os.path.exists(page):
        os.unlink(page)
    start = time.perf_counter()
    proc = subprocess.Popen([kurvex, project], env=env, stdout=subprocess.DEVNULL, stderr=errors)
    if text is not None:
        # The start-up read has ended when a command is answered at all.
        ask(sock, 4, b"", start, proc, limit)
        answer = ask(sock, 4, text, start, proc, limit)
    elif page is not None:
        answer = ask(sock, 100, page.encode() + b"\0", start, proc, limit)
    else:
        answer = ask(sock, 4, b"", start, proc, limit)
    timed_out = answer == -1
    if not timed_out:
        try:
            send(sock, 3, b"", 60)
        except OSError:
            pass
    deadline = time.perf_counter() + (1 if timed_out else 60)
    while True:
        pid, _status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            break
        if time.perf_counter() > deadline:
            proc.kill()
            deadline = float("inf")
        time.sleep(0.01)
    wall = time.perf_counter() - start
    shutil.rmtree(home, ignore_errors=True)
    if timed_out:
        return None
    errors.seek(0)
    said = errors.read().decode("utf-8", "replace")
    refused = re.search(r"The data names more than (\d+) blocks", said)
    drawn = page is not None and answer == 1 and os.path.exists(page)
    outcome = (f"refused past {int(refused.group(1)):,} blocks" if refused
               else f"not read (answered {answer})" if text is not None and answer != 1
               else "read and drawn" if drawn
               else f"read, not drawn (answered {answer})" if page is not None else "read")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, outcome


def weather_project(work, rows, every=1, name="weather.csv"):
    """A folder of its own holding a weather file of `rows` rows (a new name every `every`), named
    `name`, and the blocks project over it: the project's path and the file's size."""
    folder = tempfile.mkdtemp(dir=work)
    data = os.path.join(folder, name)
    with open(data, "w") as f:
        f.write("Station,Time,Temperature,Humidity,Pressure\n")
        f.writelines(weather_lines(rows, 0, every))
    project = os.path.join(folder, "blocks.kvx")
    make_project(project, [name])
    return project, os.path.getsize(data)


def show(label, result, limit, source_bytes=0):
    if result is None:
        print(f"{label:<64} no answer within {limit} s", flush=True)
    else:
        wall, cpu, peak, outcome = result
        bound = max(2 * source_bytes, 256 << 20) / (1 << 20)
        print(f"{label:<64} {wall:8.2f} s wall {cpu:8.2f} s cpu {peak:8.0f} MiB peak"
              f" (bound {bound:.0f} MiB, load {os.getloadavg()[0]:.1f}): {outcome}", flush=True)


def median_run(runs, *args, **kwargs):
    """The median wall, processor seconds and peak of `runs` runs; None when one ran out of time."""
    results = [run(*args, **kwargs) for _ in range(runs)]
    if any(r is None for r in results):
        return None
    outcomes = sorted({r[3] for r in results})
    return tuple(statistics.median(r[k] for r in results) for k in range(3)) + (" / ".join(outcomes),)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kurvex", default=os.path.join(ROOT, "build", "bin", "Kurvex"))
    parser.add_argument("--blocks", default="10000,100000")
    parser.add_argument("--drawn", default="400000", help="blocks of one row each, their page exported")
    parser.add_argument("--drawn-names", default="weather.csv,station_logger_north_2024_may.csv",
                        help="the file names the drawn blocks are read from, one run each")
    parser.add_argument("--files", default="1000,10000")
    parser.add_argument("--runs-of", default="", help="ROWS:N,... files with a new name every N rows")
    parser.add_argument("--text-mib", type=int, default=4)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--limit", type=int, default=600)
    args = parser.parse_args()
    print(f"load {os.getloadavg()[0]:.1f}", flush=True)
    work = tempfile.mkdtemp(prefix="kv-bench-blocks-")
    try:
        for count in [int(c) for c in args.blocks.split(",") if int(c or 0) > 0]:
            project, size = weather_project(work, count)
            show(f"{count} blocks in one file ({size / 1e6:.1f} MB)",
                 median_run(args.runs, args.kurvex, project, work, args.limit), args.limit, size)
        for count in [int(c) for c in args.drawn.split(",") if int(c or 0) > 0]:
            for name in [n for n in args.drawn_names.split(",") if n]:
                project, size = weather_project(work, count, name=name)
                page = os.path.join(os.path.dirname(project), "page.png")
                show(f"{count} blocks read and drawn ({size / 1e6:.1f} MB, {name})",
                     median_run(args.runs, args.kurvex, project, work, args.limit, page=page), args.limit, size)
        for pair in [p for p in args.runs_of.split(",") if p]:
            rows, every = (int(x) for x in pair.split(":"))
            project, size = weather_project(work, rows, every)
            show(f"{rows} rows, a new name every {every} ({size / 1e6:.0f} MB)",
                 median_run(args.runs, args.kurvex, project, work, args.limit), args.limit, size)
        for count in [int(c) for c in args.files.split(",") if int(c or 0) > 0]:
            folder = tempfile.mkdtemp(dir=work)
            names = []
            for i in range(count):
                name = "w%06d.csv" % i
                with open(os.path.join(folder, name), "w") as f:
                    f.write("Station,Time,Temperature,Humidity,Pressure\n")
                    f.writelines(weather_lines(2, 2 * i))
                names.append(name)
            project = os.path.join(folder, "files.kvx")
            make_project(project, names)
            show(f"{count} data files", median_run(args.runs, args.kurvex, project, work, args.limit), args.limit)
        if args.text_mib > 0:
            project, _ = weather_project(work, 2)
            text = bytearray(b"Station,Time,Temperature,Humidity,Pressure\n")
            i = 0
            while len(text) < args.text_mib << 20:
                text += "".join(weather_lines(10000, i)).encode()
                i += 10000
            # Whole lines, within the program's limit for one message (64 MiB).
            del text[text.rindex(b"\n", 0, min(len(text), 64 << 20) - 1) + 1:]
            i = text.count(b"\n") - 1
            show(f"{args.text_mib} MiB data text ({i} blocks)",
                 median_run(args.runs, args.kurvex, project, work, args.limit, bytes(text)), args.limit,
                 len(text))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
