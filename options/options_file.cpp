/*
 * Loads and saves the option record as a header block followed by the raw field bytes, and words
 * the outcome for the user. Loading, saving and the compile-time size checks all walk the fields
 * through eachField, so the file's order is laid down once. The header text tells the two forms
 * apart; loading takes either, saving writes the newer. readOptionsFile and writeOptionsFile close
 * the file they are given, whatever the outcome.
 */
#include "options/options_file.h"

#include <array>
#include <cstdint>
#include <string>

#include "util/files.h"

namespace warbler {

namespace {

// One file operation per field, in the order of the file.
template <typename Options, typename Transfer>
constexpr void eachField(Options &options, bool newForm, Transfer transfer) {
    // This order is the file format. Swapping two fields of equal size would still pass the size
    // checks below but misread existing files.
    transfer(options.noiseType.data(), options.noiseType.size());
    transfer(options.sampleVolume.data(), options.sampleVolume.size());
    transfer(options.noiseChannelSource.data(), options.noiseChannelSource.size());
    transfer(options.noiseFrequencyMethod.data(), options.noiseFrequencyMethod.size());
    transfer(&options.vdpCode, 1);
    transfer(&options.playerCallMode, 1);
    transfer(&options.changeEqualVolumes, 1);
    transfer(&options.disableNoiseLongTones, 1);
    // The older form ends here, so after such a load the stereo fields keep their defaults.
    if (!newForm)
        return;
    transfer(&options.gameGearStereo, 1);
    transfer(options.stereoMask.data(), options.stereoMask.size());
}

// The bytes after the header block in either form.
constexpr std::size_t fieldBytes(bool newForm) {
    // Serves only to give eachField its array sizes; the lambda adds up the counts and ignores the
    // pointers.
    OptionSet options{};
    std::size_t total = 0;
    eachField(options, newForm, [&](std::uint8_t *, std::size_t count) { total += count; });
    return total;
}
// The fields take 31 + 31 + 128 + 128 + 4 = 322 bytes, and 9 more in the newer form, which leaves
// 255 for the header block in both.
static_assert(optionsHeaderBlockBytes + fieldBytes(true) == 586, "the newer form's size");
static_assert(optionsHeaderBlockBytes + fieldBytes(false) == 577, "the older form's size");

} // namespace

OptionsLoadResult loadOptionsFile(std::string_view fileName, OptionSet &options) {
    ByteFile file;
    if (!openRead(file, fileName))
        return OptionsLoadResult::cannotOpen;
    return readOptionsFile(file, options);
}

OptionsLoadResult readOptionsFile(ByteFile &file, OptionSet &options) {
    std::array<char, optionsHeaderBlockBytes> block{};
    const std::size_t got = readBytes(file, block.data(), block.size());
    // The places the file did not fill count as blanks.
    for (std::size_t i = got; i < optionsHeaderNew.size(); ++i)
        block[i] = ' ';
    const std::string_view candidate(block.data(), optionsHeaderNew.size());
    const bool newForm = candidate == optionsHeaderNew;
    // Only the header text is compared; the rest of the block is skipped unchecked. The older
    // header can match only if it is as long as the newer one.
    if (!newForm && candidate != optionsHeaderOld) {
        closeFile(file);
        return OptionsLoadResult::badHeader;
    }

    // Done only once the header is accepted, so a file of another kind leaves the caller's options
    // untouched.
    resetOptions(options);
    // A field that the file ends inside keeps the bytes that were there and its defaults
    // after them.
    eachField(options, newForm, [&](std::uint8_t *field, std::size_t count) {
        // patternSlots is the size of the longest field; a longer one would need a larger buffer.
        std::array<std::uint8_t, patternSlots> bytes{};
        const std::size_t fieldBytes = readBytes(file, bytes.data(), count);
        for (std::size_t i = 0; i < fieldBytes; ++i)
            field[i] = bytes[i];
    });
    // By now the options hold whatever arrived over the defaults, so after readFailed they are no
    // longer the caller's earlier values.
    const bool complete = !file.failed; // only read: its close cannot lose anything
    closeFile(file);
    return complete ? OptionsLoadResult::ok : OptionsLoadResult::readFailed;
}

OptionsSaveResult saveOptionsFile(std::string_view fileName, const OptionSet &options) {
    ByteFile file;
    if (!createWrite(file, fileName))
        return OptionsSaveResult::cannotCreate;
    return writeOptionsFile(file, options);
}

OptionsSaveResult writeOptionsFile(ByteFile &file, const OptionSet &options) {
    std::array<char, optionsHeaderBlockBytes> block{};
    // The block starts out zeroed, so the bytes after the header text are written as zeros.
    optionsHeaderNew.copy(block.data(), optionsHeaderNew.size());
    writeBytes(file, block.data(), block.size());
    // Here eachField is instantiated for a const record and so hands out const pointers.
    eachField(options, true, [&](const std::uint8_t *field, std::size_t count) {
        writeBytes(file, field, count);
    });
    // No write is checked on its own; the result of the close decides for the whole file.
    return closeFile(file) ? OptionsSaveResult::ok : OptionsSaveResult::writeFailed;
}

namespace {

const std::string transferFailedText = "There was an error while creating the config file.";

} // namespace

MessageLines optionsLoadMessage(OptionsLoadResult result, std::string_view fileName) {
    switch (result) {
    case OptionsLoadResult::ok:
        return {};
    case OptionsLoadResult::cannotOpen:
        return {"Couldn't open config file:", std::string(fileName)};
    case OptionsLoadResult::badHeader:
        return {"Config file is corrupt or made by a newer version of Warbler. Get the latest",
                "version from the Warbler project page; questions go to the Warbler team."};
    case OptionsLoadResult::readFailed:
        return {transferFailedText, ""};
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new result lacks its message.
    return {};
}

MessageLines optionsSaveMessage(OptionsSaveResult result, std::string_view fileName) {
    switch (result) {
    case OptionsSaveResult::ok:
        return {};
    case OptionsSaveResult::cannotCreate:
        return {"Couldn't open config file:", std::string(fileName)};
    case OptionsSaveResult::writeFailed:
        return {transferFailedText, ""};
    }
    return {};
}

} // namespace warbler
