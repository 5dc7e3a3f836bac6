# Well formed and complete: lines of at most 80 characters, no nan or inf.
sh "$TOP/tests/ibis_check.sh" out.ibs --complete
