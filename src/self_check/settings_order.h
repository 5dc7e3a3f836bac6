// The order warning of a product of settings: a factor's drive values are
// listed strongest first and its slew values fastest first, and the models
// built from them are held to that order by their measured figures.
#pragma once

#include <cstdio>
#include <vector>

#include "self_check/ibis_model.h"

namespace tarsel {

// For each pin whose settings are a product of factors, compares each
// setting's model with the one that differs from it only by the next value
// of a drive or slew factor: a weaker one whose [Pulldown] at 0.5 V or
// [Pullup] at Vcc - 0.5 V drives more, or a slower one whose typical
// [Ramp] rises or falls faster, by more than kOrderShare, is warned of on
// out, both settings named. models: the file's models (readibis). Returns
// the number of warnings.
int warnsettingorder(FILE* out, const std::vector<chk_model>& models);

// A figure may go against the order by this share before it is warned of.
inline constexpr double kOrderShare = 0.01;

}  // namespace tarsel
