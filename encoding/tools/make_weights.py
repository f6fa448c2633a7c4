#!/usr/bin/env python3
"""Builds encoding/tools/weights.txt, the list of weighted characters behind the analyzers.

The weights are relative character frequencies of Japanese text. We count the characters of
the Japanese translations in the gettext catalogues installed on a Debian system
(/usr/share/locale/ja/LC_MESSAGES/*.mo), pick the characters of each group by that count and
scale the counts so that a few anchor characters get fixed weights (the ideographic space is
the heaviest entry and equals the analyzers' error penalty). The list is committed; this
script only documents and repeats how it was made:

    python3 encoding/tools/make_weights.py > encoding/tools/weights.txt
"""
import glob
import struct
import sys
import unicodedata
from collections import Counter

# Anchors: these characters get exactly these weights.
ANCHORS = {
    0x3000: 395578, 0x306E: 150324, 0x30FC: 122124, 0x3044: 109859, 0x3057: 102815,
    0x3002: 91442, 0x3067: 90858, 0x3001: 84908, 0x3059: 84100, 0x306B: 83196,
    0x65E5: 29567, 0x30A2: 22537, 0xFF10: 9312, 0xFF21: 2303, 0xFF71: 784, 0x718A: 100,
}
TOP = 150324          # nothing but the ideographic space weighs more than の
FLOOR = 101           # 熊 alone sits at the bottom, 100

# Characters that other converters write for the code page 932 forms; their counts go to
# the code page 932 character.
VARIANTS = {0x301C: 0xFF5E, 0x2212: 0xFF0D, 0x2014: 0x2015, 0x2016: 0x2225,
            0x00A2: 0xFFE0, 0x00A3: 0xFFE1, 0x00AC: 0xFFE2}


def mo_translations(path):
    data = open(path, 'rb').read()
    magic = struct.unpack('<I', data[:4])[0]
    endian = '<' if magic == 0x950412de else '>'
    _, count, _, trans_off = struct.unpack(endian + '4I', data[4:20])
    for i in range(count):
        length, offset = struct.unpack(endian + '2I', data[trans_off + 8 * i: trans_off + 8 * i + 8])
        yield data[offset:offset + length].decode('utf-8', 'replace')


def jis0208_chars():
    """Every character of JIS X 0208 with its code page 932 Unicode value."""
    chars = []
    for row in range(1, 95):
        for cell in range(1, 95):
            euc = bytes([0xA0 + row, 0xA0 + cell])
            try:
                sjis = euc.decode('euc_jp').encode('cp932')
                ch = sjis.decode('cp932')
            except UnicodeError:
                continue
            if len(ch) == 1 and ord(ch) >= 0x80 and not 0xE000 <= ord(ch) <= 0xF8FF:
                chars.append((row, ord(ch)))
    return chars


def main():
    counts = Counter()
    for path in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo')):
        for text in mo_translations(path):
            for ch in text:
                cp = VARIANTS.get(ord(ch), ord(ch))
                counts[cp] += 1

    def scaled(cp, ref_cp, ref_weight):
        w = round(counts[cp] * ref_weight / max(1, counts[ref_cp]))
        return max(FLOOR, min(TOP, w))

    jis = jis0208_chars()
    by_group = {}
    for row, cp in jis:
        if 0x4E00 <= cp <= 0x9FFF:
            g = 'kanji'
        elif 0x3041 <= cp <= 0x309E:
            g = 'hiragana'
        elif 0x30A1 <= cp <= 0x30FE:
            g = 'katakana'
        elif 0xFF01 <= cp <= 0xFF5E:
            g = 'fullwidth'
        elif 0x3000 <= cp <= 0x3015:
            g = 'cjkpunct'
        elif 0x0391 <= cp <= 0x03C9:
            g = 'greek'
        elif 0x0410 <= cp <= 0x044F:
            g = 'cyrillic'
        else:
            g = 'symbol'
        by_group.setdefault(g, []).append(cp)

    def pick(group, n, forced=()):
        cands = by_group[group]
        chosen = [cp for cp in forced]
        rest = sorted((cp for cp in cands if cp not in chosen), key=lambda cp: (-counts[cp], cp))
        chosen += rest[:n - len(chosen)]
        return sorted(chosen)

    weights = {}

    kanji = pick('kanji', 1274, forced=[0x65E5, 0x718A])
    for cp in kanji:
        weights[cp] = scaled(cp, 0x306E, 150324)
    hira = pick('hiragana', 84, forced=[0x309B, 0x309C, 0x309D, 0x309E])
    for cp in hira:
        weights[cp] = scaled(cp, 0x306E, 150324)
    kata = pick('katakana', 84, forced=[0x30FB, 0x30FC, 0x30FD, 0x30FE, 0x30F4, 0x30F6])
    for cp in kata:
        weights[cp] = scaled(cp, 0x306E, 150324)
    punct = pick('cjkpunct', 19, forced=[0x3000, 0x3001, 0x3002, 0x300C, 0x300D, 0x300E,
                                          0x300F, 0x3010, 0x3011])
    for cp in punct:
        weights[cp] = scaled(cp, 0x306E, 150324)

    # Full-width ASCII forms are rare in the catalogues; weigh them by their ASCII twins.
    digits = list(range(0xFF10, 0xFF1A))
    upper = list(range(0xFF21, 0xFF3B))
    lower = list(range(0xFF41, 0xFF5B))
    others = sorted((cp for cp in by_group['fullwidth'] if cp not in digits + upper + lower),
                    key=lambda cp: (-counts[cp - 0xFEE0] - counts[cp], cp))[:22]
    for cp in digits:
        weights[cp] = max(FLOOR, min(20000, round(9312 * counts[cp - 0xFEE0] / max(1, counts[0x30]))))
    for cp in upper + lower:
        weights[cp] = max(FLOOR, min(9312, round(2303 * counts[cp - 0xFEE0] / max(1, counts[0x41]))))
    for cp in others:
        weights[cp] = max(FLOOR, min(9312, round(2303 * counts[cp - 0xFEE0] / max(1, counts[0x41]))))

    # Half-width katakana weigh like their full-width twins, scaled by ｱ against ア.
    for b in range(0xA1, 0xE0):
        cp = 0xFF61 + b - 0xA1
        if cp == 0xFF95:
            continue
        full = bytes([b]).decode('cp932')
        full = unicodedata.normalize('NFKC', full)
        if full == '\u3099':
            full = '\u309B'
        if full == '\u309A':
            full = '\u309C'
        w = round(784 * counts[ord(full)] / max(1, counts[0x30A2]))
        weights[cp] = max(FLOOR, min(2000, w))

    greek = pick('greek', 13)
    for cp in greek:
        weights[cp] = max(FLOOR, min(5000, counts[cp] * 10))
    cyr = pick('cyrillic', 2)
    for cp in cyr:
        weights[cp] = max(FLOOR, min(5000, counts[cp] * 10))
    # Other symbols: ￢ ￣ ￥ always, then the commonest of the rest, box-drawing lines first
    # among equals since tables in plain text are drawn with them.
    syms = [cp for cp in by_group['symbol']]
    forced = [0xFFE2, 0xFFE3, 0xFFE5]
    rest = sorted((cp for cp in syms if cp not in forced),
                  key=lambda cp: (-counts[cp], 0 if 0x2500 <= cp <= 0x257F else 1, cp))
    symbols = sorted(forced + rest[:69 - len(forced)])
    for cp in symbols:
        weights[cp] = max(FLOOR, min(20000, round(150324 * counts[cp] / max(1, counts[0x306E]))))

    for cp, w in ANCHORS.items():
        weights[cp] = w

    out = sys.stdout
    out.write('# Weighted characters of Japanese text: code point (hex), weight, character.\n')
    out.write('# Made by make_weights.py; read by the table generator.\n')
    for cp in sorted(weights):
        out.write('%04X %d %s\n' % (cp, weights[cp], chr(cp)))
    sys.stderr.write('entries: %d kanji %d hira %d kata %d fw %d hk %d punct %d greek %d cyr %d sym %d\n' % (
        len(weights), len(kanji), len(hira), len(kata), len(digits + upper + lower + others), 62,
        len(punct), len(greek), len(cyr), len(symbols)))


if __name__ == '__main__':
    main()
