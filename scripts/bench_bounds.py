#!/usr/bin/env python3
"""Peak memory of reading big data files against the program's own bound, max(2 x file, 256 MiB).

Whole Kurvex processes as scripts/bench_pages.py runs them (their real start on a project over
the file, the page exported through the socket, then the end), the peak resident memory taken
from the process's own accounting. The files, about --mib MiB each, are generated once:

  fixed        fixed columns: a station name in characters 1-8 and five numbers of 12 characters
  fixed-utf8   the same with names that are not ASCII ("Ω-1" .. "Ω-8" in UTF-8)
  csv-utf8     a comma file of the sample's form (name, five numbers) with those names

Each file changes its station every 10,000 rows, among eight stations.
"""

import argparse
import os
import random
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_pages as pages  # noqa: E402

ROOT = pages.ROOT
KINDS = ("fixed", "fixed-utf8", "csv-utf8")
WIDTH = 12  # characters of one number field
NAME = 8    # characters of the name field


def station(i, utf8):
    return f"Ω-{i + 1}" if utf8 else f"ST{i + 1:02d}"


def make_file(path, kind, mib, seed=5):
    rnd = random.Random(seed)
    utf8 = kind.endswith("utf8")
    fixed = kind.startswith("fixed")
    target = mib << 20
    written = 0
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        if fixed:
            head = "Station " + "".join(f"[{'v%d' % k:^{WIDTH - 2}}]" for k in range(5)) + "\n"
        else:
            head = "Station,v0,v1,v2,v3,v4\n"
        f.write(head)
        written += len(head.encode())
        row = 0
        while written < target:
            lines = []
            for _ in range(100000):
                name = station((row // 10000) % 8, utf8)
                values = [row * 0.001, 20 + rnd.gauss(0, 3), 50 + rnd.gauss(0, 10), 1010 + rnd.gauss(0, 2),
                          rnd.random()]
                if fixed:
                    # Characters, not bytes: "Ω" is one character of two bytes.
                    line = f"{name:<{NAME}}" + "".join(f"{v:{WIDTH}.4f}" for v in values)
                else:
                    line = name + "," + ",".join(f"{v:.4f}" for v in values)
                lines.append(line + "\n")
                row += 1
            chunk = "".join(lines)
            f.write(chunk)
            written += len(chunk.encode())


def make_project(template, data_name, path, kind):
    """The sample project over the file: v0 on X, v1 on Y1, v3 on Y2, named by the station."""
    fixed = kind.startswith("fixed")
    base = os.path.splitext(data_name)[0]
    # (tag, title, first character or source column, last character)
    cols = []
    for k in range(5):
        tag = {0: "X", 1: "Y1", 3: "Y2"}.get(k, "")
        if fixed:
            cols.append((tag, f"v{k}", NAME + k * WIDTH, NAME + (k + 1) * WIDTH - 1))
        else:
            cols.append((tag, f"v{k}", k + 1, 0))
    blocks = "".join(
        f'{base}({station(i, kind.endswith("utf8"))})=on,{base}({station(i, kind.endswith("utf8"))}),'
        f'{station(i, kind.endswith("utf8"))},0,0,0,120,40,40,150,6,255,{base},default," ",'
        f'{base}," "," "," ",,{station(i, kind.endswith("utf8"))}\n' for i in range(8))
    pages.write_project(template, data_name, path, 1, blocks, [(t, n, c) for t, n, c, _ in cols], "Stations",
                        base)
    src = open(path, encoding="utf-8").read()
    if fixed:
        src = pages.set_section(src, "FormFile", "Type=0\nWildCard=*.txt\niniBlockName=%FILE%\nDummyLine=1\n"
                                                 f"LineStep=1\nSkipChar=\nBlockMin=1\nBlockMax={NAME}")
        # Fixed columns name each field's first and last character (cells 11 and 12 of its
        # axis row).
        lines = src.split("\n")
        out = []
        in_axis = False
        for line in lines:
            if line.startswith("["):
                in_axis = line == "[Axis]"
            elif in_axis and "=" in line:
                key, value = line.split("=", 1)
                if key.isdigit() and int(key) >= 5:
                    cells = value.split(",")
                    _, _, first, last = cols[int(key) - 5]
                    cells[11], cells[12] = str(first), str(last)
                    line = key + "=" + ",".join(cells)
            out.append(line)
        src = "\n".join(out)
    with open(path, "w", encoding="utf-8") as f:
        f.write(src)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kurvex", default=os.path.join(ROOT, "build", "bin", "Kurvex"))
    ap.add_argument("--kinds", nargs="+", default=list(KINDS), choices=KINDS)
    ap.add_argument("--mib", type=int, default=256, help="size of each file in MiB")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), f"kurvex-bounds-{os.getuid()}"))
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    template = os.path.join(ROOT, "samples", "sample.kvx")
    display = pages.Display()
    try:
        print(f"peak memory against max(2 x file, 256 MiB); {os.cpu_count()} cores; {pages.load()} at the start")
        for kind in args.kinds:
            ext = "txt" if kind.startswith("fixed") else "csv"
            name = f"{kind.replace('-', '')}{args.mib}.{ext}"
            data = os.path.join(args.work, name)
            if not os.path.exists(data):
                make_file(data, kind, args.mib)
            project = os.path.join(args.work, f"{kind}{args.mib}.kvx")
            make_project(template, name, project, kind)
            size = os.path.getsize(data) / (1 << 20)
            bound = max(2 * size, 256)
            times, peaks, loads = [], [], []
            for _ in range(args.runs):
                out = os.path.join(args.work, f"{kind}.png")
                elapsed, peak = pages.run_kurvex(args.kurvex, project, out, args.work)
                times.append(elapsed)
                peaks.append(peak)
                loads.append(os.getloadavg()[0])
            peak = max(peaks)
            print(f"{kind:>10}: {size:.0f} MiB file, peak {peak:.0f} MiB (bound {bound:.0f} MiB,"
                  f" {'within' if peak <= bound else 'ABOVE'}), median {statistics.median(times):.2f} s"
                  f" of {args.runs}, load {min(loads):.1f}-{max(loads):.1f}")
            sys.stdout.flush()
    finally:
        display.close()


if __name__ == "__main__":
    main()
