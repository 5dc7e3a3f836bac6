#!/usr/bin/env bash
# The self-check in real runs of the example deck (IBIS 2.1, ngspice):
#  - without --check the IBIS file is the same and no check file appears;
#  - -j 1 --check and -j 8 --check write the same IBIS file and the same
#    report figures (CSV and page), with one summary line per driving model;
#  - the IBIS file on the standard output: the report is named from the
#    deck (TARSEL_CHECK=1 turns the check on);
#  - --check-limit: exit 1 above the limit, with the closing summary;
#  - a check job that fails is told, its case has no figures, no crash; one
#    past the user's --job-timeout is ended there;
#  - a report file that cannot be written is told, with exit status 1;
#  - headless Chromium (when installed) draws every plot of the page made
#    by the run; its screenshot goes into the build's test-output/check.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"
shots=$(cd "$(dirname "$1")" && pwd)/test-output/check
bin=$(dirname "$tarsel")/tools  # the spice3 adapter built with tarsel
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# rundemo21 DIR [OPTION...]: as rundemo with the IBIS 2.1 tables.
rundemo21() {
  local dir=$work/$1
  shift
  mkdir -p "$dir" && cd "$dir" || return 1
  sed 's/^\*\[Spice\] .*/*[Spice] 3\n*[IBIS Ver] 2.1/' "$src/examples/demo.deck" >demo.deck
  PATH="$bin:$PATH" "$tarsel" "$@" demo.deck demo.ibs >stdout 2>stderr
  echo $? >status
}

rundemo21 plain -j 4 &
rundemo21 one -j 1 --check &
rundemo21 eight -j 8 --check &
wait
cd "$work" || exit 1
for run in plain one eight; do
  [ "$(cat $run/status)" = 0 ] || { echo "FAIL: $run: exit status $(cat $run/status)"; tail $run/stderr; exit 1; }
  mask $run/demo.ibs >$run/masked.ibs
done
cmp -s plain/masked.ibs one/masked.ibs || bad "--check changed the IBIS file"
cmp -s one/masked.ibs eight/masked.ibs || bad "-j 8 --check wrote another IBIS file"
ls plain | grep -E '^(c|chk)[ud][gsl][tnx]|check' && bad "a run without --check wrote check files"
ls one | grep -E '^(cr|cs|ct|cw|chkr|chks|chkw)[ud]' && bad "a check whose cases complete ran retries"
for f in demo.check.csv demo.check.html; do
  [ -s one/$f ] || bad "no $f"
  cmp -s one/$f eight/$f || bad "-j 8 and -j 1 differ in $f"
done
# One summary line per driving model (the Input model has none), before
# the run's closing summary; every case measured.
summaries=$(grep -c '^tarsel: check: model [a-z_]*: worst error [0-9.]* % (' one/stderr)
[ "$summaries" = 4 ] || bad "$summaries summary lines, not 4"
verdicts=$(grep -c '^tarsel: check: model [a-z_]*: pass against the limit of 10 % (the default; --check-limit sets it)$' one/stderr)
[ "$verdicts" = 4 ] || bad "$verdicts passing verdicts at the default limit, not 4"
tail -n 1 one/stderr | grep -q '^tarsel: Summary: 5 models written' || bad "the run does not close with its summary"
rows=$(tail -n +2 one/demo.check.csv | grep -c ',yes,')
[ "$rows" = 20 ] || bad "$rows measured CSV rows, not 20 (3 loads x 2 edges x 3 push-pull models, 2 for Open_drain)"
[ -s one/chkdlt9.spi ] && grep -q '^BPUTSL pad 0 I = v(ku)' one/chkdlt9.spi || bad "no behavioural deck chkdlt9.spi"

# The IBIS file on the standard output, the check from the environment.
mkdir -p "$work/stdout" && cd "$work/stdout" || exit 1
cp ../one/demo.deck demo.deck
PATH="$bin:$PATH" TARSEL_CHECK=1 "$tarsel" -j 6 demo.deck >demo.ibs 2>stderr
echo $? >status
[ "$(cat status)" = 0 ] || bad "stdout run: exit status $(cat status)"
# (the banner and [File name] name the standard output)
mask demo.ibs | sed '2d; s/^\[File name\].*//' >masked.ibs
sed '2d; s/^\[File name\].*//' ../one/masked.ibs | cmp -s - masked.ibs || bad "stdout run: another IBIS text"
cmp -s demo.check.csv ../one/demo.check.csv || bad "stdout run: no report named from the deck, or other figures"

# The limit: exceeded (exit 1, closing summary last), and kept.
cd "$work/one" || exit 1
PATH="$bin:$PATH" "$tarsel" -j 6 --check --check-limit 0.001 demo.deck demo.ibs >/dev/null 2>limit.err
[ $? = 1 ] || bad "--check-limit 0.001 did not exit 1"
grep -q "^tarsel: check: model dm_out: worst error [0-9.]* % exceeds the limit of 0.001 % (--check-limit)" limit.err ||
  bad "the limit's message does not name the model"
grep -q "^tarsel: check: model dm_out: fail against the limit of 0.001 % (--check-limit)" limit.err ||
  bad "no verdict against the limit given"
tail -n 1 limit.err | grep -q '^tarsel: Summary:' || bad "the limit's run does not close with its summary"
PATH="$bin:$PATH" "$tarsel" -j 6 --check --check-limit 100 demo.deck demo.ibs >/dev/null 2>&1 ||
  bad "--check-limit 100 did not exit 0"

# A check job that fails: a launcher that fails the behavioural deck of one case.
cat >failone <<'EOS'
#!/bin/sh
for a; do case $a in chkdlt9.spi) echo "no licence" >&2; exit 3;; esac; done
exec "$@"
EOS
chmod +x failone
PATH="$bin:$PATH" "$tarsel" -j 6 --check --launcher ./failone demo.deck demo.ibs >/dev/null 2>fail.err
[ $? = 0 ] || bad "a failed check job changed the exit status"
grep -q "check job chkdlt9.spi failed: the check of model dm_ts is incomplete" fail.err ||
  bad "the failed check job is not told"
grep -q '^dm_ts,line,falling,typ,no,' demo.check.csv || bad "the failed case has figures"
grep -q '<p>Check incomplete: 1 of 6 cases could not be measured' demo.check.html ||
  bad "the page does not say the check is incomplete"
grep -q '^tarsel: check: model dm_ts: worst error' fail.err || bad "no summary after a failed job"
grep -q '^tarsel: warning: check: model dm_ts: 1 of 6 cases could not be measured' fail.err ||
  bad "the model's check is not told incomplete"
grep -q '^tarsel: check: model dm_ts: 1 ns line into 5 pF, falling, typ: the behavioural circuit stopped' fail.err ||
  bad "the failed case's cause is not told"
grep -q '^tarsel: Summary: .* 1 job aborted' fail.err || bad "the summary does not count the failed check job"

# A check job past the user's time limit (--job-timeout): ended at that
# limit, not at the check's own longer one; the case is measured on the
# transistor circuit at the print step, and its note says why.
cat >slowone <<'EOS'
#!/bin/sh
for a; do [ "$a" = cugt9.spi ] && sleep 30; done
exec "$@"
EOS
chmod +x slowone
PATH="$bin:$PATH" "$tarsel" -j 6 --job-timeout 4 --check --launcher ./slowone demo.deck demo.ibs >/dev/null 2>slow.err
grep -q '^tarsel: (callspice) SPICE job cugt9.spi ended: still running after the job time limit of 4 s\.$' slow.err ||
  bad "the check job is not ended at the user's time limit"
grep -q '^dm_ts,ground,rising,typ,yes,.*at the reference step, [0-9.]* ps: the transistor circuit stopped: still running after the job time limit"$' demo.check.csv ||
  bad "the case ended at the time limit does not say so"

# A line case whose transistor circuit stops: its cause in the simulator's
# words, one retry on the LTRA line, measured there; when the retry stops
# too, the case says so and stays unmeasured.
cat >stopline <<'EOS'
#!/bin/sh
for a; do case $a in cdlt9.spi|cr*.spi|cs*.spi|ct*.spi)
  case $a in cr*) [ -n "${STOP_RETRY-}" ] || continue;; cs*) [ -n "${STOP_COARSE-}" ] || continue;;
    ct*) [ -n "${STOP_LAST-}" ] || continue;; esac
  printf ' Reference value :  5.14e-09\rdoAnalyses: TRAN:  Timestep too small; time = 5.14749e-09, timestep = 1.25e-23\n\nrun simulation(s) aborted\n' >&2
  exit 1;; esac; done
exec "$@"
EOS
chmod +x stopline
PATH="$bin:$PATH" "$tarsel" -j 6 --check --launcher ./stopline demo.deck demo.ibs >/dev/null 2>stop.err
[ $? = 0 ] || bad "a stopped line case changed the exit status"
grep -q '^tarsel: cdlt9.msg: doAnalyses: TRAN:  Timestep too small; time = 5.14749e-09' stop.err ||
  bad "the simulator's own line of the stopped job is not shown"
[ -s crdlt9.spi ] && grep -q '^OCHKTSL .* LTRATSL$' crdlt9.spi && grep -q '^OCHKTSL pad 0 FARTSL 0 LTRATSL$' chkrdlt9.spi ||
  bad "no retry of both circuits on the LTRA line"
grep -q '^dm_ts,line,falling,typ,yes,.*,yes,measured on the LTRA line; on the T line (REL=2): the transistor circuit stopped: Timestep too small at 5.15 ns$' demo.check.csv ||
  bad "the retried case is not measured on the LTRA line with its note"
grep -q '^tarsel: Summary: .* 1 job aborted' stop.err || bad "the stopped check job is not counted"
# Stopped on both lines: the transistor circuit once more at the print step
# (10 ps), on the T line, beside the first behavioural waveform; when that
# stops too, once more at twice that step with the simulator's default
# tolerances; when that stops too, the case says so and stays unmeasured.
PATH="$bin:$PATH" STOP_RETRY=1 "$tarsel" -j 6 --check --launcher ./stopline demo.deck demo.ibs >/dev/null 2>stop2.err
grep -q '^\.TRAN .* 0\.01NS$' csdlt9.spi && [ ! -e chksdlt9.spi ] && [ ! -e ctdlt9.spi ] ||
  bad "no transistor job at the print step after the retry stopped, or a try after it completed"
grep -q '^dm_ts,line,falling,typ,yes,.*,yes,"measured with the transistor circuit at the print step, 10 ps (not tested at half that step); at the reference step, [0-9.]* ps: the transistor circuit stopped: Timestep too small at 5.15 ns; on the LTRA line it stopped too"$' demo.check.csv ||
  bad "the case is not measured at the print step with its note"
PATH="$bin:$PATH" STOP_RETRY=1 STOP_COARSE=1 "$tarsel" -j 6 --check --launcher ./stopline demo.deck demo.ibs >/dev/null 2>stop3.err
grep -q '^\.TRAN .* 0\.02NS$' ctdlt9.spi && ! grep -q RELTOL ctdlt9.spi && grep -q '^\.OPTIONS RELTOL=0\.0001$' csdlt9.spi ||
  bad "the last try is not at twice the print step with the default tolerances"
grep -q '^dm_ts,line,falling,typ,yes,.*,yes,"measured with the transistor circuit at twice the print step, 20 ps, and the simulator.s default tolerances (not tested at half that step); at the reference step, [0-9.]* ps: the transistor circuit stopped: Timestep too small at 5.15 ns; on the LTRA line it stopped too; at the print step, 10 ps, it also stopped"$' demo.check.csv ||
  bad "the case is not measured at twice the print step with its note"
grep -q "Measured at the simulator's default tolerances: 1 case (see its note)\.</p>" demo.check.html ||
  bad "the page's reference line does not tell the case at the default tolerances"
PATH="$bin:$PATH" STOP_RETRY=1 STOP_COARSE=1 STOP_LAST=1 "$tarsel" -j 6 --check --launcher ./stopline demo.deck demo.ibs >/dev/null 2>stop5.err
grep -q '^tarsel: check: model dm_ts: 1 ns line into 5 pF, falling, typ: also stopped on the LTRA line; on the T line (REL=2): the transistor circuit stopped: Timestep too small at 5.15 ns; at the print step, 10 ps, and at twice it with the simulator.s default tolerances it also stopped$' stop5.err ||
  bad "a case stopped at every try is not told"
grep -q '^dm_ts,line,falling,typ,no,' demo.check.csv || bad "the case stopped at every try has figures"

# The same, with the first behavioural waveform unsettled (its run cut to
# 3 ns, mid-edge): the print-step try runs both circuits 4 times as long.
cat >stopcut <<'EOS'
#!/bin/sh
for a; do [ "$a" = chkdlt9.spi ] && sed -i 's/^\(\.TRAN [^ ]*\) [^ ]*/\1 3NS/' "$a"; done
exec ./stopline "$@"
EOS
chmod +x stopcut
PATH="$bin:$PATH" STOP_RETRY=1 "$tarsel" -j 6 --check --launcher ./stopcut demo.deck demo.ibs >/dev/null 2>stop4.err
grep -q '^\.TRAN [^ ]* 40\.000000NS 0NS 0\.01NS$' csdlt9.spi && grep -q '^\.TRAN [^ ]* 40\.000000NS ' chksdlt9.spi ||
  bad "the print-step try of an unsettled case is not a longer run of both circuits"
grep -q '^dm_ts,line,falling,typ,yes,.*,yes,"measured with the transistor circuit at the print step, 10 ps (not tested at half that step), on a run 4 times as long (40 ns); at the reference step' demo.check.csv ||
  bad "the longer print-step try is not measured with its note"

# A case that has not settled by the end of its run (the launcher cuts the
# transistor job's run to 3 ns, mid-edge) runs once more, 4 times as long.
cat >cutrun <<'EOS'
#!/bin/sh
for a; do [ "$a" = cdlt9.spi ] && sed -i 's/^\(\.TRAN [^ ]*\) [^ ]*/\1 3NS/' "$a"; done
exec "$@"
EOS
chmod +x cutrun
PATH="$bin:$PATH" "$tarsel" -j 6 --check --launcher ./cutrun demo.deck demo.ibs >/dev/null 2>cut.err
grep -q '^\.TRAN [^ ]* 40\.000000NS ' cwdlt9.spi && grep -q '^\.TRAN [^ ]* 40\.000000NS ' chkwdlt9.spi ||
  bad "no longer run of the unsettled case"
grep -q '^dm_ts,line,falling,typ,yes,.*,yes,measured on a run 4 times as long (40 ns): it had not settled by the end of the pin.s 10 ns run$' demo.check.csv ||
  bad "the unsettled case is not measured on the longer run"

# An output named as a check job's file is refused, only with --check.
PATH="$bin:$PATH" "$tarsel" -j 6 --check demo.deck chkdlt9.out >/dev/null 2>name.err
[ $? = 255 ] && grep -q '^tarsel: (checkjobfiles) the output file chkdlt9.out would be the job file chkdlt9.out' name.err ||
  bad "an output named as a check job file was not refused"

# A report that cannot be written (a folder of its name): refused before
# the first job, the IBIS file as it was.
rm -f demo.check.html && mkdir demo.check.html && cp demo.ibs older.ibs
PATH="$bin:$PATH" "$tarsel" -j 6 --check demo.deck demo.ibs >/dev/null 2>report.err
[ $? = 255 ] || bad "an unwritable report did not exit 255"
grep -qx 'tarsel: (checkoutput) demo.check.html is a directory.' report.err ||
  bad "the unwritable report is not told"
grep -q 'Starting SPICE3 job' report.err && bad "a job ran before the unwritable report was refused"
cmp -s demo.ibs older.ibs || bad "the IBIS file changed with the report refused"
rmdir demo.check.html

# The page of the -j 8 run in a browser.
browser=""
for b in chromium-headless-shell chromium chromium-browser; do
  command -v $b >/dev/null 2>&1 && { browser=$b; break; }
done
if [ -z "$browser" ]; then
  echo "no headless Chromium (tools/setup-deps installs chromium-headless-shell): page not opened"
else
  mkdir -p "$shots"
  page=$work/eight/demo.check.html
  flags="--no-sandbox --disable-gpu --hide-scrollbars --user-data-dir=$work/profile"
  $browser $flags --dump-dom "file://$page" >"$work/dom.html" 2>/dev/null || bad "$browser could not open the page"
  rm -f "$shots/run.check.png"
  $browser $flags --window-size=1400,3000 --screenshot="$shots/run.check.png" "file://$page" >/dev/null 2>&1
  [ -s "$shots/run.check.png" ] || bad "no screenshot"
  # One SVG per plot of the page, each with a data path starting with a move.
  want=$(grep -o '<svg class="plot"' "$page" | wc -l)
  got=$(tr '\n' ' ' <"$work/dom.html" | sed 's#</svg>#&\n#g' | grep '<svg class="plot"' |
        grep -c '<path class="data"[^>]* d="M')
  [ "$want" -gt 30 ] || bad "only $want plots on the page"
  [ "$got" = "$want" ] || bad "the browser drew $got plots with data of $want"
fi
exit $fail
