#!/bin/sh
# Runs bench_network (or, with BENCH=bench_desks, the two-workstation benchmark) of two builds
# in turn on the same tables and prints, for each figure, the median of each build's runs and
# their ratio (new to old). The older build is made at COMMIT in a work tree of its own (the
# benchmark's source copied in, as it uses only the engine's calls that every version has);
# the newer one is this tree's build.
#
#   bench/compare_builds.sh COMMIT [RUNS] [ROUNDS] [DIRECTORY]
#     COMMIT     the older build, e.g. 92599f3
#     RUNS       runs of each build, taken in turn (default 7)
#     ROUNDS     rounds in each run (default 15)
#     DIRECTORY  where the tables live (default: a new one under the build directory, on a disk)
#
# Environment: BENCH (bench_network or bench_desks; default bench_network), NEW_BUILD
# (default: build of this tree), OLD_TREE (default: /tmp/zev_bench_<COMMIT>), BUILD=no to run
# the programs as they are built already.
set -eu
commit=${1:?usage: bench/compare_builds.sh COMMIT [RUNS] [ROUNDS] [DIRECTORY]}
runs=${2:-7}
rounds=${3:-15}
here=$(cd "$(dirname "$0")/.." && pwd)
new_build=${NEW_BUILD:-$here/build}
old_tree=${OLD_TREE:-/tmp/zev_bench_$commit}
bench=${BENCH:-bench_network}
dir=${4:-$new_build/${bench}_data}
case $bench in
bench_network) sources="bench_network.cpp bench_calls.cpp" ;;
bench_desks) sources="bench_desks.cpp bench_calls.cpp" ;;
*) echo "BENCH: bench_network or bench_desks" >&2; exit 2 ;;
esac

if [ ! -d "$old_tree" ]; then
    git -C "$here" worktree add --detach "$old_tree" "$commit" >/dev/null
fi
for f in $sources bench_calls.h bench_floor.h bench_browse_floor.h bench_tables.h bench_util.h; do
    cp "$here/bench/$f" "$old_tree/bench/"
done
sed -i "/add_executable($bench /d; /target_link_libraries($bench /d" "$old_tree/bench/CMakeLists.txt"
printf '%s\n' 'if(TARGET zev_rdd)' "  add_executable($bench $sources)" "  target_link_libraries($bench PRIVATE zev_rdd)" \
    'endif()' >>"$old_tree/bench/CMakeLists.txt"
if [ "${BUILD:-yes}" != no ]; then
    cmake -S "$old_tree" -B "$old_tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$old_tree/build" --target "$bench" -j4 >/dev/null
    cmake --build "$new_build" --target "$bench" -j4 >/dev/null
fi

rm -rf "$dir"
mkdir -p "$dir"
out=$(mktemp)
i=0
while [ "$i" -lt "$runs" ]; do
    # Which build goes first alternates, so neither always meets a warmer cache.
    if [ $((i % 2)) -eq 0 ]; then order="old new"; else order="new old"; fi
    for b in $order; do
        if [ "$b" = old ]; then bin=$old_tree/build/bench/$bench; else bin=$new_build/bench/$bench; fi
        "$bin" "$dir" "$rounds" | sed -n "s/^figure /$b /p" >>"$out"
    done
    i=$((i + 1))
done
echo "$bench, $runs runs of each build in turn, $rounds rounds each; old: $commit, new: $(git -C "$here" rev-parse --short HEAD); load $(cut -d' ' -f1-3 /proc/loadavg)"
awk '
    { k = $1 " " $2; n[k]++; v[k, n[k]] = $3; names[$2] = 1 }
    function med(key,   m, i, j, t, a) {
        m = n[key]; for (i = 1; i <= m; i++) a[i] = v[key, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int((m + 1) / 2)]
    }
    END { for (f in names) { o = med("old " f); w = med("new " f); printf "  %-28s old %10.3f  new %10.3f  new/old %.2f\n", f, o, w, w / o } }
' "$out" | sort
rm -f "$out"
