#include "core/song_data.h"
