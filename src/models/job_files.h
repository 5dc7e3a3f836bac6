// The names of the job files a run may write, known once the pin list is
// read: a job's files are its prefix and its model pin's name with .spi,
// .out and .msg (jobs.cpp). The run driver checks the input deck and the
// output file against them before the first job starts.
#pragma once

#include <string>
#include <vector>

// Every job file name of the run: the eighteen prefixes (gct ... rdx), and
// in an IBIS 2.1 run the twelve of the V-T tables (ugt ... dsx), and for a
// model whose C_comp is measured its AC jobs (c0t ... h4x), with the
// name of each pin whose type builds a model (Input to Open_drain), and the
// three extensions. A few more names than the jobs will use, never one
// fewer.
std::vector<std::string> runjobfiles();
