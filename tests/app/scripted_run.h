// A whole run of the interactive program on the in-memory console, driven by scripted keys,
// with the pictures it showed to check afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/program.h"
#include "app/session.h"
#include "audio/memory_output.h"
#include "tests/engine/fixtures.h"
#include "ui/memory_console.h"

namespace warbler {

// A whole run on the in-memory console with the keys of `script`.
struct ScriptedRun : ::testing::Test {
    testing::ScratchDir dir;
    ScreenBuffer before;
    // For a test that listens (memoryOutput(out) as the session's output): declared before
    // the session, as audio/playback.h asks, so that it outlives the session's playback.
    MemoryOutput out;
    Session session;

    void SetUp() override {
        resetMemoryConsole();
        for (std::size_t i = 0; i < before.cells.size(); ++i)
            before.cells[i] =
                Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i % 256)};
        setMemoryConsoleStart(ConsoleStart{3, 7, 0x1E}, before);
    }
    std::string song(const modbuild::Song &s) const {
        testing::writeFile(dir.file("song.mod"), modbuild::build(s));
        return dir.file("song.mod");
    }
    void expectRestored() const {
        EXPECT_FALSE(memoryConsoleIsOpen());
        EXPECT_EQ(screen.cells, before.cells);
        EXPECT_EQ(memoryCursor(), (ConsoleCursor{3, 7, true}));
        EXPECT_EQ(textColor, 0x1E);
        EXPECT_EQ(scriptedKeysLeft(), 0u);
    }
    const ScreenBuffer &firstShownWith(int row, const std::string &text) const {
        for (const PresentedPicture &picture : presentedPictures())
            if (rowText(picture.screen, row).find(text) != std::string::npos)
                return picture.screen;
        ADD_FAILURE() << "never shown: " << text;
        return screen;
    }
    // The last picture shown whose row holds the text.
    const ScreenBuffer &lastShownWith(int row, const std::string &text) const {
        const auto &pictures = presentedPictures();
        for (std::size_t i = pictures.size(); i-- > 0;)
            if (rowText(pictures[i].screen, row).find(text) != std::string::npos)
                return pictures[i].screen;
        ADD_FAILURE() << "never shown: " << text;
        return screen;
    }
    // The picture shown at the `n`-th key read from the end (0: the last one); the very
    // last picture is the screen put back at the end.
    const ScreenBuffer &shownBeforeKey(std::size_t fromEnd) const {
        const auto &pictures = presentedPictures();
        return pictures[pictures.size() - 2 - fromEnd].screen;
    }
};

} // namespace warbler
