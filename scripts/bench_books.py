#!/usr/bin/env python3
"""Whole Kurvex processes opening a small book whose sheet has one stray value in its last cell.

  scripts/bench_books.py [--kurvex build/bin/Kurvex] [--runs 5] [--limit 600] [--books a.xlsx,b.xls]

The books are the kept test books tests/fixtures/app/books/far_cell.xlsx and far_cell.xls, as a
spreadsheet program writes them (tests/fixtures/app/books/make_books.py): a title row and 40 rows
of numbers, and one value in the sheet's last cell (XFD1048576 in .xlsx, IV65536 in .xls); beside
them the same books without the stray value, written here by the same script, when python3-openpyxl
and python3-xlwt are installed. Each run opens a book as a user does who double-clicks it: Kurvex starts
with the book on its command line on the X platform (the user's display, else an Xvfb of
1366 x 768 of the run's own), its format dialog for the new project comes up and is answered with
Enter (its OK; xdotool presses the key), the book is read and the page drawn, and a second process
asks through the socket to export the page. The figures run from the start of the process until
that export is answered, and until the process has ended (it is ended then: nobody saves the new
project): the median of --runs runs with the load, the peak memory of the process (VmHWM) at the
export and its processor seconds. The aim: the far-cell book read within a second.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pages import Display, ask, private_home, proc_peak_mib, wait_child  # noqa: E402
from bench_textcost import answer_ok, dialog_window  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BOOKS = os.path.join(ROOT, "tests", "fixtures", "app", "books")

def near_books(work):
    """The same books without the stray value, written as the kept ones were; none without the
    writers."""
    done = subprocess.run(["/usr/bin/python3", os.path.join(BOOKS, "make_books.py"), "--near", work],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    return [os.path.join(work, "near_cell.xlsx"), os.path.join(work, "near_cell.xls")] if done else []


def run_book(kurvex, book, work, limit):
    """Seconds to the exported page and to the end, peak MiB and processor seconds; None when
    the page did not come within `limit`."""
    home, env, sock = private_home(work)
    png = os.path.join(home, "page.png")
    err_path = os.path.join(home, "stderr.txt")
    result = {}
    with open(err_path, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen([kurvex, book], env=env, stdout=subprocess.DEVNULL, stderr=err)

        def exporter():
            result["answer"] = ask(sock, 100, png.encode() + b"\0", start, proc, limit)
            result["at"] = time.perf_counter()

        # The export is asked at once: the program takes it once the book is read and drawn.
        thread = threading.Thread(target=exporter, daemon=True)
        thread.start()
        answer_ok(dialog_window(proc, thread, start, limit), thread, start, limit, pause=0.05)
        thread.join(max(0.0, limit - (time.perf_counter() - start)))
        exported = result.get("at", time.perf_counter()) - start
        peak = proc_peak_mib(proc.pid) if proc.poll() is None else float("nan")
        proc.terminate()
        wait_child(proc, 30)
        ended = time.perf_counter() - start
    ok = result.get("answer") == 1 and os.path.exists(png)
    errors = open(err_path, errors="replace").read()
    shutil.rmtree(home, ignore_errors=True)
    if not ok:
        print(f"bench: no page exported from {os.path.basename(book)} (answer {result.get('answer')}); "
              f"its errors:\n{errors}", file=sys.stderr)
        return None
    return exported, ended, peak, proc.cpu_seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kurvex", default=os.path.join(ROOT, "build", "bin", "Kurvex"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limit", type=int, default=600)
    parser.add_argument("--books", default="")
    args = parser.parse_args()
    if shutil.which("xdotool") is None:
        raise SystemExit("bench: xdotool is needed to answer the format dialog")
    display = Display()
    work = tempfile.mkdtemp(prefix="kv-bench-books-")
    try:
        books = [b for b in args.books.split(",") if b] or (
            [os.path.join(BOOKS, "far_cell.xlsx"), os.path.join(BOOKS, "far_cell.xls")] + near_books(work))
        for book in books:
            # A folder of its own for each book, so the new project's name is the book's.
            folder = tempfile.mkdtemp(dir=work)
            path = shutil.copy(book, folder)
            results = []
            for _ in range(args.runs):
                r = run_book(args.kurvex, path, work, args.limit)
                if r is None:
                    break
                results.append(r)
            label = f"{os.path.basename(book)} ({os.path.getsize(book)} bytes)"
            if len(results) < args.runs:
                print(f"{label:<32} no page within {args.limit} s (load {os.getloadavg()[0]:.1f})", flush=True)
                continue

            def med(k):
                return statistics.median(r[k] for r in results)

            print(f"{label:<32} {med(0):6.2f} s to the exported page, {med(1):6.2f} s to the end,"
                  f" {med(2):5.0f} MiB peak, {med(3):6.2f} s processor (load {os.getloadavg()[0]:.1f})",
                  flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        display.close()


if __name__ == "__main__":
    main()
