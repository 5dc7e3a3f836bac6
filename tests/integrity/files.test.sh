#!/usr/bin/env bash
# The user's files are never destroyed. First, every way of naming the input
# deck or one of the run's own files as something tarsel writes: refused
# with the message naming both, exit -1, and the box exactly as it was
# (nothing created, nothing emptied). A deck that cannot be read (a folder)
# is reported as a read error and leaves an older output file as it was, as
# does every fatal error after the output was opened.
# Then a symbolic link where tarsel writes one of its own files: refused,
# the file it names unchanged (or, dangling, not created), no output left.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

# The box's files (bin and the run's own stdout and err aside) with their
# checksums, to see that a refused run changed nothing.
sums() { find . -path ./bin -prune -o -type f ! -name stdout ! -name err -print | sort | xargs -r md5sum; }

# refused NAME SETUP ARGS MESSAGE: in a new box, SETUP (shell text), then
# tarsel ARGS (shell words); MESSAGE is a line of its stderr.
refused() {
  local name=$1 setup=$2 args=$3 message=$4 box st before
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    echo "an older IBIS file" >o.ibs
    eval "$setup"
    before=$(sums)
    eval "runtarsel $args"
    st=$?
    [ "$st" = 255 ] || fail "$name" "status $st, not 255"
    grep -qxF -- "$message" err || fail "$name" "no line: $message"
    [ "$(sums)" = "$before" ] || fail "$name" "the box changed: $(diff <(echo "$before") <(sums) | head -n 6)"
    exit $failed
  ) || failed=$((failed + 1))
}

# ---- the input deck or tarsel's own files as a written file
c=checkoutput j=checkjobfiles
refused out-is-deck '' 'deck.in deck.in' \
  "tarsel: ($c) the output file deck.in is the input deck deck.in; name another output file."
refused out-is-deck-spelled-otherwise '' 'deck.in ./bin/../deck.in' \
  "tarsel: ($c) the output file ./bin/../deck.in is the input deck deck.in; name another output file."
refused out-is-hard-link-of-deck 'ln deck.in copy.ibs' 'deck.in copy.ibs' \
  "tarsel: ($c) the output file copy.ibs is the input deck deck.in; name another output file."
refused out-is-symlink-to-deck 'ln -s deck.in l.ibs' 'deck.in l.ibs' \
  "tarsel: ($c) the output file l.ibs is the input deck deck.in; name another output file."
refused deck-named-tarsel.tmp 'mv deck.in tarsel.tmp' 'tarsel.tmp out.ibs' \
  "tarsel: ($c) tarsel.tmp, which every run rewrites, is the input deck tarsel.tmp; rename the deck."
refused deck-linked-as-tarsel.tmp 'ln deck.in tarsel.tmp' 'deck.in out.ibs' \
  "tarsel: ($c) tarsel.tmp, which every run rewrites, is the input deck deck.in; rename the deck."
refused deck-to-stdout-is-tarsel.tmp 'mv deck.in tarsel.tmp' 'tarsel.tmp' \
  "tarsel: ($c) tarsel.tmp, which every run rewrites, is the input deck tarsel.tmp; rename the deck."
refused out-is-tarsel.tmp '' 'deck.in tarsel.tmp' \
  "tarsel: ($c) the output file tarsel.tmp would be tarsel's own tarsel.tmp; name another output file."
refused out-is-tarsel.tmp-by-full-path '' 'deck.in "$PWD/tarsel.tmp"' \
  "tarsel: ($c) the output file $root/out-is-tarsel.tmp-by-full-path/tarsel.tmp would be tarsel's own tarsel.tmp; name another output file."
refused out-is-tarsel.lock '' 'deck.in tarsel.lock' \
  "tarsel: ($c) the output file tarsel.lock would be tarsel's own tarsel.lock; name another output file."
refused deck-named-job-deck 'mv deck.in gct3.spi' 'gct3.spi out.ibs' \
  "tarsel: ($j) the job file gct3.spi of this run is the input deck gct3.spi; rename the deck."
refused deck-linked-as-job-output 'ln deck.in rdx6.out' 'deck.in out.ibs' \
  "tarsel: ($j) the job file rdx6.out of this run is the input deck deck.in; rename the deck."
refused out-is-job-output '' 'deck.in rdx6.out' \
  "tarsel: ($j) the output file rdx6.out would be the job file rdx6.out of this run; name another output file."
# the longer rerun of an unfinished edge and its refinement, which may run
refused out-is-longer-rerun-output '' 'deck.in lrdx6.out' \
  "tarsel: ($j) the output file lrdx6.out would be the job file lrdx6.out of this run; name another output file."
refused deck-named-longer-refinement-deck 'mv deck.in flrut6.spi' 'flrut6.spi out.ibs' \
  "tarsel: ($j) the job file flrut6.spi of this run is the input deck flrut6.spi; rename the deck."
refused out-is-job-messages '' 'deck.in ./pdt6.msg' \
  "tarsel: ($j) the output file ./pdt6.msg would be the job file pdt6.msg of this run; name another output file."
refused out-is-vt-job-output "sed -i 's/^\*\[Spice\] 3\$/&\\n*[IBIS Ver] 2.1/' deck.in" 'deck.in dsx6.out' \
  "tarsel: ($j) the output file dsx6.out would be the job file dsx6.out of this run; name another output file."
refused out-is-ac-job-output "sed -i 's/^\*\[Spice\] 3\$/&\\n*[C_comp] extract/' deck.in" 'deck.in c4x6.out' \
  "tarsel: ($j) the output file c4x6.out would be the job file c4x6.out of this run; name another output file."
refused deck-named-ac-job-deck "sed -i 's/^\*\*C_comp.*//; /^\*I\/O pad6/a **C_comp extract' deck.in; mv deck.in c0t6.spi" 'c0t6.spi out.ibs' \
  "tarsel: ($j) the job file c0t6.spi of this run is the input deck c0t6.spi; rename the deck."
# A deck may bear a job file's name when no job of that name runs: pin 4's
# model is built from pin 3, an Input model has no pulldown, and an IBIS 2.1
# or C_comp job only runs when the deck asks for it.
accepted() {
  local name=$1 deck=$2 box st
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    mv deck.in "$deck"
    runtarsel "$deck" out.ibs
    st=$?
    [ "$st" = 0 ] || fail "$name" "status $st, not 0"
    [ -s out.ibs ] || fail "$name" "no IBIS file"
    exit $failed
  ) || failed=$((failed + 1))
}
accepted deck-named-as-unbuilt-pin gct4.spi
accepted deck-named-as-input-pulldown pdt3.spi
accepted deck-named-as-vt-job-not-asked dst6.spi
accepted deck-named-as-ac-job-not-asked c0t6.spi
refused deck-is-a-folder 'mkdir folder' 'folder o.ibs' \
  "tarsel: (addheader) error reading the input deck: Is a directory"

# ---- a fatal error once the output was open: the older file stays as it was
# kept NAME SETUP MESSAGE: in a new box holding o.ibs, SETUP, then tarsel
# deck.in o.ibs; MESSAGE is a line of its stderr.
kept() {
  local name=$1 setup=$2 message=$3 box st
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    echo "an older IBIS file" >o.ibs
    eval "$setup"
    runtarsel deck.in o.ibs
    st=$?
    [ "$st" = 255 ] || fail "$name" "status $st, not 255"
    grep -qxF -- "$message" err || fail "$name" "no line: $message"
    [ "$(cat o.ibs)" = "an older IBIS file" ] || fail "$name" "o.ibs changed"
    [ -z "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "a temporary output was left: $(ls -A)"
    exit $failed
  ) || failed=$((failed + 1))
}
kept technology-unknown "sed -i 's/^\*CMOS\$/*NMOS/' deck.in" \
  "tarsel: Error: technology must be CMOS or BIPOLAR. Exiting."
kept pin-name-refused "sed -i 's/^\*3 A in_buf\$/*ina A in_buf/' deck.in" \
  "tarsel: (addpin) pin name ina clashes with tarsel's own source VINATSL: the pin's held source would have its name (SPICE names ignore case). Problem line follows:"
kept tarsel.tmp-blocked 'mkdir tarsel.tmp' \
  "tarsel: unable to open temporary storage file tarsel.tmp. aborting."
kept job-deck-blocked 'mkdir gct3.spi' \
  "tarsel: unable to open spice deck file gct3.spi."

# ---- a symbolic link where tarsel writes a file of its own
# linked NAME FILE [SIM]: FILE in a new box is a link to a file outside it.
linked() {
  local name=$1 file=$2 sim=${3:-spice3} box st victim=$root/victim-$1
  box=$(newbox "$name" ok "$sim")
  echo "precious" >"$victim"
  (
    cd "$box" || exit 1
    ln -s "$victim" "$file"
    runtarsel deck.in out.ibs
    st=$?
    [ "$st" = 255 ] || fail "$name" "status $st, not 255"
    grep -qF -- ") $file is a symbolic link; tarsel writes no file through a link. Remove it." err ||
      fail "$name" "no message refusing the link $file"
    [ "$(cat "$victim")" = precious ] || fail "$name" "the file behind the link changed"
    [ -z "$(ls -A | grep -e '^out\.ibs$' -e '^\.tarsel-')" ] || fail "$name" "an output file was left: $(ls -A)"
    exit $failed
  ) || failed=$((failed + 1))
}
linked link-tarsel.tmp tarsel.tmp
linked link-tarsel.lock tarsel.lock
linked link-job-deck pdt6.spi
linked link-job-output gct3.out
linked link-job-messages rut6.msg
linked link-job-output-spice2 gct3.out spice
# a dangling link: following it would create the file it names
box=$(newbox link-dangling ok)
(
  cd "$box" || exit 1
  ln -s "$root/created-through-link" tarsel.tmp
  runtarsel deck.in out.ibs
  [ $? = 255 ] || fail link-dangling "status not 255"
  [ ! -e "$root/created-through-link" ] || fail link-dangling "the link's target was created"
  exit $failed
) || failed=$((failed + 1))

finish
