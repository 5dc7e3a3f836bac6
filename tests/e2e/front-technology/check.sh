[ ! -e tarsel.tmp ]
