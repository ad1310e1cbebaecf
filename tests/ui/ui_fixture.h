// A fresh in-memory console with the screen opened, for every console test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ui/memory_console.h"
#include "ui/screen.h"

namespace warbler {

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
    }
};

// The whole screen as rows of text, for comparing before and after.
// `count` copies of a piece of UTF-8 text.
inline std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

inline bool sameScreen(const ScreenBuffer &a, const ScreenBuffer &b) {
    return a.cells == b.cells;
}

} // namespace warbler
