#!/usr/bin/env python3
"""Whole Kurvex processes over long cell texts: what a window costs that shows a name or a cell
of 1 KiB, 1 MiB and 16 MiB.

  scripts/bench_textcost.py [--kurvex build/bin/Kurvex] [--sizes 1024,1048576,16777216] [--runs 5]
                            [--limit 300] [--only grid|format]

Block grid: the sample project with the Select Form on its Block page, over the sample's weather
file whose first row is a block of its own named with that many letters; Kurvex starts on it on the X platform
(the user's display, else an Xvfb of 1366 x 768 of the run's own), and a second process asks it
through its socket to export the page. The figure runs from the start of the process until that
export is answered: the docked Select Form has been shown and painted (the block grid, the block
list and the hint of the long name) before the window takes the command.

Format dialog: Kurvex starts with no project, and a second process asks it to open a comma file
whose header's first cell holds that many letters; the format dialog comes up for a new project
(its preview grid shows the cell). Shown: from the start until the dialog's window is on the
screen. Answered: until the dialog, painted and taking keys, has been answered with Enter (its
OK), the file read and the command answered.

Every figure is the median of --runs runs with the load beside it, and the peak memory of the
process (VmHWM) at that point; the aim is 1 s and 300 MiB at every size. xdotool presses the key
(scripts/bench installs it when missing).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pages import Display, ask, private_home, proc_peak_mib, send, set_section, wait_child  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def long_name(size):
    """A name of `size` letters, as a logger or a hand might have written it."""
    word = "Northwest"
    return (word * (size // len(word) + 1))[:size]


def block_project(work, size):
    """The sample project in a folder of its own, its first row a block of its own named with
    `size` letters, and its Select Form on the Block page."""
    folder = tempfile.mkdtemp(dir=work)
    for name in os.listdir(os.path.join(ROOT, "samples")):
        shutil.copy(os.path.join(ROOT, "samples", name), folder)
    path = os.path.join(folder, "weather.csv")
    lines = open(path, encoding="utf-8").read().split("\n")
    first = lines[1].split(",")[0]
    name = long_name(size)
    lines[1] = name + lines[1][len(first):]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    project = os.path.join(folder, "sample.kvx")
    src = open(project, encoding="utf-8").read()
    src = set_section(src, "Select Form", "ActivePage=1")
    with open(project, "w", encoding="utf-8") as f:
        f.write(src)
    return project


def format_file(work, size):
    """A comma file whose header's first cell holds `size` letters, and some rows."""
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "long_header.csv")
    with open(path, "w", encoding="ascii") as f:
        f.write(long_name(size) + ",volts,amps\n")
        for i in range(200):
            f.write(f"{i},{i * 0.5:.1f},{(i % 7) * 0.25:.2f}\n")
    return path


def end(proc, sock):
    try:
        send(sock, 3, b"", 30)
    except OSError:
        pass
    wait_child(proc, 30)


def end_unsaved(proc):
    """Ends a process whose new project nobody will save: a quit through the socket would ask
    at the window whether to save it."""
    proc.terminate()
    wait_child(proc, 30)


def run_grid(kurvex, project, work, limit):
    """Seconds until the export is answered with the Select Form shown, and the peak MiB then."""
    home, env, sock = private_home(work)
    png = os.path.join(home, "page.png")
    start = time.perf_counter()
    proc = subprocess.Popen([kurvex, project], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    answer = ask(sock, 100, png.encode() + b"\0", start, proc, limit)
    elapsed = time.perf_counter() - start
    peak = proc_peak_mib(proc.pid) if proc.poll() is None else float("nan")
    if answer == -1:
        proc.kill()
        wait_child(proc, 30)
    else:
        end(proc, sock)
    shutil.rmtree(home, ignore_errors=True)
    if answer != 1:
        return None
    return elapsed, peak


def visible_window(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return out[0] if out else None


def dialog_window(proc, thread, start, limit):
    """The format dialog's window once it is on the screen, while `thread` waits for the answer
    of the command that brought it up; None when it did not come within `limit`."""
    window = None
    while window is None and time.perf_counter() - start < limit and proc.poll() is None and thread.is_alive():
        window = visible_window("Project File Edit")
        if window is None:
            time.sleep(0.01)
    return window


def answer_ok(window, thread, start, limit, pause=0.5):
    """Presses Enter, the dialog's OK (its default button), until `thread` has its answer: the
    key is taken once the dialog takes keys, after it has painted."""
    while window is not None and thread.is_alive() and time.perf_counter() - start < limit:
        subprocess.run(["xdotool", "windowfocus", window, "key", "Return"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        thread.join(pause)


def run_format(kurvex, csv, work, limit):
    """Seconds until the format dialog is on the screen and until it has been answered (OK) and
    the file read, with the peak MiB at each; None when either did not come within `limit`."""
    home, env, sock = private_home(work)
    start = time.perf_counter()
    proc = subprocess.Popen([kurvex], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {}

    def opener():
        result["answer"] = ask(sock, 1, csv.encode() + b"\0", start, proc, limit)
        result["at"] = time.perf_counter()

    thread = threading.Thread(target=opener, daemon=True)
    thread.start()
    window = dialog_window(proc, thread, start, limit)
    shown = time.perf_counter() - start
    shown_peak = proc_peak_mib(proc.pid) if proc.poll() is None else float("nan")
    answer_ok(window, thread, start, limit)
    thread.join(max(0.0, limit - (time.perf_counter() - start)))
    answered = result.get("at", time.perf_counter()) - start
    peak = proc_peak_mib(proc.pid) if proc.poll() is None else float("nan")
    ok = window is not None and result.get("answer") == 1
    if ok:
        end_unsaved(proc)
    else:
        proc.kill()
        wait_child(proc, 30)
    shutil.rmtree(home, ignore_errors=True)
    if not ok:
        return None
    return shown, shown_peak, answered, peak


def size_label(size):
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


def median(results, k):
    return statistics.median(r[k] for r in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kurvex", default=os.path.join(ROOT, "build", "bin", "Kurvex"))
    parser.add_argument("--sizes", default="1024,1048576,16777216")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limit", type=int, default=300)
    parser.add_argument("--only", choices=["grid", "format"])
    args = parser.parse_args()
    if args.only != "grid" and shutil.which("xdotool") is None:
        raise SystemExit("bench: xdotool is needed to answer the format dialog")
    display = Display()
    work = tempfile.mkdtemp(prefix="kv-bench-text-")
    sizes = [int(s) for s in args.sizes.split(",") if s]

    def repeated(run, path):
        # The figures of each run, as many as asked, or fewer when one run got no answer.
        results = []
        for _ in range(args.runs):
            r = run(args.kurvex, path, work, args.limit)
            if r is None:
                break
            results.append(r)
        return results

    try:
        for size in sizes if args.only != "format" else []:
            results = repeated(run_grid, block_project(work, size))
            label = f"block grid, a block name of {size_label(size)}"
            if len(results) < args.runs:
                print(f"{label:<48} no export answered within {args.limit} s (load {os.getloadavg()[0]:.1f})", flush=True)
                continue
            print(f"{label:<48} {median(results, 0):6.2f} s to the export with the form shown"
                  f" {median(results, 1):6.0f} MiB peak (load {os.getloadavg()[0]:.1f})", flush=True)
        for size in sizes if args.only != "grid" else []:
            results = repeated(run_format, format_file(work, size))
            label = f"format dialog, a header cell of {size_label(size)}"
            if len(results) < args.runs:
                print(f"{label:<48} not answered within {args.limit} s (load {os.getloadavg()[0]:.1f})", flush=True)
                continue
            print(f"{label:<48} {median(results, 0):6.2f} s shown {median(results, 1):6.0f} MiB,"
                  f" {median(results, 2):6.2f} s answered and read {median(results, 3):6.0f} MiB peak"
                  f" (load {os.getloadavg()[0]:.1f})", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        display.close()


if __name__ == "__main__":
    main()
