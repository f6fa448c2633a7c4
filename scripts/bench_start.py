#!/usr/bin/env python3
"""The start to the first page, step by step against a bare Qt window.

Runs, interleaved and on the display scripts/bench_pages.py sets up (an Xvfb with a session bus
when there is no screen), each of:
  bare   the bare Qt Widgets window (bench program kurvex_bare_window): shown, painted, ended;
  start  Kurvex with no project, from its start to its first answered remote command, then ended;
  page   Kurvex on the 1e5-row logger project (lines), asked to export the page as PNG and end.
For each it prints the medians of the wall time (to the answer and to the exit) and of the
process's processor time, with the load beside them. Optional:
  --against K another Kurvex (an older build; or env:NAME, this build with NAME=1 in its
              environment) whose start and page run in the same rounds;
  --ld-stats  the dynamic loader's own figures (LD_DEBUG=statistics) of one run of each;
  --half-busy every core kept half busy during the runs (scripts/bench_pages.py --half-busy);
  --perf DIR  `perf record -g` of every run into DIR, and the main thread's samples of the page
              runs split by the step they fall in (the loader, the application object, the
              start's checks, the window's constructor, the tool windows, the first show and
              paint, the project's read, the drawing, the PNG, the end).
A build that prints lines "STAMP <step> <ms>" on its error output (milliseconds since KV_T0,
the CLOCK_MONOTONIC nanoseconds at which this script started it) gets the medians of its steps
listed: a local stamping patch times the start step by step.
"""

import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_pages as bp  # noqa: E402


PERF_RATE = 5000


def launch(cmd, env, perf_file, home):
    env = dict(env, KV_T0=str(time.monotonic_ns()))
    if perf_file:
        cmd = ["perf", "record", "-q", "-F", str(PERF_RATE), "-m", "16M", "--call-graph", "dwarf,12288",
               "-o", perf_file, "--"] + cmd
    # The error output goes to a file: a pipe read only at the end could fill and stop the program.
    with open(os.path.join(home, "stderr.txt"), "wb") as err:
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err)
    proc.err_path = err.name
    return proc


def finish(proc, limit=60):
    bp.wait_child(proc, limit)
    with open(proc.err_path, errors="replace") as f:
        return f.read()


def run_bare(args, env_extra, perf_file=None):
    home, env, _ = bp.private_home(args.work)
    env.update(env_extra)
    start = time.perf_counter()
    proc = launch([args.bare], env, perf_file, home)
    err = finish(proc)
    elapsed = time.perf_counter() - start
    shutil.rmtree(home, ignore_errors=True)
    return {"exit": elapsed, "cpu": proc.cpu_seconds, "err": err}


def run_kurvex(args, env_extra, project=None, out_png=None, perf_file=None, program=None):
    home, env, sock = bp.private_home(args.work)
    env.update(env_extra)
    start = time.perf_counter()
    proc = launch([program or args.kurvex] + ([project] if project else []), env, perf_file, home)
    if project:
        answer = bp.ask(sock, 100, out_png.encode() + b"\0", start, proc)
    else:
        answer = bp.ask(sock, 4, b"", start, proc, 60)
    answered = time.perf_counter() - start
    try:
        bp.send(sock, 3, b"", 30)
    except OSError:
        pass
    err = finish(proc)
    elapsed = time.perf_counter() - start
    shutil.rmtree(home, ignore_errors=True)
    if answer < 0 or (project and answer != 1):
        raise SystemExit(f"bench_start: Kurvex did not answer ({answer}):\n{err}")
    return {"answer": answered, "exit": elapsed, "cpu": proc.cpu_seconds, "err": err}


def ld_stats(err):
    """The loader's figures from LD_DEBUG=statistics: total time in the loader (cycles as it
    counts them), relocations and objects."""
    out = {}
    for key, pattern in (("startup cycles", r"total startup time in dynamic loader:\s*(\d+)"),
                         ("relocations", r"number of relocations:\s*(\d+)"),
                         ("relocations from cache", r"number of relocations from cache:\s*(\d+)"),
                         ("objects loaded", r"number of objects loaded:\s*(\d+)"),
                         ("objects in namespace", r"objects in namespace.*?:\s*(\d+)")):
        found = re.findall(pattern, err)
        if found:
            out[key] = int(found[-1]) if key != "startup cycles" else int(found[0])
    return out


# The steps of a run, in order of precedence: a sample goes to the first step whose pattern any
# frame of its call chain matches (the PNG written inside the event loop is the PNG's; a library
# loaded inside the window's constructor is the constructor's).
STEPS = [
    ("end", r"TFormMain::~TFormMain|WriteSettingsFile|_Exit|exit$|__run_exit_handlers"),
    ("PNG", r"Png|PNG|deflate|TPngWriter|SavePng"),
    ("export drawing", r"ExportPage|RemoteExport|DrawPage|TDrawPass|DrawGraph"),
    ("read", r"ReadData|TSourceFile|ReadBlock|InPlace|OpenProject|LoadProject|OpenKVX"),
    ("tool windows", r"TToolWindows::TToolWindows|TSelect::TSelect|TLegend::TLegend"),
    ("window constructor", r"TFormMain::TFormMain"),
    ("start checks", r"RunStartUp"),
    ("application object", r"QApplication::QApplication|QApplicationPrivate::init|QGuiApplicationPrivate"),
    ("show and paint", r"QWidget::show|QWidget::setVisible|QWidgetRepaintManager|paintEvent|QWidgetPrivate::show"),
    ("event loop, other", r"QCoreApplication::exec|QEventLoop::exec"),
    ("dynamic loading", r"^_dl_|dl_main|_dl_start|dlopen|_dl_catch"),
]


def split_samples(perf_file):
    """Samples of the program's main thread by step; samples of its other threads apart."""
    script = subprocess.run(["perf", "script", "-i", perf_file, "-F", "pid,tid,comm,ip,sym,dso"],
                            capture_output=True, text=True, errors="replace").stdout
    counts = collections.Counter()
    for block in script.split("\n\n"):
        lines = [l for l in block.strip("\n").split("\n") if l.strip()]
        if not lines:
            continue
        m = re.match(r"\s*(.*?)\s+(\d+)/(\d+)", lines[0])
        if not m:
            continue
        pid, tid = m.group(2), m.group(3)
        frames = []
        for l in lines[1:]:
            parts = l.strip().split(None, 1)
            if len(parts) == 2:
                sym = re.sub(r"\+0x[0-9a-f]+", "", parts[1])
                sym = re.sub(r"\s*\(([^)]*)\)\s*$", r" @\1", sym)
                frames.append(sym)
        if pid != tid:
            counts["other threads"] += 1
            continue
        names = [frame.split(" @")[0] for frame in frames]
        step = next((label for label, pattern in STEPS if any(re.search(pattern, n) for n in names)), None)
        if step is None:
            dso = frames[0].split(" @")[-1] if frames else ""
            step = "dynamic loading" if "ld-linux" in dso else "other (main thread)"
        counts[step] += 1
    return counts


def stamps(err):
    return {m.group(1): float(m.group(2)) for m in re.finditer(r"^STAMP (.+) ([0-9.]+)$", err, re.M)}


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    root = bp.ROOT
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kurvex", default=os.path.join(root, "build", "bin", "Kurvex"))
    ap.add_argument("--bare", default=os.path.join(root, "build", "bench", "kurvex_bare_window"))
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), f"kurvex-bench-{os.getuid()}"))
    ap.add_argument("--against", help="another Kurvex (an older build) whose start and page run in the same rounds")
    ap.add_argument("--ld-stats", action="store_true")
    ap.add_argument("--perf", help="folder for perf records; the page runs' main thread split by step")
    ap.add_argument("--half-busy", action="store_true",
                    help="every core kept half busy during the runs, as scripts/bench_pages.py --half-busy does")
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    template = os.path.join(root, "samples", "sample.kvx")
    name = f"logger{args.rows}.csv"
    csv = os.path.join(args.work, name)
    if not os.path.exists(csv):
        bp.make_csv(csv, args.rows)
    project = os.path.join(args.work, f"logger{args.rows}_lines.kvx")
    bp.make_project(template, name, project, False)
    out_png = os.path.join(args.work, "bench_start_page.png")

    display = bp.Display()
    busy = bp.HalfBusy() if args.half_busy else None
    try:
        kinds = ["bare", "start", "page"] + (["start, other build", "page, other build"] if args.against else [])
        results = {k: [] for k in kinds}
        loads = []
        for run in range(args.runs):
            perf = ((lambda kind: os.path.join(args.perf, f"{kind}{run}.data".replace(", ", "_").replace(" ", "_")))
                    if args.perf else (lambda kind: None))
            if args.perf:
                os.makedirs(args.perf, exist_ok=True)
            order = kinds[run % len(kinds):] + kinds[:run % len(kinds)]
            for kind in order:
                if kind == "bare":
                    results[kind].append(run_bare(args, {}, perf(kind)))
                elif kind.startswith("start"):
                    other = args.against if "other" in kind else None
                    env = {}
                    if other and other.startswith("env:"):
                        env, other = {other[4:]: "1"}, None
                    results[kind].append(run_kurvex(args, env, perf_file=perf(kind), program=other))
                else:
                    other = args.against if "other" in kind else None
                    env = {}
                    if other and other.startswith("env:"):
                        env, other = {other[4:]: "1"}, None
                    results[kind].append(run_kurvex(args, env, project, out_png, perf(kind), other))
            loads.append(os.getloadavg()[0])
        load = f"load {min(loads):.1f}-{max(loads):.1f}"
        bare = median([r["exit"] for r in results["bare"]])
        print(f"medians of {args.runs}, interleaved, {load}, {os.cpu_count()} cores"
              + (" (under perf record: times inflated)" if args.perf else ""))
        print(f"  bare window: exit {bare * 1000:.1f} ms, processor {median([r['cpu'] for r in results['bare']]) * 1000:.1f} ms")
        labels = [("start", "Kurvex, no project"), ("page", f"Kurvex, {args.rows:,}-row page")]
        if args.against:
            labels += [("start, other build", "other build, no project"), ("page, other build", f"other build, {args.rows:,}-row page")]
        for kind, label in labels:
            ans = median([r["answer"] for r in results[kind]])
            ex = median([r["exit"] for r in results[kind]])
            cpu = median([r["cpu"] for r in results[kind]])
            print(f"  {label}: answer {ans * 1000:.1f} ms, exit {ex * 1000:.1f} ms ({ex / bare:.2f}x the bare window),"
                  f" processor {cpu * 1000:.1f} ms")

        for kind in kinds:
            names = []
            for r in results[kind]:
                for n in stamps(r["err"]):
                    if n not in names:
                        names.append(n)
            if names:
                print(f"  steps, {kind} (medians, ms from the start):")
                prev = 0.0
                for n in names:
                    v = median([stamps(r["err"])[n] for r in results[kind] if n in stamps(r["err"])])
                    print(f"    {n:<20} {v:7.1f}  (+{v - prev:5.1f})")
                    prev = v

        if args.ld_stats:
            stats = {"bare": run_bare(args, {"LD_DEBUG": "statistics"})["err"],
                     "start": run_kurvex(args, {"LD_DEBUG": "statistics"})["err"],
                     "page": run_kurvex(args, {"LD_DEBUG": "statistics"}, project, out_png)["err"]}
            for kind, err in stats.items():
                print(f"  loader, {kind}: " + ", ".join(f"{k} {v:,}" for k, v in ld_stats(err).items()))

        if args.perf:
            for kind in kinds:
                total = collections.Counter()
                for run in range(args.runs):
                    total += split_samples(os.path.join(args.perf, f"{kind}{run}.data".replace(", ", "_").replace(" ", "_")))
                all_samples = sum(total.values())
                print(f"  samples, {kind} ({all_samples / args.runs:.0f} a run at {PERF_RATE // 1000} kHz):")
                for step, n in total.most_common():
                    print(f"    {step:<24} {n / args.runs / (PERF_RATE / 1000):7.1f} ms  {100 * n / all_samples:5.1f} %")
        sys.stdout.flush()
    finally:
        if busy:
            busy.close()
        display.close()


if __name__ == "__main__":
    main()
