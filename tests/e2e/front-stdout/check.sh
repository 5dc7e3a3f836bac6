# The netlist copy replaced the old tarsel.tmp and stays after the run.
[ "$(cat tarsel.tmp)" = "R1 vdd 0 1k" ] && [ ! -e out.ibs ]
