#!/usr/bin/env bash
# Writes the .lzh seeds of the archive fuzz target (fuzz/unlha/corpus/fuzz_unlha_archive/) with
# Debian's jlha (package jlha-utils): two members from the samples, stored (-lh0-) and packed
# with -lh5-, -lh6- and -lh7-, under header levels 0, 1 and 2, and members in a folder under
# levels 0 and 1 (the folder joined to the name, and in an extended header).
#   fuzz/unlha/make_corpus.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$here/corpus/fuzz_unlha_archive"
command -v jlha >/dev/null || { echo "make_corpus: jlha is missing (apt-get install jlha-utils)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/data"
head -n 40 "$root/samples/weather.csv" >"$work/weather.csv"
head -n 20 "$root/samples/sensors.csv" >"$work/sensors.csv"
cp "$work/weather.csv" "$work/data/weather.csv"

cd "$work"
for level in 0 1 2; do
  jlha "a${level}z" "level${level}_lh0.lzh" weather.csv sensors.csv >/dev/null
  for method in 5 6 7; do
    jlha "a${level}o${method}" "level${level}_lh${method}.lzh" weather.csv sensors.csv >/dev/null
  done
done
for level in 0 1; do
  jlha "a${level}o5" "level${level}_folder.lzh" data/weather.csv sensors.csv >/dev/null
done
cp -- level*.lzh "$out/"
