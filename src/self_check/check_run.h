// The self-check of a run (--check): after the IBIS file is written, every
// model of it that drives is re-simulated twice on each check load and edge
// (at the typical corner, or all three): its transistor circuit (job names
// c + u/d + g/s/l + the corner's letter + the model pin's name, e.g.
// cugt5.spi) and tarsel's behavioural circuit of the IBIS model
// (chk + the same, chkugt5.spi). Both are simulator jobs like any other:
// the same scheduler, -j, launcher, time limit and [Iterate] reuse. The
// figures go to NAME.check.csv and NAME.check.html and one summary line
// per model to standard error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "self_check/rule_results.h"

namespace tarsel {

// A stream that writes through to out and keeps a copy of everything
// written in text (the IBIS file, read back by the check however the file
// is written: to a file, a pipe or the standard output). Closing it leaves
// out open. nullptr when it cannot be made.
FILE* copyingstream(FILE* out, std::string& text);

// The job file names the check may write for the run's pin list, for the
// checks of the input deck and the output against them.
std::vector<std::string> checkjobfiles();

// The time limit of a check job: the user's (--job-timeout, above 0) when
// given, else the check's own, there only so that a job that has stopped
// making progress cannot hold the run for ever: kChkTimeoutFactor times as
// long as the run took before the check (the model's own jobs), at least
// kChkShortestTimeout. A check job is at most a few times a table's job (a
// finer step), and the shortest limit is many times what a check job of a
// buffer cell takes on a loaded machine: a check that completes is never
// cut short by the load of the machine it runs on, so its page and messages
// are those of every other run of the deck.
inline constexpr double kChkTimeoutFactor = 20;
inline constexpr double kChkShortestTimeout = 600;  // s
double checkjoblimit(double user, double before_check);

// The check of the IBIS file's text (ibis_name names it in messages and on
// the page); the report is written into csv, html and rules_csv (the IBIS
// rules' verdicts, rules, also on the page), the caller's to make whole and
// name (NAME.check.csv, NAME.check.html, NAME.check.rules.csv), and the
// settings tables into settings_csv when a pin has settings
// (NAME.check.settings.csv; nullptr for none). Returns 1 when limit (%,
// below 0: none) is exceeded by a model's worst error or a model could not
// be measured at all, else 0.
int runchecks(const std::string& ibis_text, const std::string& ibis_name, FILE* csv, FILE* html,
              FILE* rules_csv, double limit, const chk_rule_results& rules,
              FILE* settings_csv = nullptr);

}  // namespace tarsel
