# The V-T and [Ramp] jobs of a fast edge in a long window (40 ns here, to
# keep the test short; the edge prints 2 points in 20-80 % as it does in
# 200 ns, the [Ramp] decks one at most):
# each is refined, the refinement resolves the edge over the same window,
# and the tables are drawn from it.
set -u
fail=0
# "seconds points" of the 20-80 % span of a printed waveform (SPICE3 rows).
edge() {
  awk 'BEGIN { n = 0 } NF == 3 && $1 ~ /^[0-9]+$/ && (n == 0 || $2 + 0 > t[n - 1]) { t[n] = $2 + 0; v[n] = $3 + 0; n++ }
       END {
         if (n < 2) { print "0 0"; exit }
         sw = v[n - 1] - v[0]; l2 = v[0] + 0.2 * sw; l8 = v[0] + 0.8 * sw
         for (i = 0; i + 1 < n; i++) {
           a = v[i]; b = v[i + 1]
           if ((a - l2) * (b - l2) < 0) t2 = t[i] + (l2 - a) * (t[i + 1] - t[i]) / (b - a)
           if ((a - l8) * (b - l8) < 0) t8 = t[i] + (l8 - a) * (t[i + 1] - t[i]) / (b - a)
         }
         if (t8 < t2) { x = t2; t2 = t8; t8 = x }
         for (i = 0; i < n; i++) if (t[i] > t2 && t[i] < t8) k++
         printf "%.6e %d\n", t8 - t2, k
       }' "$1"
}
holds() { awk "BEGIN { exit !($*) }"; }
for k in ug us dg ds ru rd; do
  for c in t n x; do
    j=$k${c}4
    [ -f f$j.spi ] && [ -f f$j.out ] || { echo "$j: no refinement job f$j"; fail=1; continue; }
    set -- $(edge $j.out); coarse_pts=$2
    set -- $(edge f$j.out); fine=$1 fine_pts=$2
    holds "$coarse_pts < 10" || { echo "$j: $coarse_pts points, already resolved"; fail=1; }
    holds "$fine_pts >= 10" || { echo "f$j: only $fine_pts points in 20-80 %"; fail=1; }
    holds "$fine < 0.2e-9" || { echo "f$j: edge $fine s, not under 0.2 ns"; fail=1; }
    # the refinement's .TRAN: print step and largest step the same, same window
    awk '/^\.TRAN/ { s = $2; m = $5; sub("NS", "", s); sub("NS", "", m)
                     if ($3 != "40.000000NS" || (s - m) / m > 1e-3 || (m - s) / m > 1e-3) exit 1 }' f$j.spi ||
      { echo "f$j: $(grep '^.TRAN' f$j.spi)"; fail=1; }
  done
done
# The typical rising table into 50 ohm to ground keeps the refined edge
# within 1 %: its rows (time, typ) between the [Rising Waveform] with
# V_fixture = 0 and the next keyword.
awk '/^\[Rising Waveform\]/ { w++; on = 0 } /^V_fixture =/ && $3 + 0 == 0 && w == 1 { on = 1; next }
     /^\[/ && !/^\[Rising Waveform\]/ { on = 0 }
     on && $1 ~ /^[0-9.eE+-]+[a-zA-Z]*$/ && NF >= 4 {
       t = $1; u = 1; if (t ~ /n/) u = 1e-9; else if (t ~ /p/) u = 1e-12; else if (t ~ /u/) u = 1e-6
       sub(/[a-zA-Z]+$/, "", t); v = $2; sub(/[a-zA-Z]+$/, "", v)
       printf "%d %.9e %s\n", n++, t * u, v
     }' out.ibs > table.rows
set -- $(edge table.rows); tab=$1
set -- $(edge fugt4.out); fine=$1
holds "$tab > 0 && ($tab - $fine) / $fine < 0.01 && ($fine - $tab) / $fine < 0.01" ||
  { echo "rising table: edge $tab s, refinement $fine s"; fail=1; }
# The [Ramp] lines take the refined edges: the typical rising dt is the
# rising refinement's 20-80 % time (to the line's 0.01 ns).
set -- $(edge frut4.out); fine=$1
dt=$(awk '/^dV\/dt_r/ { split($2, v, "/"); sub("n$", "", v[2]); print v[2] * 1e-9 }' out.ibs)
holds "($dt - $fine) < 0.0051e-9 && ($fine - $dt) < 0.0051e-9" ||
  { echo "[Ramp] rising typ dt $dt s, refinement $fine s"; fail=1; }
# Counted: 24 jobs of the plan, 12 V-T and 6 [Ramp] refinements.
grep -q "42 simulator jobs run, 0 jobs aborted" stderr || { echo "summary: $(grep Summary stderr)"; fail=1; }
exit $fail
