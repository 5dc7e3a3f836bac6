// The model a test builds: the readers and writers under test are handed
// it as makemodel hands them the model it builds. resetstate() resets it
// with the run's state.
#pragma once

#include "ibis/model.h"

inline tarsel::model_build testmodel;
