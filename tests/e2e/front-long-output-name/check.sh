# Nothing was created, neither the output file nor tarsel.tmp.
[ "$(ls -A d)" = .keep ] && [ ! -e tarsel.tmp ]
