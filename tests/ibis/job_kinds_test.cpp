// The table of curves: which jobs each buffer type runs, in which order,
// in an IBIS 1.1 and an IBIS 2.1 file.
#include <string>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "ibis/job_kinds.h"
#include "pins/pin_entry.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// The typical-corner prefixes of the rows a model of this type has.
std::string rowsof(int type) {
  std::string s;
  for (const job_kind_row& row : jobkinds())
    if (modelhas(row, type)) s += jobprefix(row.kind, corner::typ) + " ";
  return s;
}

TEST(JobKinds, RowsByBufferTypeAndIbisVersion) {
  struct row {
    int type;
    const char* ibis11;
    const char* ibis21;
  } rows[] = {
      {kInput, "gct pct ", "gct pct "},
      {kOutput, "pdt put rut rdt ", "pdt put rut rdt ugt ust dgt dst "},
      {kIO, "gct pdt pct put rut rdt ", "gct pdt pct put rut rdt ugt ust dgt dst "},
      {kThreeState, "gct pdt pct put rut rdt ", "gct pdt pct put rut rdt ugt ust dgt dst "},
      // an open-drain output only sinks: no pullup, no V-T table into ground
      {kOpenDrain, "gct pdt rut rdt ", "gct pdt rut rdt ust dst "},
      {kPower, "", ""},
      {kGnd, "", ""},
      {kNC, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    resetstate();
    EXPECT_EQ(rowsof(r.type), r.ibis11);
    decksettings.ibis = ibis_version::v2_1;
    EXPECT_EQ(rowsof(r.type), r.ibis21);
  }
  resetstate();
}

TEST(JobKinds, EachCornerHasItsLetter) {
  EXPECT_EQ(jobprefix(job_kind::pullup, corner::typ), "put");
  EXPECT_EQ(jobprefix(job_kind::pullup, corner::min), "pun");
  EXPECT_EQ(jobprefix(job_kind::vt_fall_supply, corner::max), "dsx");
}

}  // namespace
