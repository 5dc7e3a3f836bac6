# The netlist after [Endpin], without its .END card, is left in tarsel.tmp.
cmp tarsel.tmp "$CASE_DIR/expected.tmp"
