#!/usr/bin/env python3
"""Writes the seed corpus of the encoding fuzz targets (fuzz/encoding/corpus/<target>/) from the
inputs of the unit tests: Japanese prose in every encoding and the awkward byte strings.

    python3 fuzz/encoding/make_corpus.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
PROSE = ("今日は朝から雨が降っていたので、研究室で測定データの整理をしました。\r\n"
         "温度計の記録は2026年の春から続いていて、三つの装置の値を一枚のグラフに描くと、"
         "季節による変化がよく分かります。\n「縦軸を対数にしてみてはどうですか」①ⅰ\n")
KANA = "ﾃﾞｰﾀﾌｧｲﾙ ﾊﾟﾗﾒｰﾀ ｳﾞｶﾞｶﾟ"
ESC = b"\x1b"

DETECT = {
    'empty': b'',
    'ascii': b'x,y\r\n1,2\r\n',
    'utf32le_mark': b'\xff\xfe\x00\x00A\x00\x00\x00',
    'utf32be': b'\x00\x00\x00A\x00\x00\x00B',
    'utf32le_ascii': b'A\x00\x00\x00B\x00\x00\x00',
    'utf16le': b'A\x00',
    'utf16be': b'\x00A',
    'jis_after_sjis': '日本'.encode('cp932') + ESC + b'$B$"' + ESC + b'(B',
    'shift_in': b'abc' + ESC + b'(Bd\x0f1\x0e',
    'names': b'shift_jis UTF-8 \xe9\xbe\x80',
    'lf_only': b'\xe9\xbe\x80\nx',
}
for name, enc in [('sjis', 'cp932'), ('euc', 'euc_jp'), ('jis', 'iso2022_jp'), ('utf8', 'utf-8'),
                  ('utf16le', 'utf-16-le'), ('utf16be', 'utf-16-be'), ('utf32le', 'utf-32-le'),
                  ('utf32be', 'utf-32-be')]:
    text = PROSE if enc not in ('euc_jp', 'iso2022_jp') else PROSE.replace('①', '').replace('ⅰ', '')
    DETECT['prose_' + name] = text.encode(enc)
DETECT['prose_utf8_mark'] = b'\xef\xbb\xbf' + PROSE.encode('utf-8')
DETECT['prose_utf16le_mark'] = b'\xff\xfe' + PROSE.encode('utf-16-le')

SJIS_TEXT = (PROSE + KANA).encode('cp932')
EUC_TEXT = (PROSE.replace('①', '').replace('ⅰ', '') + KANA).encode('euc_jp') + b'\x8f\xa2\xaf\x8e\xe0\xa4A'
JIS_TEXT = (ESC + b'$B$"' + ESC + b'(I12' + ESC + b'(Bab\x0f34\x0ec' + ESC + b'$(D"/' + ESC + b'(Jx' +
            ESC + b'$B-!|q|{' + ESC + b'$@$"' + ESC + b'(B')
WIDE_TEXT = ESC + b'(I6^61N_3^B^!"#$%^_' + ESC + b'(Bab\x0fJ_\x0e' + ESC + b'$B$"' + ESC + b'(B'

CONVERTERS = {
    'fuzz_sjis_to_jis': [SJIS_TEXT, b'A\x82\xa0\xb1\xfa\x40\xfa\x30\xf0\x40\x80\xa0\xfd'],
    'fuzz_euc_to_jis': [EUC_TEXT, b'\x8e\xb1\x8f\xa2\xaf\xa4A\x8f\xa2'],
    'fuzz_jis_to_sjis': [JIS_TEXT, PROSE.replace('①', '').replace('ⅰ', '').encode('iso2022_jp')],
    'fuzz_jis_to_euc': [JIS_TEXT, PROSE.replace('①', '').replace('ⅰ', '').encode('iso2022_jp')],
    'fuzz_widen_jis_kana': [WIDE_TEXT, JIS_TEXT],
}


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


shutil.rmtree(os.path.join(HERE, 'corpus'), ignore_errors=True)
for name, data in DETECT.items():
    write('fuzz_detect_encoding', name, data)
for target, inputs in CONVERTERS.items():
    for i, data in enumerate(inputs):
        # Two control bytes: the starting shift states and where the input is cut.
        for mode in (0, 6):
            write(target, 'seed%d_mode%d' % (i, mode), bytes([mode, len(data) // 2 % 256]) + data)
for name in ('prose_utf16le', 'prose_utf16be', 'utf16le_mark'):
    write('fuzz_utf16', name, DETECT.get(name, b'\xff\xfeA\x00B'))
