// Every program under a file-size limit (ulimit -f) too small for its output: the write
// that crosses the limit fails like any other failed write, with the program's own message,
// instead of the process being ended by SIGXFSZ with a cut file.
#include <sys/wait.h>

#include "e2e_fixture.h"

namespace warbler::testing {
namespace {

// 4 KB: the assembly file of the effect song and the preview of 20 seconds are larger.
const std::string limit = "ulimit -f 4";

struct LimitedRun {
    int status = -1; // the exit status; -1 when a signal ended the program
    std::string errors;
};

LimitedRun runLimited(const ScratchDir &dir, const std::string &program,
                      const std::string &arguments) {
    const std::string command = "cd " + shellQuoted(dir.path.string()) + " && (" + limit +
                                "; exec " + shellQuoted(program) + " " + arguments +
                                ") >/dev/null 2>errors.txt";
    const int raw = std::system(command.c_str());
    // The shell reports a signal as the status 128 + the signal number.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return LimitedRun{status > 128 ? -1 : status, readText(dir.file("errors.txt"))};
}

TEST_F(WarblerSession, WritesPastTheFileSizeLimitFailWithTheProgramsMessage) {
    writeSong("song.mod", effectSong());

    const LimitedRun convert = runLimited(dir, binaryDir() + "/app/warbler-convert", "-q song.mod");
    EXPECT_EQ(convert.status, 1);
    EXPECT_EQ(convert.errors, "warbler-convert: There was an error while creating the output "
                              "file.\nwarbler-convert: File too large\n");

    const LimitedRun preview =
        runLimited(dir, binaryDir() + "/app/warbler-preview", "-q -o song.vgm -s 20 song.mod");
    EXPECT_EQ(preview.status, 1);
    EXPECT_EQ(preview.errors, "warbler-preview: Couldn't write the VGM file:\nwarbler-preview: "
                              "\"song.vgm\"\nwarbler-preview: File too large\n");

    terminal.enter("(" + limit + "; exec warbler song.mod); echo exit=$?");
    ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    convertTo("out");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11], errorRow("There was an error while creating the output file."));
    terminal.press("Enter");
    closeStatistics();
    quit();
}

} // namespace
} // namespace warbler::testing
