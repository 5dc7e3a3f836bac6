// Readers of the simulators' printed output: DC sweeps and transient
// waveforms, in the four simulators' forms; and the input ramp check.
#pragma once

#include "models/vt_table.h"
#include "pins/pin_entry.h"

// Reads the current job's DC sweep into modelstate.sweep_data (see
// dc_reader.cpp for the grammars). Sets aborted to 1 when the job failed.
void getspicedata(int& aborted, int row, int first_run, int supply_relative,
                  int save_as);

// Reads the current job's waveform and records its 20 %/80 % crossings in
// modelstate.ramp_results[corner - 1].
void getrampdata(int& aborted, int corner, int rising);

// Reads one job of a V-T table (IBIS 2.1) in the grammar of getrampdata:
// the whole waveform goes into kept, which is not present when the reading
// failed or found no point (aborted set to 1, the job reported aborted and
// counted for its corner). No 20 %/80 % crossings are looked for.
void getwavedata(int& aborted, int corner, vt_wave& kept);

// Completes the input pin's ramp levels from its thresholds when the typical
// levels are missing or less than 0.05 V apart.
void checkramp(pin_entry& pin);
