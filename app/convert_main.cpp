// warbler-convert: the batch converter for build scripts (app/convert_run.h).
#include "app/convert_arguments.h"
#include "app/convert_run.h"
#include "util/command_line.h"
#include "util/process.h"

int main(int argc, char **argv) {
    warbler::ignoreFileSizeSignal();
    return warbler::finishStandardOutput(warbler::convertProgram, warbler::runConvert(argc, argv));
}
