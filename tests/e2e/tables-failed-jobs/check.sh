# sim/ holds ngspice's outputs of this deck, recorded once, with these jobs
# made to fail:
#   gcn5  no output (the redirection leaves an empty .out)
#   pun5  one row of its table taken out: 99 points against the typical 100
#   run5  table complete, but its .msg ends in "run simulation(s) aborted"
#   rdn5  output cut off inside its table, no CPU line
#   pdt6  no output
#   pct6  output cut off before its table
#   rdt6  the rising waveform of rut6, which never passes its levels falling
# NA and the aborted forms still make a file that ends in [End], with no
# line over 80 characters and no nan or inf.
sh "$TOP/tests/ibis_check.sh" out.ibs --complete
