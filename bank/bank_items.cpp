/*
 * Parses the text of one bank entry into an id, a module file, a pattern and settings.
 * parseBankItem first lets takeSettings cut the recognised "@" parts off the end, then splits what
 * remains at "=" and ":", and last builds the id and checks it. On an error the item may be partly
 * filled.
 */
#include "bank/bank_items.h"

#include <charconv>
#include <utility>

#include "bank/sound_bank.h"
#include "core/song_only.h"

namespace warbler {

namespace {

constexpr unsigned highestPattern = 127;

// Takes the module's own settings off the end of `text`, the last first.
BankItemResult takeSettings(std::string_view &text, BankItemName &item) {
    for (std::size_t at = text.rfind('@'); at != std::string_view::npos; at = text.rfind('@')) {
        const std::string_view part = text.substr(at + 1);
        std::optional<std::string> *file = nullptr;
        std::string_view key;
        for (const auto &[name, where] :
             {std::pair{"options=", &item.options}, std::pair{"settings=", &item.settings}})
            if (part.starts_with(name)) {
                file = where;
                key = name;
            }
        if (file == nullptr && part != "faithful")
            break;
        if (file == nullptr ? item.faithful : file->has_value())
            return BankItemResult::repeatedSetting;
        if (file == nullptr)
            item.faithful = true;
        else if (part.size() == key.size())
            return BankItemResult::noSettingsFile;
        else
            *file = std::string(part.substr(key.size()));
        text = text.substr(0, at);
    }
    return BankItemResult::ok;
}

} // namespace

std::string fileStem(std::string_view file) {
    const std::size_t slash = file.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".mod" stays whole, while "a.b.mod" gives "a.b".
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

BankItemResult parseBankItem(std::string_view text, std::string_view prefix, bool effect,
                             BankItemName &item) {
    item = {};
    if (const BankItemResult taken = takeSettings(text, item); taken != BankItemResult::ok)
        return taken;
    std::string_view file = text;
    std::string_view id;
    // The settings taken off above can no longer lend their "=" to this search for the first one.
    if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        id = text.substr(0, equals);
        file = text.substr(equals + 1);
    }
    if (const std::size_t colon = file.rfind(':'); effect && colon != std::string_view::npos) {
        const std::string_view number = file.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // Comparing end with the end of the text refuses trailing characters, as in "3x", and the
        // upper limit lets the value fit the eight bits it is cast to.
        if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
            value > highestPattern)
            return BankItemResult::badPattern;
        item.pattern = static_cast<std::uint8_t>(value);
        file = file.substr(0, colon);
    }
    if (file.empty())
        return BankItemResult::noFile;
    item.file = std::string(file);
    item.id = bankId(prefix, id.empty() ? fileStem(file) : id);
    // Patterns 3 and 4 of one file get default ids ending in "_3" and "_4", which keeps them
    // distinct; an id given in the text gets no suffix.
    if (item.pattern && id.empty())
        item.id += "_" + std::to_string(*item.pattern);
    return isAssemblerName(item.id) ? BankItemResult::ok : BankItemResult::badId;
}

} // namespace warbler
