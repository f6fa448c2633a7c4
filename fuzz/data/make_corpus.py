#!/usr/bin/env python3
"""Writes the seed corpus of the format detection fuzz target (fuzz/data/corpus/fuzz_format_detect/):
a file of each kind the detection tells apart, each behind the byte that names the file (its
remainder by eight picks data.csv, .txt, .dat, .tsv, .prn, book.xls, book.xlsx, data.log).

    python3 fuzz/data/make_corpus.py
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(HERE, 'corpus', 'fuzz_format_detect')
CSV, TXT, DAT, TSV, PRN, XLS, XLSX, LOG = range(8)


def head(path, lines):
    with open(os.path.join(ROOT, path), 'rb') as f:
        return b''.join(f.readlines()[:lines])


def read(path):
    with open(os.path.join(ROOT, path), 'rb') as f:
        return f.read()


records = b''.join(struct.pack('<dff', t * 0.5, t * 1.5, -t) for t in range(24))
seeds = {
    'weather_csv': (CSV, head('samples/weather.csv', 30)),
    'sensors_csv': (CSV, head('samples/sensors.csv', 20)),
    'absorbance_txt': (TXT, head('samples/absorbance.txt', 20)),
    'semicolons_csv': (CSV, b'x;y;z\r\n1,5;2,25;3\r\n2,5;3,5;4\r\n'),
    'quoted_csv': (CSV, b'"name, first","value"\n"a ""b""",1\n"c",2\n'),
    'fixed_txt': (TXT, b'    1.000    2.500   -3.0E+02\n    2.000    3.500   -4.0E+02\n    3.000    4.500   -5.0E+02\n'),
    'records_dat': (DAT, records),
    'tabs_tsv': (TSV, b'time\tA\tB\n0:00:01\t1\t2\n0:00:02\t3\t4\n'),
    'spaces_prn': (PRN, b'# logger 7\n# unit mV\nt  a  b\n1  2  3\n2  4  6\n3  6  9\n'),
    'dates_log': (LOG, b'2024/05/01 00:00:00 12.5 40\n2024/05/01 00:00:01 12.6 41\n2024/05/01 00:00:02 12.4 39\n'),
    'sjis_txt': (TXT, '時刻,温度,湿度\r\n1,20.5,40\r\n2,21.0,41\r\n'.encode('cp932')),
    'utf16_csv': (CSV, '\ufeffTime,Value\r\n1,2\r\n3,4\r\n'.encode('utf-16-le')),
    'book_xls': (XLS, read('fuzz/sheet/corpus/fuzz_biff_book/xlwt_book.xls')),
    'book_xlsx': (XLSX, read('fuzz/sheet/corpus/book/full.xlsx')),
}

shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
for name, (pick, data) in seeds.items():
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(bytes([pick]) + data)
