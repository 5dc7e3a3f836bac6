# Usage: awk -f same_model.awk TODAY MODEL; exit 0 when they agree, else 1
# with one line per difference.
# Compares two model texts (today's first): lines outside the waveform tables
# word by word, numbers within 0.2 % or 1e-12; each waveform table's typical
# column at today's rows, interpolated in the other's, within 0.5 % of 5 V.
function num(s, u) { u = s; sub(/(nS|V|A|pF|nH|Ohm)$/, "", u); return u ~ /^[-+]?[0-9.]+(e[-+]?[0-9]+)?$/ ? u + 0 : "x" }
function abs(x) { return x < 0 ? -x : x }
FNR == 1 { f++; t = 0; inwave = 0 }
/^\[(Rising|Falling) Waveform\]/ { t++; inwave = 1; n[f, t] = 0; next }
/^\[/ && !/^\[(Rising|Falling) Waveform\]/ { inwave = 0 }
inwave && $1 ~ /nS$/ { k = ++n[f, t]; tt[f, t, k] = num($1); vv[f, t, k] = num($2); next }
inwave { next }
{ line[f, ++l[f]] = $0 }
END {
  if (l[1] != l[2]) { print "other lines: " l[1] " against " l[2]; bad = 1 }
  for (i = 1; i <= l[1] && i <= l[2]; i++) {
    na = split(line[1, i], a); nb = split(line[2, i], b)
    same = na == nb
    for (j = 1; same && j <= na; j++) {
      x = num(a[j]); y = num(b[j])
      if (x == "x" || y == "x") same = a[j] == b[j]
      else same = abs(x - y) <= 1e-12 || abs(x - y) <= 2e-3 * abs(x)
    }
    if (!same) { print "differs: " line[1, i] " | " line[2, i]; bad = 1 }
  }
  if (t == 0) { print "no waveform tables"; bad = 1 }
  for (w = 1; w <= t; w++)
    for (k = 1; k <= n[1, w]; k++) {
      x = tt[1, w, k]
      for (m = 1; m < n[2, w] && tt[2, w, m + 1] < x; m++);
      if (m == n[2, w]) y = vv[2, w, m]
      else y = vv[2, w, m] + (vv[2, w, m + 1] - vv[2, w, m]) * (x - tt[2, w, m]) / (tt[2, w, m + 1] - tt[2, w, m])
      if (abs(y - vv[1, w, k]) > 0.025) { print "waveform " w " at " x " ns: " vv[1, w, k] " against " y; bad = 1 }
    }
  exit bad
}
