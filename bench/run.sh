#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times brendlum against GNU cksum (the same CRC generator over the whole file)
# on generated Ogg pages, side by side with hyperfine; brendlum and
# brendlum-check against cat (the copy alone) and cksum in one run on the
# file whose checksums are right, the one whose checksums are all wrong, and
# the many files; brendlum-check on the file whose every checksum is wrong
# against cksum and against brendlum on the file whose checksums are right;
# and the checksum kernels against the byte-at-a-time loop with Google
# Benchmark. Prints ratios.
#
#   bench/run.sh [--keep] [DATA_DIR]
#
# DATA_DIR (default /tmp/brendlum-bench) receives the data: a file of pages
# with every checksum right, the same pages with every checksum wrong, a
# directory of many files, and one of very many small ones. Data found there
# from an earlier --keep run is used again; without --keep it is removed at
# the end. brendlum-check walks the two directories as folders, against
# cksum over the same files; run as root, also with a cold cache (the page
# cache dropped before each run).
#
# Needs: cmake, a C++20 compiler, Google Benchmark, hyperfine, GNU coreutils
# and GNU time (Debian: apt install cmake g++ libbenchmark-dev hyperfine time).
# Settings from the environment: BUILD_DIR (default build-bench in the
# project), BIG_SIZE (1G), FILE_COUNT (4000), FILE_SIZE (60K), SMALL_COUNT
# (100000), SMALL_SIZE (2K), RUNS (10), PIN_CPU (unset: any; a number: every
# timed command runs on that core alone, through taskset; a list such as
# 2,3: on those cores, where brendlum-check may read beside its checking,
# and it is timed on the first of them alone too).
set -euo pipefail

keep=0
if [[ ${1:-} == --keep ]]; then
  keep=1
  shift
fi
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
data=${1:-/tmp/brendlum-bench}
big_size=${BIG_SIZE:-1G}
file_count=${FILE_COUNT:-4000}
file_size=${FILE_SIZE:-60K}
small_count=${SMALL_COUNT:-100000}
small_size=${SMALL_SIZE:-2K}
runs=${RUNS:-10}
pin=()
[[ -z ${PIN_CPU:-} ]] || pin=(taskset -c "$PIN_CPU")

for tool in cmake hyperfine cat cksum /usr/bin/time ${PIN_CPU:+taskset}; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

# --- build ------------------------------------------------------------------
echo "== build (Release) in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENDLUM_BENCHMARKS=ON -DBRENDLUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target brendlum brendlum-check brendlum-repair crc_bench make_ogg_pages >/dev/null
brendlum=$build/app/brendlum
checker=$build/app/brendlum-check
repairer=$build/app/brendlum-repair
make_pages=$build/bench/make_ogg_pages
crc_bench=$build/bench/crc_bench
# The same two, quoted for the command lines hyperfine hands to the shell.
brendlum_q=$(printf %q "$brendlum")
checker_q=$(printf %q "$checker")
repairer_q=$(printf %q "$repairer")
make_pages_q=$(printf %q "$make_pages")

# --- data -------------------------------------------------------------------
mkdir -p "$data"
data=$(cd "$data" && pwd)
results=$(mktemp -d)
holder=
cleanup() {
  [[ -z $holder ]] || kill "$holder" 2>/dev/null || true
  rm -rf "$results"
  if ((keep == 0)); then
    rm -f "$data/pages.ogg" "$data/pages-wrong.ogg" "$data/pages-3.ogg" "$data/pages-renumbered.ogg" \
      "$data/pages-damaged.ogg" "$data/stamp"
    rm -rf "$data/many" "$data/small"
    rmdir "$data" 2>/dev/null || true
  fi
}
trap cleanup EXIT

stamp="big=$big_size files=$file_count size=$file_size small=$small_count/$small_size generator=$(cksum <"$make_pages")"
if [[ ! -f $data/stamp || $(cat "$data/stamp") != "$stamp" ]]; then
  echo "== making data in $data"
  rm -f "$data/stamp"
  rm -rf "$data/many" "$data/small"
  "$make_pages" --streams 3 "$big_size" "$data/pages.ogg"
  "$make_pages" --streams 3 --wrong "$big_size" "$data/pages-wrong.ogg"
  # Every page renumbered, and every page's body changed, their checksums
  # left stale: brendlum-check explains the first from the checksums, and
  # looks in vain for an explanation of the second.
  cp "$data/pages.ogg" "$data/pages-renumbered.ogg"
  "$make_pages" --renumber "$data/pages-renumbered.ogg" >/dev/null
  cp "$data/pages.ogg" "$data/pages-damaged.ogg"
  "$make_pages" --damage "$data/pages-damaged.ogg" >/dev/null
  "$make_pages" --seed 2 --files "$file_count" "$file_size" "$data/many"
  "$make_pages" --seed 3 --files "$small_count" "$small_size" "$data/small"
  echo "$stamp" >"$data/stamp"
else
  echo "== using the data in $data"
fi
cd "$data"
many=(many/*.ogg)

# --- check that the timed work is what it should be, and warm the cache -----
echo "== checking the data (this also warms the page cache)"
"$make_pages" --spoil pages-wrong.ogg >/dev/null
wrong_sum=$(cksum <pages-wrong.ogg)
status=0
looked=$("$checker" pages-wrong.ogg | grep -c ' falsch, richtig waere ') || status=$?
[[ $(cksum <pages-wrong.ogg) == "$wrong_sum" ]] || { echo "run.sh: brendlum-check changed pages-wrong.ogg" >&2; exit 1; }
((status == 1)) || { echo "run.sh: brendlum-check ends with status $status on pages-wrong.ogg, not 1" >&2; exit 1; }
status=0
"$checker" pages.ogg >/dev/null || status=$?
((status == 0)) || { echo "run.sh: brendlum-check finds pages.ogg not sound (status $status)" >&2; exit 1; }
pages=$("$brendlum" pages.ogg | grep -c '^\.\.\. Page .* OK$' || true)
corrected=$("$brendlum" pages-wrong.ogg | grep -c ' corrected to ' || true)
cmp -s pages.ogg pages-wrong.ogg || { echo "run.sh: the repaired copy differs from the right one" >&2; exit 1; }
((pages > 0 && pages == corrected)) || { echo "run.sh: $pages pages right but $corrected corrected" >&2; exit 1; }
((looked == pages)) || { echo "run.sh: brendlum-check names $looked of $pages wrong pages" >&2; exit 1; }
"$make_pages" --spoil pages-wrong.ogg >/dev/null
sync pages-wrong.ogg
# Pages 1 to 3 wrong, as a tag editor leaves them.
cp pages.ogg pages-3.ogg
"$make_pages" --first 3 --spoil pages-3.ogg >/dev/null
sync pages-3.ogg
small_pages=$("$brendlum" "${many[@]}" | grep -c ' OK$' || true)
cat "${many[@]}" >/dev/null
find small -type f -print0 | xargs -0 cat >/dev/null
status=0
walked=$("$checker" many | grep -c '^Untersuche Datei ') || status=$?
((status == 0 && walked == ${#many[@]})) || { echo "run.sh: brendlum-check walks $walked of ${#many[@]} files in many/ (status $status)" >&2; exit 1; }
big_bytes=$(stat -c %s pages.ogg)
many_bytes=$(cat "${many[@]}" | wc -c)
echo "   pages.ogg: $big_bytes bytes, $pages pages, $((big_bytes / pages)) bytes a page"
echo "   many/: ${#many[@]} files, $many_bytes bytes, $small_pages pages"

# --- side by side -----------------------------------------------------------
compare() {  # name, hyperfine options and commands...
  local name=$1
  shift
  echo
  echo "== $name"
  "${pin[@]}" hyperfine --style basic --warmup "${warmup:-2}" --runs "$runs" --export-csv "$results/$name.csv" "$@"
}
compare right -n cat "cat pages.ogg" -n cksum "cksum pages.ogg" -n brendlum "$brendlum_q pages.ogg" \
  -n brendlum-check "$checker_q pages.ogg"
# brendlum-check writes nothing, so pages-wrong.ogg stays as it is; it ends
# with status 1 (a page is wrong), which hyperfine is told to take.
# brendlum-repair on the right file beside brendlum-check: it looks, and
# finding nothing, writes nothing.
compare repair_right -n cksum "cksum pages.ogg" -n brendlum-check "$checker_q pages.ogg" \
  -n brendlum-repair "$repairer_q pages.ogg"
compare look -i -n cat "cat pages-wrong.ogg" -n cksum "cksum pages-wrong.ogg" -n brendlum "$brendlum_q pages.ogg" \
  -n brendlum-check "$checker_q pages-wrong.ogg"
compare look_renumbered -i -n cksum "cksum pages-renumbered.ogg" -n brendlum "$checker_q pages-renumbered.ogg"
compare look_damaged -i -n cksum "cksum pages-damaged.ogg" -n brendlum "$checker_q pages-damaged.ogg"
# The language of the lines, and JSON in their place, on the file whose
# every page gets a line: the language is chosen once, not per page.
compare languages -i -n cksum "cksum pages-wrong.ogg" -n German "LC_ALL=C $checker_q pages-wrong.ogg" \
  -n English "LC_ALL=en_US.UTF-8 $checker_q pages-wrong.ogg" -n json "$checker_q --json pages-wrong.ogg"
# Pinned to more than one core, brendlum-check may read beside its checking:
# the same build on the first of them alone, where it reads alone, beside it.
threads=0
if [[ ${PIN_CPU:-} == *[,-]* ]]; then
  threads=1
  alone_cpu=${PIN_CPU%%[,-]*}
  for f in pages pages-wrong pages-renumbered; do
    compare "threads_$f" -i -n cat "cat $f.ogg" -n cksum "cksum $f.ogg" -n alone "taskset -c $alone_cpu $checker_q $f.ogg" \
      -n brendlum-check "$checker_q $f.ogg"
  done
fi
# Before each run the wrong checksums are put back (brendlum repairs them) and
# written out, so that no writeback is left over; hyperfine does not time this.
# brendlum-check, which only reports them, and cat beside it.
restore="$make_pages_q --spoil pages-wrong.ogg >/dev/null && sync pages-wrong.ogg"
compare wrong --prepare "$restore" -i -n cat "cat pages-wrong.ogg" -n cksum "cksum pages-wrong.ogg" \
  -n brendlum "$brendlum_q pages-wrong.ogg" -n brendlum-check "$checker_q pages-wrong.ogg"
# brendlum-repair on the same file beside brendlum: it stamps every page, its
# journal in a state folder of the run's own, emptied before each run.
state=$results/state
state_q=$(printf %q "$state")
compare repair_wrong --prepare "$restore && rm -rf $state_q" -n cksum "cksum pages-wrong.ogg" \
  -n brendlum "$brendlum_q pages-wrong.ogg" -n brendlum-repair "XDG_STATE_HOME=$state_q $repairer_q pages-wrong.ogg"
# The same while another program holds the file open, as a player would: no
# lease, so every correction goes through a mapping.
(exec 9<pages-wrong.ogg && exec sleep 100000) &
holder=$!
compare wrong_held --prepare "$restore" -n cksum "cksum pages-wrong.ogg" -n brendlum "$brendlum_q pages-wrong.ogg"
kill "$holder"
holder=
# Pages 1 to 3 wrong, with the lease and held open.
restore3="$make_pages_q --first 3 --spoil pages-3.ogg >/dev/null && sync pages-3.ogg"
compare first3 --prepare "$restore3" -n cksum "cksum pages-3.ogg" -n brendlum "$brendlum_q pages-3.ogg"
(exec 9<pages-3.ogg && exec sleep 100000) &
holder=$!
compare first3_held --prepare "$restore3" -n cksum "cksum pages-3.ogg" -n brendlum "$brendlum_q pages-3.ogg"
kill "$holder"
holder=
compare many -n cat "cat ${many[*]}" -n cksum "cksum ${many[*]}" -n brendlum "$brendlum_q ${many[*]}" \
  -n brendlum-check "$checker_q ${many[*]}"
# brendlum-check walks the folder: it finds the files itself, in its order.
compare folder -n cksum "cksum ${many[*]}" -n brendlum "$checker_q many"
compare folder_quiet -n cksum "cksum ${many[*]}" -n brendlum "$checker_q -q many"
compare small -n cksum "find small -type f -print0 | xargs -0 cksum" -n brendlum "$checker_q small"
# With the page cache dropped before each run, when the system lets us.
cold=0
if [[ -w /proc/sys/vm/drop_caches ]]; then
  cold=1
  drop="sync && echo 3 >/proc/sys/vm/drop_caches"
  warmup=0 compare folder_cold --prepare "$drop" -n cksum "cksum ${many[*]}" -n brendlum "$checker_q many"
fi

# --- peak memory ------------------------------------------------------------
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
rss_brendlum=$(peak_kib "$brendlum" pages.ogg)
rss_checker=$(peak_kib "$checker" pages-wrong.ogg)
rss_cksum=$(peak_kib cksum pages.ogg)

# --- kernels ----------------------------------------------------------------
echo
echo "== checksum kernels"
"$crc_bench" --benchmark_out="$results/kernels.csv" --benchmark_out_format=csv 2>&1 | tee "$results/kernels.txt"
kernel=$(awk -F': ' '/^crc_update uses/ { print $2 }' "$results/kernels.txt")

# --- summary ----------------------------------------------------------------
echo
echo "== summary"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cpu:  $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "kernel brendlum uses: $kernel"
echo "data: $big_size in $pages pages of about $((big_bytes / pages)) bytes; ${#many[@]} files of about $file_size"
echo
ratio_row() {  # name, label, target
  awk -F, -v label="$2" -v target="$3" '
    $1 == "cksum" { cm = $2; cs = $3; cn = $7; cc = $5 + $6 }
    $1 == "brendlum" { bm = $2; bs = $3; bn = $7; bc = $5 + $6 }
    END { printf "%-32s %7.3f ± %.3f  %7.3f ± %.3f  %6.2f× %6.2f× %6.2f×   %s\n", label, cm, cs, bm, bs, bm / cm, bn / cn, bc / cc, target }
  ' "$results/$1.csv"
}
copy_row() {  # name, label
  awk -F, -v label="$2" '
    { mean[$1] = $2; sd[$1] = $3 }
    END {
      printf "%-32s %6.3f %6.3f %6.3f %6.3f   %5.2f× %5.2f×   %5.2f× %5.2f×\n", label, mean["cat"], mean["cksum"],
        mean["brendlum"], mean["brendlum-check"], mean["brendlum"] / mean["cat"], mean["brendlum"] / mean["cksum"],
        mean["brendlum-check"] / mean["cat"], mean["brendlum-check"] / mean["cksum"]
    }
  ' "$results/$1.csv"
}
echo "brendlum and brendlum-check against cat and cksum, each line from one run side by side:"
echo "means in seconds, and ratios of the means (targets: brendlum ≤ 1.5× cat and ≤ 0.8× cksum on"
echo "the right file; brendlum-check ≤ 1.0× cksum on the wrong one)."
printf '%-32s %6s %6s %6s %6s   %6s %6s   %6s %6s\n' "" cat cksum brendl. check "b/cat" "b/cks" "c/cat" "c/cks"
copy_row right "$big_size, every checksum right"
copy_row wrong "$big_size, every checksum wrong"
copy_row many "${#many[@]} files of ~$file_size"
if ((threads == 1)); then
  echo
  echo "brendlum-check on the cores $PIN_CPU, where it may read beside its checking, and on core $alone_cpu"
  echo "alone (targets beside: ≤ 1.2× cat on the right file, ≤ 0.8× cksum; ≤ 1.0× cksum on the others):"
  printf '%-32s %6s %6s %6s %6s   %6s %6s   %6s %6s\n' "" cat cksum alone beside "a/cat" "a/cks" "b/cat" "b/cks"
  for f in pages:"every checksum right" pages-wrong:"every checksum wrong" pages-renumbered:"every page renumbered"; do
    awk -F, -v label="$big_size, ${f#*:}" '
      { mean[$1] = $2 }
      END {
        printf "%-32s %6.3f %6.3f %6.3f %6.3f   %5.2f× %5.2f×   %5.2f× %5.2f×\n", label, mean["cat"], mean["cksum"],
          mean["alone"], mean["brendlum-check"], mean["alone"] / mean["cat"], mean["alone"] / mean["cksum"],
          mean["brendlum-check"] / mean["cat"], mean["brendlum-check"] / mean["cksum"]
      }
    ' "$results/threads_${f%%:*}.csv"
  done
fi
echo
echo "brendlum / cksum: ratio of the mean and of the best wall times, and of the"
echo "mean CPU times (user + system), which other load on the machine disturbs less."
printf '%-32s %15s  %15s  %7s %7s %7s   %s\n' "" "cksum (s)" "brendlum (s)" "mean" "best" "cpu" "target"
ratio_row right "$big_size, every checksum right" "≤ 1.5× (stretch 1.0×)"
ratio_row wrong "$big_size, every checksum wrong" "≤ 3×"
ratio_row wrong_held "the same, held open by a reader" "≤ 3×"
ratio_row first3 "$big_size, pages 1 to 3 wrong" "≤ 1.5×"
ratio_row first3_held "the same, held open by a reader" "≤ 1.5×"
ratio_row many "${#many[@]} files of ~$file_size" "≤ 1.5×"
echo
echo "brendlum-check walking a folder / cksum over its files on one command line (or through"
echo "find and xargs, for very many):"
ratio_row folder "${#many[@]} files of ~$file_size" "≤ 1.0×"
ratio_row folder_quiet "the same, -q" "≤ the line above"
ratio_row small "$small_count files of ~$small_size" "a few seconds"
echo
echo "brendlum-check / cksum on $big_size whose checksums are all stale:"
ratio_row look_renumbered "every page renumbered" "≤ 1.2×"
ratio_row look_damaged "every page's body changed" "≤ 2×"
((cold == 0)) || ratio_row folder_cold "the same, cache cold" "≤ 1.0×"
echo
pair_row() {  # name, label, slower, faster, target
  awk -F, -v label="$2" -v a="$3" -v b="$4" -v target="$5" '
    { m[$1] = $2; n[$1] = $7; u[$1] = $5 + $6 }
    END { printf "%-40s %6.2f× %6.2f× %6.2f×   %s\n", label, m[a] / m[b], n[a] / n[b], u[a] / u[b], target }
  ' "$results/$1.csv"
}
echo "brendlum-repair beside the program it is measured against, in one run (mean, best, CPU):"
pair_row repair_right "$big_size right: repair / check" brendlum-repair brendlum-check "≤ 1.05×"
pair_row repair_wrong "$big_size all stale: repair / brendlum" brendlum-repair brendlum "≤ 1.1×"
echo
echo "brendlum-check on $big_size, every checksum wrong, in one run with cksum on the same file and"
echo "brendlum on the file whose checksums are right: ratios of the mean, best and CPU times."
awk -F, '
  $1 == "cksum" { m["c"] = $2; s["c"] = $3; n["c"] = $7; u["c"] = $5 + $6 }
  $1 == "brendlum" { m["b"] = $2; s["b"] = $3; n["b"] = $7; u["b"] = $5 + $6 }
  $1 == "brendlum-check" { m["k"] = $2; s["k"] = $3; n["k"] = $7; u["k"] = $5 + $6 }
  END {
    printf "%-32s %7.3f ± %.3f\n", "cksum, every checksum wrong", m["c"], s["c"]
    printf "%-32s %7.3f ± %.3f\n", "brendlum, every checksum right", m["b"], s["b"]
    printf "%-32s %7.3f ± %.3f\n", "brendlum-check, every one wrong", m["k"], s["k"]
    printf "%-32s %6.2f× %6.2f× %6.2f×   %s\n", "brendlum-check / cksum", m["k"] / m["c"], n["k"] / n["c"], u["k"] / u["c"], "≤ 1.0×"
    printf "%-32s %6.2f× %6.2f× %6.2f×   %s\n", "brendlum-check / brendlum right", m["k"] / m["b"], n["k"] / n["b"], u["k"] / u["b"], "≤ 1.0×"
  }
' "$results/look.csv"
echo
echo "brendlum-check on $big_size, every checksum wrong, in German, in English and with --json, in one"
echo "run with cksum: means, and ratios to cksum of the mean, best and CPU times."
awk -F, '
  NR > 1 { name[NR] = $1; m[$1] = $2; s[$1] = $3; n[$1] = $7; u[$1] = $5 + $6 }
  END {
    for (i = 2; i <= NR; ++i) {
      k = name[i]
      printf "%-10s %7.3f ± %.3f  %6.2f× %6.2f× %6.2f×   %s\n", k, m[k], s[k], m[k] / m["cksum"], n[k] / n["cksum"],
        u[k] / u["cksum"], k == "json" ? "≤ 1.3×" : (k == "English" ? "as German" : "")
    }
  }
' "$results/languages.csv"
echo
awk -v size="$big_size" -v b="$rss_brendlum" -v k="$rss_checker" -v c="$rss_cksum" 'BEGIN {
  printf "peak resident memory on %s: brendlum %.1f MiB (target ≤ 16 MiB), brendlum-check %.1f MiB, cksum %.1f MiB\n", size, b / 1024, k / 1024, c / 1024 }'
echo
echo "kernels, speed and ratio to the byte-at-a-time loop (targets at 4 KiB: slice16 ≥ 4×, pclmul ≥ 20×):"
awk -F, '
  /^"/ {
    gsub(/"/, "", $1)
    split($1, part, "/")
    kernel = part[1]; size = part[2]
    if (!(kernel in seen)) { seen[kernel] = 1; order[++n] = kernel }
    if (!(size in size_seen)) { size_seen[size] = 1; sizes[++m] = size }
    speed[kernel, size] = ($9 == "true") ? 0 : $6
  }
  END {
    printf "%-10s", ""
    for (j = 1; j <= m; ++j) printf "  %19s", sizes[j] " B"
    printf "\n"
    for (i = 1; i <= n; ++i) {
      k = order[i]
      printf "%-10s", k
      for (j = 1; j <= m; ++j) {
        s = sizes[j]; base = speed["bytewise", s]
        if (speed[k, s] == 0) printf "  %19s", "skipped"
        else printf "  %7.2f GB/s %5.1f×", speed[k, s] / 1e9, speed[k, s] / base
      }
      printf "\n"
    }
  }
' "$results/kernels.csv"
