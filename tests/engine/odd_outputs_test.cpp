// Every output of the command-line programs on the outputs a careless or unlucky user names:
// a read-only file, a file in a folder that takes no new file, a dangling link and a loop of
// links. Run as a user whom file permissions bind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "cli_run.h"
#include "fixtures.h"
#include "unprivileged.h"

namespace warbler {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::ScratchDir;

// The last line of a program's messages: the reason of a failed open.
std::string lastLine(std::string err) {
    if (err.ends_with('\n'))
        err.pop_back();
    return err.substr(err.rfind('\n') + 1);
}

std::vector<std::string> namesIn(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string replaced(std::string command, const std::string &name) {
    return command.replace(command.find("NAME"), 4, "'" + name + "'");
}

// A 32 KB image with a Sega header to complete.
std::vector<std::uint8_t> headedImage() {
    std::vector<std::uint8_t> image(0x8000, 0);
    const std::string tag = "TMR SEGA";
    std::copy(tag.begin(), tag.end(), image.begin() + 0x7FF0);
    return image;
}

TEST(OddOutputs, ReadOnlyRefusedLockedFolderRefusedDanglingLinkWrittenThroughLoopRefused) {
    ScratchDir dir;
    testing::writeSong(dir, "song.mod", testing::smallSong());
    ASSERT_EQ(testing::convert(dir, "-q -o song.ASM song").status, 0);
    const struct {
        const char *what;
        std::string program;
        std::string arguments; // NAME: the output
        bool readFirst;        // the output is read before it is written: no link cases
    } outputs[] = {
        {"the assembly file", "warbler-convert", "-q -o NAME song", false},
        {"the options file", "warbler-convert", "-q -o /dev/null --save-options NAME song", false},
        {"the WAV file", "warbler-preview", "-q -s 1 -w NAME song", false},
        {"the VGM file", "warbler-preview", "-q -s 1 -o NAME song", false},
        {"the image", "warbler-build-rom", "-o NAME song.ASM", false},
        {"the image whose header is completed", "warbler-build-rom", "--header NAME", true},
    };
    const std::string denied = "Permission denied";
    const std::string noTemporary = "Permission denied: its folder takes no temporary file, and "
                                    "the file is only ever replaced whole";
    const std::string loop = "Too many levels of symbolic links";
    const std::vector<std::uint8_t> old = headedImage();
    testing::runUnprivileged(dir, [&] {
        for (std::size_t i = 0; i < std::size(outputs); ++i) {
            const auto &o = outputs[i];
            SCOPED_TRACE(o.what);
            const std::string command =
                "'" + testing::binaryDir() + "/app/" + o.program + "' " + o.arguments;
            const std::string said = o.program + ": ";
            const std::string n = std::to_string(i);

            // A read-only file in the user's own folder, as the shell's ">" refuses it.
            const std::string readOnly = "ro" + n + ".out";
            testing::writeFile(dir.file(readOnly), old);
            ::chmod(dir.file(readOnly).c_str(), 0444);
            CliRun run = testing::shell(dir, replaced(command, readOnly));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(lastLine(run.err), said + denied) << run.err;
            EXPECT_EQ(testing::readFile(dir.file(readOnly)), old);

            // A file that may be written, in a folder that takes no temporary file.
            const std::string folder = "locked" + n, inFolder = folder + "/x.out";
            fs::create_directory(dir.file(folder));
            testing::writeFile(dir.file(inFolder), old);
            ::chmod(dir.file(folder).c_str(), 0555);
            run = testing::shell(dir, replaced(command, inFolder));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(lastLine(run.err), said + noTemporary) << run.err;
            EXPECT_EQ(testing::readFile(dir.file(inFolder)), old);
            EXPECT_EQ(namesIn(dir.path / folder), std::vector<std::string>{"x.out"});
            if (o.readFirst)
                continue;

            // A dangling link, and one that leads to it: written through to the name at the end.
            const std::string link = "link" + n + ".out", chain = "chain" + n + ".out";
            fs::create_symlink("made" + n + ".out", dir.file(link));
            fs::create_symlink(link, dir.file(chain));
            run = testing::shell(dir, replaced(command, chain));
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(fs::is_symlink(dir.file(link)) && fs::is_symlink(dir.file(chain)));
            EXPECT_TRUE(fs::is_regular_file(dir.file("made" + n + ".out")));
            EXPECT_GT(fs::file_size(dir.file("made" + n + ".out")), 0u);

            // A loop of links: refused with the reason, the links as they were.
            const std::string first = "loop" + n + "a.out", second = "loop" + n + "b.out";
            fs::create_symlink(second, dir.file(first));
            fs::create_symlink(first, dir.file(second));
            run = testing::shell(dir, replaced(command, first));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(lastLine(run.err), said + loop) << run.err;
            EXPECT_TRUE(fs::is_symlink(dir.file(first)) && fs::is_symlink(dir.file(second)));
        }
        for (const std::string &name : namesIn(dir.path))
            EXPECT_FALSE(name.starts_with(".warbler-")) << name << " is left";
    });
}

} // namespace
} // namespace warbler
