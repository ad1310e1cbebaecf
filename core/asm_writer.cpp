#include "core/asm_writer.h"
