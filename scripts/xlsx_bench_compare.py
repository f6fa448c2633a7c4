#!/usr/bin/python3
"""Times Kurvex's .xlsx reading (the bench_xlsx benchmark) against openpyxl in read-only mode
iterating every row of the same book, and prints both times and the ratio.
Usage: xlsx_bench_compare.py <bench_xlsx> <book.xlsx>"""
import json
import subprocess
import sys
import time
import warnings

# The bench book carries only the styles a reader needs; openpyxl warns about the rest.
warnings.simplefilter("ignore")

bench, book = sys.argv[1], sys.argv[2]
out = subprocess.run([bench, "--benchmark_filter=BM_OpenBook", "--benchmark_format=json"],
                     check=True, capture_output=True, text=True).stdout
kurvex_ms = json.loads(out)["benchmarks"][0]["real_time"]

import openpyxl  # noqa: E402  (only needed for the comparison)

best = None
for _ in range(2):
    start = time.perf_counter()
    wb = openpyxl.load_workbook(book, read_only=True)
    cells = 0
    for ws in wb.worksheets:
        for row in ws.iter_rows(values_only=True):
            cells += len(row)
    wb.close()
    elapsed = (time.perf_counter() - start) * 1000.0
    best = elapsed if best is None else min(best, elapsed)

print(f"xlsx 100,000 x 10: Kurvex {kurvex_ms:.0f} ms, openpyxl read-only {best:.0f} ms ({cells} cells), "
      f"Kurvex {best / kurvex_ms:.1f}x faster")
