// The keys the lists learned, on a real terminal: the key window, the suggestions with their
// question, one value for the whole list, and Home and End, as tmux delivers them.
#include "e2e_fixture.h"
#include "tests/analysis/analysis_fixture.h"

namespace warbler::testing {
namespace {

bool anyRowHas(const std::vector<std::string> &rows, const std::string &text) {
    for (const std::string &row : rows)
        if (row.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(WarblerSession, TheListKeysOnARealTerminal) {
    writeSong("drums.mod", drumsOnChannelOne());
    startOn("drums");

    choose(6);
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel channels")) << terminal.dump();
    EXPECT_NE(terminal.rows()[3].find("1: [ Channel 3 ]"), std::string::npos) << terminal.dump();

    terminal.press("F1");
    ASSERT_TRUE(terminal.waitForText("Keys: Noise channel channels")) << terminal.dump();
    EXPECT_TRUE(anyRowHas(terminal.rows(), "the suggested channels; asks before changing yours"))
        << terminal.dump();
    terminal.press("Escape");
    ASSERT_TRUE(terminal.waitWhileText("Keys: Noise channel channels")) << terminal.dump();

    // From the defaults the suggestions need no question; a window says what they changed.
    terminal.press("g");
    ASSERT_TRUE(terminal.waitForRow(3, " The suggestions changed 2 patterns")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[6], " Pattern 1: channel 3 -> channel 1") << terminal.dump();
    terminal.press("x");
    ASSERT_TRUE(terminal.waitForRow(4, "2: [ Channel 1 ]")) << terminal.dump();
    EXPECT_NE(terminal.rows()[3].find("1: [ Channel 1 ]"), std::string::npos) << terminal.dump();

    terminal.press("Down");
    terminal.type("0*");
    ASSERT_TRUE(terminal.waitForRow(3, "1: [ Channel 0 ]")) << terminal.dump();
    EXPECT_NE(terminal.rows()[4].find("2: [ Channel 0 ]"), std::string::npos) << terminal.dump();

    // Now they would undo typed values: asked first.
    terminal.press("G");
    ASSERT_TRUE(terminal.waitForText("Fill in the suggestions? (Y/N)")) << terminal.dump();
    terminal.press("y");
    ASSERT_TRUE(terminal.waitForRow(1, "Suggestions")) << terminal.dump();
    terminal.press("x");
    ASSERT_TRUE(terminal.waitForRow(3, "1: [ Channel 1 ]")) << terminal.dump();
    EXPECT_NE(terminal.rows()[4].find("2: [ Channel 1 ]"), std::string::npos) << terminal.dump();
    terminal.press("Escape");
    expectControlCenter();

    // 31 samples: End shows the last, Home the first again.
    choose(4);
    ASSERT_TRUE(terminal.waitForRow(1, "Periodic/white noise")) << terminal.dump();
    terminal.press("End");
    ASSERT_TRUE(terminal.waitFor([](const std::vector<std::string> &r) {
        return anyRowHas(r, "31: ") && !anyRowHas(r, " 1: snare");
    })) << terminal.dump();
    terminal.press("Home");
    ASSERT_TRUE(terminal.waitForRow(3, " 1: snare")) << terminal.dump();
    terminal.press("Escape");
    quit();
}

} // namespace
} // namespace warbler::testing
