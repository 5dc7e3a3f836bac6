// Simulator jobs: see jobs.h.
#include "models/jobs.h"

#include "models/model_state.h"

int jobcorner(const char* prefix) {
  switch (prefix[2]) {
    case 'n': return 2;
    case 'x': return 3;
    default: return 1;
  }
}
void runjob(const pin_entry&, int, const job_spec& job, int& aborted) {
  aborted = 0;
  if (job.read) job.read();
}
void spiceheader(FILE*, const char*) {}
void writetemperature(FILE*, int, int) {}
spice_command spicecommand() { return {}; }
void callspice() {}
void nodepush(const std::string& name) { modelstate.node_list.push_back(name); }
int nodecheck(const std::string& name) {
  for (auto& n : modelstate.node_list)
    if (n == name) return 1;
  return 0;
}
void nodeclean() { modelstate.node_list.clear(); }
bool readpiece(FILE* f) {
  return std::fgets(modelstate.linebuf, sizeof modelstate.linebuf, f) != nullptr;
}
