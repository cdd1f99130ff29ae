// The free transform in progress, as the document reaches it. The engine itself lives in
// the transform folder, beside this one.
#pragma once
#include "transform/selectTransform.h"
