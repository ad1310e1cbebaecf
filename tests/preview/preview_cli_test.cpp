// warbler-preview as a user runs it: the files it writes and names, how long the song lasts,
// its messages and exit statuses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include "core/vgm.h"
#include "tests/engine/fixtures.h"
#include "util/bytes.h"

namespace warbler {
namespace {

using testing::ScratchDir;

// What one run left behind. The output is kept as raw bytes because a WAV or VGM file can be sent
// there, while the messages are text compared word for word.
struct CliRun {
    int status = -1;
    std::vector<std::uint8_t> out;
    std::string err;
};

// Runs warbler-preview in `dir` with the shell words `args` (the caller quotes them).
CliRun preview(const ScratchDir &dir, const std::string &args) {
    // The program runs inside `dir`, so relative names in `args` land there. The shell creates
    // both redirect files before the program starts, which is why folder listings in these tests
    // contain stdout.bin and stderr.txt even when the program writes nothing.
    const std::string command = "cd '" + dir.path.string() + "' && '" + testing::binaryDir() +
                                "/app/warbler-preview' " + args + " >stdout.bin 2>stderr.txt";
    const int raw = std::system(command.c_str());
    CliRun run;
    // std::system returns a wait status, not the exit status. A shell that could not be started or
    // did not exit normally gives -1, which equals none of the statuses expected below.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Each run truncates these two files, so the result takes their contents now. A CliRun
    // therefore stays valid after a later run in the same folder.
    run.out = testing::readFile(dir.file("stdout.bin"));
    run.err = testing::readText(dir.file("stderr.txt"));
    return run;
}

// A song of `positions` positions, each playing pattern 0 (64 rows, one note at the start)
// at speed `speed`, restarting at `restart`.
modbuild::Song song(std::uint8_t positions, std::uint8_t restart, std::uint8_t speed = 6) {
    modbuild::Song s;
    s.name = "Preview test song";
    s.samples[0] = {"lead", 64, 0, 16, std::vector<std::int8_t>(64, 50)};
    s.songLength = positions;
    s.restartPosition = restart;
    // Effect F with a parameter below $20 sets the ticks per row, so `speed` has to stay within 1
    // to 31. It sits in row 0 and thus applies from the first tick.
    s.at(0, 0, 0) = {428, 1, 0x0F, speed};
    return s;
}

// Stereo sample pairs in a WAV file, taken from the data size at offset 40 of its 44-byte header.
// A pair takes 4 bytes, two 16-bit values, so a data size of 4000 gives 1000. Anything shorter
// than the header counts as 0 instead of being read past its end.
std::uint64_t wavSamples(const std::vector<std::uint8_t> &wav) {
    return wav.size() < 44 ? 0 : readLe32(wav.data(), 40) / 4;
}

TEST(PreviewCli, WritesOnlyTheFilesAskedForAndNamesThem) {
    ScratchDir dir;
    writeSong(dir, "song.mod", song(3, 1));
    // Three ways of naming are tried at once: "out" gains .vgm, "sound.wav" stays as given, and
    // "song" finds song.mod.
    const CliRun run = preview(dir, "-o out -w sound.wav --pal song");
    EXPECT_EQ(run.status, 0) << run.err;
    // The length is 1 start frame and 3 * 64 * 6 ticks, 1153 frames of 71364 cycles at 3546893 Hz,
    // which makes 23.2 seconds.
    EXPECT_EQ(run.err, "warbler-preview: 23.2 seconds, the song once through; it then starts "
                       "again at position 1, row 0\n"
                       "warbler-preview: wrote \"out.vgm\"\n"
                       "warbler-preview: wrote \"sound.wav\"\n");
    EXPECT_TRUE(run.out.empty());
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        files.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"out.vgm", "song.mod", "sound.wav", "stderr.txt",
                                               "stdout.bin"}));

    // The tag names the song and the program.
    const std::vector<std::uint8_t> vgm = testing::readFile(dir.file("out.vgm"));
    ASSERT_GT(vgm.size(), 0x40u);
    // The header stores the tag's offset relative to the field itself, at 0x14, so 0x14 is added
    // to get a position in the file.
    const std::size_t tag = readLe32(vgm.data(), 0x14) + 0x14;
    ASSERT_LT(tag + 12, vgm.size());
    EXPECT_EQ(std::string(vgm.begin() + tag, vgm.begin() + tag + 4), "Gd3 ");
    std::string texts;
    // The strings start after 12 bytes of magic, version and length. They are UTF-16, low byte
    // first. Taking just the low byte is enough for the plain ASCII expected here, and each
    // terminating zero becomes a bar.
    for (std::size_t i = tag + 12; i + 1 < vgm.size(); i += 2)
        texts.push_back(vgm[i] == 0 ? '|' : static_cast<char>(vgm[i]));
    // Eleven strings, each closed by one bar: the title is the first, the system the fifth and the
    // program the tenth. The others are empty and show as bare bars.
    EXPECT_EQ(texts, "Preview test song||||Sega Master System|||||Warbler||");

    // Standard output takes one file; quiet says nothing.
    const CliRun piped = preview(dir, "-q --pal -w - song.mod");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    // The same sound has to come out byte for byte, header sizes included, whether it goes to a
    // named file or to standard output.
    EXPECT_EQ(piped.out, testing::readFile(dir.file("sound.wav")));
    // The report goes to standard error, so it cannot mix with the VGM bytes on standard output.
    EXPECT_NE(preview(dir, "--pal -o - song.mod").err.find("wrote standard output"),
              std::string::npos);

    // A name that a file has already is taken as it is, as every output of the converter is.
    testing::writeFile(dir.file("plain"), {'o', 'l', 'd'});
    EXPECT_EQ(preview(dir, "-q --pal -w plain song.mod").status, 0);
    EXPECT_EQ(testing::readFile(dir.file("plain")), testing::readFile(dir.file("sound.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain.wav")));
}

// The WAV and the VGM file are never one file, which would hold only the one written last.
TEST(PreviewCli, TheWavAndTheVgmFileAreNeverOneFile) {
    ScratchDir dir;
    writeSong(dir, "song.mod", song(1, 0));
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    testing::writeFile(dir.file("old.bin"), old);
    // "-o link" becomes link.vgm, which leads to old.bin. The names differ, so this case is caught
    // only if the files themselves are compared.
    std::filesystem::create_symlink("old.bin", dir.file("link.vgm"));
    const std::string same = "warbler-preview: The WAV file would be the VGM file itself:\n";
    const std::string oneStream = "warbler-preview: only one of the files can be standard "
                                  "output\nTry 'warbler-preview --help'.\n";
    struct Case {
        const char *args;
        std::string err;
    } cases[] = {
        {"-w out.bin -o out.bin song.mod", same + "warbler-preview: \"out.bin\"\n"},
        {"-w ./out.bin --vgm=out.bin song.mod", same + "warbler-preview: \"./out.bin\"\n"},
        {"-w old.bin -o link song.mod", same + "warbler-preview: \"old.bin\"\n"},
        {"-w - -o /dev/stdout song.mod", oneStream},
        // preview() sends standard output to stdout.bin.
        {"-w stdout.bin -o - song.mod", oneStream},
    };
    for (const Case &c : cases) {
        const CliRun run = preview(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_TRUE(run.out.empty()) << c.args;
        // The refusal has to come before either output is opened: old.bin keeps its three bytes,
        // and the listing below shows that no out.bin was made.
        EXPECT_EQ(testing::readFile(dir.file("old.bin")), old) << c.args;
        EXPECT_EQ(testing::folderEntries(dir),
                  (std::vector<std::string>{"link.vgm", "old.bin", "song.mod", "stderr.txt",
                                            "stdout.bin"}))
            << c.args;
    }
    // A device takes both: what it is sent mixes there anyway.
    EXPECT_EQ(preview(dir, "-q -w /dev/null -o /dev/null song.mod").status, 0);
}

TEST(PreviewCli, HowLongTheSongLasts) {
    // `frames` counts from frame 0, the start, so it is one more than the ticks at 50 Hz. A song
    // that ends takes one further frame: 1 + 2 * 64 * 6 + 1 = 770. The -s case rounds down to
    // whole frames: 3 * 3579545 / 59736 = 179.
    struct Case {
        const char *name;
        modbuild::Song module;
        std::string args;
        ConsoleTiming timing;
        std::uint64_t frames;
        bool loops;
        std::string length;
    };
    // On a 50 Hz console a row of speed 6 lasts six frames; on a 60 Hz console the ticks
    // skip every sixth frame: tick t falls on frame t + (t - 1) / 5. Frame 0 is the start.
    const Case cases[] = {
        {"three positions, restart at 1", song(3, 1), "--pal", palTiming, 1 + 3 * 64 * 6, true,
         "23.2 seconds, the song once through; it then starts again at position 1, row 0"},
        {"one position restarting itself", song(1, 0), "--pal", palTiming, 1 + 64 * 6, true,
         "7.7 seconds, the song once through; it then starts again at position 0, row 0"},
        {"restart at the last position", song(3, 2), "--pal", palTiming, 1 + 3 * 64 * 6, true,
         "23.2 seconds, the song once through; it then starts again at position 2, row 0"},
        {"restart at the end: the song ends", song(2, 2), "--pal", palTiming, 1 + 2 * 64 * 6 + 1,
         false, "15.5 seconds, the song to its end"},
        {"the 60 Hz default", song(1, 0), "", ntscTiming, 385 + 384 / 5, true,
         "7.7 seconds, the song once through; it then starts again at position 0, row 0"},
        {"cut by -s", song(3, 1), "-s 3 --ntsc", ntscTiming, 3 * 3579545 / 59736, false,
         "3.0 seconds, cut short by -s"},
    };
    for (const Case &c : cases) {
        ScratchDir dir;
        writeSong(dir, "song.mod", c.module);
        const CliRun run = preview(dir, c.args + " -o song.vgm -w song.wav song.mod");
        ASSERT_EQ(run.status, 0) << c.name << run.err;
        // Only the first line holds the length; the lines naming the written files follow it.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "warbler-preview: " + c.length) << c.name;
        // The WAV data and the VGM header's total at 0x18 must both equal this count, so the two
        // files of one run last equally long.
        const std::uint64_t samples = samplesBeforeFrame(c.frames, c.timing);
        EXPECT_EQ(wavSamples(testing::readFile(dir.file("song.wav"))), samples) << c.name;
        const std::vector<std::uint8_t> vgm = testing::readFile(dir.file("song.vgm"));
        EXPECT_EQ(readLe32(vgm.data(), 0x18), samples) << c.name;
        // The loop offset at 0x1C is 0 in a file without a loop, as for a song that ends or is cut
        // short.
        EXPECT_EQ(readLe32(vgm.data(), 0x1C) != 0, c.loops) << c.name;
        EXPECT_EQ(readLe32(vgm.data(), 0x24), c.timing.framesPerSecond) << c.name;
    }
}

// The one-hour limit is far beyond both songs, so a missed loop would show as a much longer file.
TEST(PreviewCli, ASongThatRestartsWhereItEndsIsPlayedOnceNotToTheCap) {
    ScratchDir dir;
    writeSong(dir, "one.mod", song(1, 0));
    writeSong(dir, "last.mod", song(4, 3));
    // At 60 Hz tick t falls on frame t + (t - 1) / 5; the tick after the last row is the
    // first one not played.
    EXPECT_EQ(preview(dir, "-s 3600 -w one.wav one.mod").status, 0);
    EXPECT_EQ(wavSamples(testing::readFile(dir.file("one.wav"))),
              samplesBeforeFrame(385 + 384 / 5));
    // Four positions have 4 * 64 * 6 = 1536 ticks. Tick 1537 would fall on frame 1537 + 307 =
    // 1844, so frames 0 to 1843 are written, about 31 seconds.
    EXPECT_EQ(preview(dir, "-s 3600 -w last.wav last.mod").status, 0);
    EXPECT_EQ(wavSamples(testing::readFile(dir.file("last.wav"))),
              samplesBeforeFrame(1537 + 1536 / 5));
}

TEST(PreviewCli, ALongWavFileIsWrittenInLittleMemory) {
    // 128 positions of 64 rows at speed 31: 84 minutes; ten of them are 106 MB of sound.
    ScratchDir dir;
    writeSong(dir, "long.mod", song(128, 127, 31));
    const CliRun run = preview(dir, "--pal -s 600 -w - long.mod");
    ASSERT_EQ(run.status, 0) << run.err;
    // 600 * 3546893 / 71364 rounds down to 29820 whole frames.
    EXPECT_EQ(wavSamples(run.out), samplesBeforeFrame(600 * 3546893ull / 71364, palTiming));
    // The size in the header must match the bytes that really arrived, so output that stops early
    // fails here.
    EXPECT_EQ(run.out.size(), 44 + 4 * wavSamples(run.out));
    rusage usage{};
    // This gives the largest peak among the child processes waited for so far, not the last run's
    // alone. The limit below is 64 MB, less than the 106 MB of sound, so a program holding all of
    // it would exceed the limit.
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("largest peak memory of a program run: %ld KB\n", usage.ru_maxrss);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KB at the most for any program this test ran";
}

// The PSG bytes of a VGM file (its 50 dd commands).
std::size_t psgWritesIn(const std::vector<std::uint8_t> &vgm) {
    std::size_t writes = 0;
    for (std::size_t at = 0x40; at < vgm.size();) {
        const std::uint8_t command = vgm[at];
        // The end command stops the walk before the tag, whose bytes are text and not commands.
        if (command == 0x66)
            break;
        writes += command == 0x50 ? 1 : 0;
        // Operands must be stepped over with their command. In 61 66 05, a wait, the 66 would
        // otherwise be taken for the end. Commands other than 50, 4F and 61 count as one byte
        // long.
        at += command == 0x50 || command == 0x4F ? 2 : command == 0x61 ? 3 : 1;
    }
    return writes;
}

// --format extended plays the song tick by tick as TRILLOX does: a vibrato is heard, every
// tick writing the tone channels; the standard format writes a row's values once.
TEST(PreviewCli, TheExtendedFormatPlaysEveryTick) {
    ScratchDir dir;
    modbuild::Song s = song(1, 127);
    // Row 0 keeps the note and the speed; the rows after it carry vibrato alone, with no new note.
    for (std::size_t row = 1; row < 64; ++row)
        s.at(0, row, 0) = {0, 0, 0x4, 0x46};
    writeSong(dir, "song.mod", s);
    ASSERT_EQ(preview(dir, "-q -o standard.vgm song.mod").status, 0);
    const CliRun run = preview(dir, "-q --format extended -o extended.vgm song.mod");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t standard = psgWritesIn(testing::readFile(dir.file("standard.vgm")));
    const std::size_t extended = psgWritesIn(testing::readFile(dir.file("extended.vgm")));
    // The bounds lie far apart: more than 3840 writes here against at most 656 for the standard
    // format, so playing the wrong format fails one of them.
    EXPECT_GT(extended, 64u * 6u * 10u) << "ten writes a tick, six ticks a row";
    EXPECT_LE(standard, 64u * 10u + 16u) << "a row's ten writes, and the start's and end's silence";
}

TEST(PreviewCli, MessagesAndExitStatuses) {
    ScratchDir dir;
    writeSong(dir, "song.mod", song(1, 0));
    // 2000 zero bytes make a file that can be opened but is refused as a module, unlike the
    // missing one.
    testing::writeFile(dir.file("bad.mod"), std::vector<std::uint8_t>(2000, 0));
    struct Case {
        std::string args;
        int status;
        std::string firstLine;
    };
    // Status 2 stands for a wrong command line, 3 for a module that cannot be used and 4 for a
    // missing -c file. The seconds are tried just outside both ends, 0 and 3601, and file
    // extensions are matched whatever their case. An empty `firstLine` means that only the status
    // is checked.
    const Case cases[] = {
        {"", 2, "warbler-preview: no MODULE given"},
        {"song.mod", 2, "warbler-preview: nothing to do: give --play, -w FILE or -o FILE"},
        {"-w - -o - song.mod", 2, "warbler-preview: only one of the files can be standard output"},
        {"-s 0 -w x song.mod", 2, "warbler-preview: SECONDS must be 1 to 3600"},
        {"--seconds=3601 -w x song.mod", 2, "warbler-preview: SECONDS must be 1 to 3600"},
        {"-s 2x -w x song.mod", 2, "warbler-preview: SECONDS must be 1 to 3600"},
        {"-w", 2, "warbler-preview: -w needs a FILE"},
        {"-o x.wav song.mod", 2,
         "warbler-preview: -o writes a VGM file, and \"x.wav\" names a WAV file: give it with -w"},
        {"-w x.VGM song.mod", 2,
         "warbler-preview: -w writes a WAV file, and \"x.VGM\" names a VGM file: give it with -o"},
        {"-w x --vgm=x.Wav song.mod", 2,
         "warbler-preview: -o writes a VGM file, and \"x.Wav\" names a WAV file: give it with -w"},
        {"-s", 2, "warbler-preview: -s needs a number of seconds"},
        {"--loud song.mod", 2, "warbler-preview: unknown option --loud"},
        {"--format=fancy -w x song.mod", 2,
         "warbler-preview: --format takes standard or extended, not \"fancy\""},
        {"-w x a.mod b.mod", 2, "warbler-preview: only one MODULE may be given"},
        {"-w song.mod song.mod", 2,
         "warbler-preview: The output file would be the module file "
         "itself:"},
        {"-w x missing", 3, "warbler-preview: Couldn't open inputfile:"},
        {"-w x bad.mod", 3, ""},
        {"-w x -c missing song.mod", 4, ""},
    };
    for (const Case &c : cases) {
        const CliRun run = preview(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
        if (!c.firstLine.empty()) {
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine) << c.args;
        }
        // "-w x" would create x.wav, so a run that fails, even while reading the module or the -c
        // file, must not have created its output yet. The cases share one folder, so a leftover
        // would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.wav"))) << c.args;
    }
    const CliRun help = preview(dir, "--help");
    EXPECT_EQ(help.status, 0);
    // The 22 characters compared are exactly "Usage: warbler-preview". Help that was asked for
    // goes to standard output with status 0, whereas the errors above go to standard error.
    EXPECT_EQ(std::string(help.out.begin(), help.out.begin() + 22), "Usage: warbler-preview");
    const CliRun version = preview(dir, "--version");
    EXPECT_EQ(std::string(version.out.begin(), version.out.end()),
              "Warbler V1.8 by the Warbler team\n");
}

} // namespace
} // namespace warbler
