#include "core/conversion.h"
