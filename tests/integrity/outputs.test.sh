#!/usr/bin/env bash
# Every file a run writes for the user (the IBIS file, its .incomplete.ibs,
# the check's report page and CSV) has the IBIS file's guarantees. One row a
# fault, each through tarsel with the stand-in simulators, most with an
# older set of outputs (o.ibs, o.check.csv, o.check.html) in the box:
#  - a report name that is the input deck, the standard output, a link or a
#    job file is refused before the first job, the box as it was;
#  - the IBIS file and its reports take their names together after the
#    check jobs: a signal or SIGKILL during them, a report write that fails
#    or a run killed while writing the page leaves the older set whole (and
#    the rerun removes what a killed run left unfinished);
#  - the CSV file is quoted as RFC 4180 says, a formula made inert;
#  - --check-limit without --check is refused, --check all reads the mode.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

# The box's files (bin and the run's own stdout and err aside) with their
# checksums, to see that a refused run changed nothing.
sums() { find . -path ./bin -prune -o -type f ! -name stdout ! -name err -print | sort | xargs -r md5sum; }
olderset() { for f in o.ibs o.check.csv o.check.html; do echo "older $f" >$f; done; }
setstands() {  # true when the older set is as olderset wrote it
  local f
  for f in o.ibs o.check.csv o.check.html; do [ "$(cat $f 2>/dev/null)" = "older $f" ] || return 1; done
}
nojob() { ! grep -q 'Starting SPICE3 job' err; }
notemp() { [ -z "$(ls -A | grep '^\.tarsel-')" ]; }

# held SIGNAL ARGS: tarsel ARGS in the background with check job cugt6
# held; SIGNAL to tarsel once that job runs; status in st.
held() {
  local sig=$1 pid
  shift
  FAILSIM_ONLY=cugt6 FAILSIM_PIDS=$PWD/pids FAILSIM_RELEASE=$PWD/release \
    PATH="$PWD/bin:/usr/bin:/bin" env --default-signal=INT,QUIT "$tarsel" "$@" >stdout 2>err &
  pid=$!  # a script starts its background jobs ignoring SIGINT: env sets it back
  waitfor pids || echo "the held check job never started" >>err
  kill -s "$sig" $pid
  wait $pid 2>/dev/null
  st=$?
  [ "$sig" = KILL ] && echo $pid >killed
  # shellcheck disable=SC2046
  endours $(cat pids 2>/dev/null)
  return 0
}

# row NAME MODE SETUP COMMAND VERDICT: in a new box (stand-in MODE), SETUP,
# then COMMAND (st is its status); VERDICT is a shell test that must hold.
row() {
  local name=$1 mode=$2 setup=$3 command=$4 verdict=$5 box st before
  box=$(newbox "$name" "$mode")
  (
    cd "$box" || exit 1
    eval "$setup"
    before=$(sums)
    eval "$command"
    st=${st:-$?}
    eval "$verdict" || fail "$name" "status $st; not: $verdict"
    exit $failed
  ) || failed=$((failed + 1))
}
refused() {  # VERDICT of a refusal: status 255, MESSAGE said, no job, the box as it was
  echo "[ \$st = 255 ] && grep -qxF -- \"$1\" err && nojob && [ \"\$(sums)\" = \"\$before\" ]"
}
c=checkoutput

# ---- names: refused before the first job, nothing written
row report-is-deck ok 'cp deck.in d.check.csv' 'runtarsel --check d.check.csv d.ibs' \
  "$(refused "tarsel: ($c) the output file d.check.csv is the input deck d.check.csv; name another output file.")"
row report-is-hard-link-of-deck ok 'olderset; rm o.check.html; ln deck.in o.check.html' \
  'runtarsel --check deck.in o.ibs' \
  "$(refused "tarsel: ($c) the output file o.check.html is the input deck deck.in; name another output file.")"
row stdout-is-report ok 'olderset; cp o.check.csv deck.check.csv' \
  'PATH="$PWD/bin:/usr/bin:/bin" "$tarsel" --check deck.in >>deck.check.csv 2>err' \
  "$(refused "tarsel: ($c) the standard output is deck.check.csv, which this run writes itself; send the standard output elsewhere.")"
# (the IBIS header, written before the pin list names the job files,
# follows the older text)
row stdout-is-job-file ok 'echo "older gct3.out" >gct3.out' \
  'PATH="$PWD/bin:/usr/bin:/bin" "$tarsel" deck.in >>gct3.out 2>err' \
  '[ $st = 255 ] && nojob && [ "$(head -n 1 gct3.out)" = "older gct3.out" ] &&
   grep -qxF "tarsel: (checkjobfiles) the standard output is gct3.out, which this run writes itself; send the standard output elsewhere." err'
row report-is-symlink ok 'olderset; echo precious >victim; rm o.check.csv; ln -s victim o.check.csv' \
  'runtarsel --check deck.in o.ibs' \
  "$(refused "tarsel: ($c) o.check.csv is a symbolic link; tarsel writes no file through a link. Remove it.")"
# the deck named like the file an incomplete run writes beside o.ibs
row deck-is-incomplete-name exit 'olderset; cp deck.in o.incomplete.ibs' \
  'FAILSIM_ONLY=pdt6 runtarsel o.incomplete.ibs o.ibs' \
  "$(refused "tarsel: ($c) the output file o.incomplete.ibs is the input deck o.incomplete.ibs; name another output file.")"

# ---- the set: one run's, or the older one whole
row sigint-during-check-jobs hold olderset 'held INT -j 4 --check deck.in o.ibs' \
  '[ $st = 130 ] && setstands && notemp'
row sigterm-during-check-jobs hold olderset 'held TERM --check deck.in o.ibs' \
  '[ $st = 143 ] && setstands && notemp'
# killed outright: the older set stands, and the rerun removes every
# unfinished output the killed run left (four: the IBIS file, the two reports and
# the rules' CSV)
row sigkill-during-check-jobs hold olderset \
  'held KILL --check deck.in o.ibs; setstands && ! notemp && touch release &&
   FAILSIM_RELEASE=$PWD/release runtarsel --check deck.in o.ibs; st=$?' \
  '[ $st = 0 ] && notemp && [ $(grep -c "^tarsel: warning: (lockdirectory) removed .*/\.tarsel-$(cat killed)-[0-9]*\.\(ibs\|csv\|html\), the unfinished output" err) = 4 ] &&
   tail -n 1 o.check.html | grep -q "</html>" && grep -qx "\[End\]" o.ibs'
# the page cannot be written whole (a file size limit, its signal ignored):
# the run fails, and no file of the set is replaced
row report-write-fails ok olderset \
  '(trap "" XFSZ; ulimit -f 100; runtarsel --check deck.in o.ibs); st=$?' \
  '[ $st = 255 ] && grep -qx "tarsel: unable to write o.check.html" err && setstands && notemp'
# killed by that limit's signal while the page is written
row killed-writing-report ok olderset \
  '(ulimit -f 100; runtarsel --check deck.in o.ibs) 2>/dev/null; st=$?' \
  '[ $st -gt 128 ] && setstands'

# ---- the CSV: one quoted field for a model named =a,b, made plain text
row csv-quoted ok "sed -i 's/^\*6 PAD io_buf\$/*6 PAD =a,b/' deck.in" 'runtarsel --check deck.in o.ibs' \
  "[ \$st = 0 ] && grep -qF \"\\\"'=a,b\\\",ground,rising,typ,no,,,,,,,,,,,,,,,,,no,\" o.check.csv &&
   [ \$(grep -c '^\"' o.check.csv) = 6 ]"

# ---- the options of the check
row check-limit-without-check ok olderset 'runtarsel --check-limit 5 deck.in o.ibs' \
  '[ $st = 255 ] && grep -qx "tarsel: (readoptions) --check-limit 5: needs --check: the limit is on the check'"'"'s figures" err && setstands'
row check-all-a-word-of-its-own ok '' 'runtarsel --check all deck.in o.ibs' \
  '[ $st = 0 ] && [ -s cugn6.out ] && [ -s chkdlx6.out ]'

finish
