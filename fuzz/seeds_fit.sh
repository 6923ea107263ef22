#!/bin/sh
# Every seed of a target whose options bound the input length (-max_len) fits
# within that bound: libFuzzer cuts a longer seed, so it would never reach the
# target whole. Arguments: the fuzz folder, and the folder of the seeds the
# build makes (<build>/fuzz/corpus).
dir=${1:-.}
made=${2:-}
bad=0
for options in "$dir"/*.options; do
  [ -f "$options" ] || continue
  name=$(basename "$options" .options)
  limit=$(sed -n 's/.*-max_len=\([0-9]*\).*/\1/p' "$options")
  [ -n "$limit" ] || continue
  for seed in "$dir/corpus/$name"/* ${made:+"$made/$name"/*}; do
    [ -f "$seed" ] || continue
    size=$(wc -c <"$seed")
    if [ "$size" -gt "$limit" ]; then
      echo "$name: seed $(basename "$seed") has $size bytes, -max_len=$limit"
      bad=1
    fi
  done
done
exit $bad
