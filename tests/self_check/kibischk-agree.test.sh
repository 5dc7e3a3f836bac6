#!/usr/bin/env bash
# The check's figures against an independent re-simulation: on the shared
# GF180 5 V pad and the cmos33 I/O buffer, for the IBIS 1.1 and 2.1 files,
# the edge-time error the check reports for each fixture (50 ohm to ground
# and to the supply, rising and falling) lies within 1 percentage point of
# the error bench/fidelity.sh measures with the model KiCad's IBIS parser
# makes of the same file (../shared/tools/kibischk). Skipped with a message
# when ngspice, the shared circuits or kibischk are not there.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") src=$(cd "$2" && pwd) shared=$3
command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
[ -d "$shared/circuits" ] || { echo "no shared circuits at $shared/circuits"; exit 77; }
shared=$(cd "$shared" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-kibischk-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

kibischk=$(sh "$shared/tools/kibischk/build.sh" 2>"$work/build.log" | tail -n 1)
[ -n "$kibischk" ] && [ -x "$kibischk" ] ||
  { echo "kibischk could not be built: $(tail -n 1 "$work/build.log")"; exit 77; }
KIBISCHK=$kibischk bash "$src/bench/fidelity.sh" "$tarsel" "$src" "$shared" "$work/fid" \
  "$work/fidelity.md" >"$work/fidelity.log" 2>&1 || { echo "FAIL: fidelity.sh"; tail "$work/fidelity.log"; exit 1; }
grep -q '^fidelity: skipped' "$work/fidelity.log" && { cat "$work/fidelity.log"; exit 77; }

fail=0
export PATH="$(dirname "$tarsel")/tools:$PATH"
for name in bi_t_5v iobuf33; do
  for v in 1.1 2.1; do
    dir=$work/fid/$name/$v
    deck=$work/fid/$name/deck.in
    [ $v = 2.1 ] && deck=$work/fid/$name/deck21.in
    (cd "$dir" && "$tarsel" -j 4 --check "$deck" check.ibs >/dev/null 2>check.log) ||
      { echo "FAIL: $name $v: tarsel --check failed"; tail -3 "$dir/check.log"; fail=1; continue; }
    # fidelity's rows: | 50 ohm to ground | rise 20-80 % | t | 1.1 t | 1.1 err | 2.1 t | 2.1 err |
    col=6; [ $v = 2.1 ] && col=8
    for row in "ground rising ground|rise" "supply rising the supply|rise" \
               "ground falling ground|fall" "supply falling the supply|fall"; do
      set -- $row
      load=$1 edge=$2 md_load=${3%|*} md_edge=${3#*|}
      [ "$md_load" = the ] && md_load="the supply" md_edge=${row##*|}
      ours=$(awk -F, -v l="$load" -v e="$edge" '$2 == l && $3 == e && $4 == "typ" && $5 == "yes" { print $9 }' "$dir/check.check.csv")
      theirs=$(awk -F'|' -v n="## $name:" -v l=" 50 ohm to $md_load " -v e=" $md_edge 20-80 % " -v c=$col '
        index($0, n) == 1 { on = 1; next } /^## / { on = 0 }
        on && $2 == l && $3 == e { v = $c; gsub(/[ +%-]/, "", v); print v }' "$work/fidelity.md")
      if [ -z "$ours" ] || [ -z "$theirs" ]; then
        echo "FAIL: $name $v $load $edge: no figure (check '$ours', kibischk '$theirs')"; fail=1; continue
      fi
      ok=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { d = a - b; if (d < 0) d = -d; print (d <= 1.0) ? 1 : 0 }')
      echo "$name $v 50 ohm to $md_load $edge: edge time error check $ours %, kibischk $theirs %"
      [ "$ok" = 1 ] || { echo "FAIL: more than 1 percentage point apart"; fail=1; }
    done
  done
done
exit $fail
