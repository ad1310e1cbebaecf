#include "util/process.h"

#include <csignal>

namespace warbler {

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace warbler
