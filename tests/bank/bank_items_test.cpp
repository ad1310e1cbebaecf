// How a song or an effect of a sound bank is named on the command line: the id, the module,
// an effect's pattern and the module's own options, settings and preset after "@".
#include <gtest/gtest.h>

#include <string>

#include "bank/bank_items.h"

using namespace warbler;

namespace {

TEST(BankItems, TheIdTheFileThePatternAndTheModulesOwnSettings) {
    struct Case {
        std::string text;
        bool effect;
        BankItemResult result;
        std::string id{}, file{};
        int pattern = -1; // -1: none
        std::string options{}, settings{};
        bool faithful = false;
    };
    using R = BankItemResult;
    const Case cases[] = {
        {"music/title.mod", false, R::ok, "SONG_TITLE", "music/title.mod", -1, "", "", false},
        {"boss=title.mod", false, R::ok, "SONG_BOSS", "title.mod", -1, "", "", false},
        {"fx.mod:12", true, R::ok, "SFX_FX_12", "fx.mod", 12, "", "", false},
        {"jump=fx.mod:0", true, R::ok, "SFX_JUMP", "fx.mod", 0, "", "", false},
        // A song's ":" is part of its file's name.
        {"c:title.mod", false, R::ok, "SONG_C_TITLE", "c:title.mod", -1, "", "", false},
        {"b=t.mod@options=t.CFG@settings=s/t.toml@faithful", false, R::ok, "SONG_B", "t.mod", -1,
         "t.CFG", "s/t.toml", true},
        {"fx.mod:3@faithful@options=a=b.CFG", true, R::ok, "SFX_FX_3", "fx.mod", 3, "a=b.CFG", "",
         true},
        // An "@" that begins none of them belongs to the file's name, as everything before
        // the last one that does.
        {"mail@home/t.mod", false, R::ok, "SONG_T", "mail@home/t.mod", -1, "", "", false},
        {"x@faithful/t.mod@faithful", false, R::ok, "SONG_T", "x@faithful/t.mod", -1, "", "", true},
        {"t.mod@faithfully", false, R::ok, "SONG_T", "t.mod@faithfully", -1, "", "", false},
        {"t.mod@options=", false, R::noSettingsFile},
        {"t.mod@settings=a@settings=b", false, R::repeatedSetting},
        {"t.mod@faithful@faithful", false, R::repeatedSetting},
        {"fx.mod:128", true, R::badPattern},
        {"fx.mod:", true, R::badPattern},
        {"fx.mod:-1", true, R::badPattern},
        {"id=", false, R::noFile},
        {"@faithful", false, R::noFile},
        {"9=t.mod", false, R::ok, "SONG_9", "t.mod", -1, "", "", false},
        {"a b=t.mod", false, R::ok, "SONG_A_B", "t.mod", -1, "", "", false},
    };
    for (const Case &c : cases) {
        BankItemName item;
        ASSERT_EQ(parseBankItem(c.text, c.effect ? "SFX_" : "SONG_", c.effect, item), c.result)
            << c.text;
        if (c.result != R::ok)
            continue;
        EXPECT_EQ(item.id, c.id) << c.text;
        EXPECT_EQ(item.file, c.file) << c.text;
        EXPECT_EQ(item.pattern ? int{*item.pattern} : -1, c.pattern) << c.text;
        EXPECT_EQ(item.options.value_or(""), c.options) << c.text;
        EXPECT_EQ(item.settings.value_or(""), c.settings) << c.text;
        EXPECT_EQ(item.faithful, c.faithful) << c.text;
    }
}

} // namespace
