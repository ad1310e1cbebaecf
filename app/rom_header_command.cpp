/*
 * Completes the Sega header of a ROM image on disk. The whole image is read into memory and its
 * header completed there, with the region taken from the file name; only when that has worked is a
 * file opened for writing. Each failure goes through one lambda that reports it and gives exit
 * status 1.
 */
#include "app/rom_header_command.h"

#include <cctype>
#include <limits>
#include <vector>

#include "util/command_line.h"
#include "util/files.h"

namespace warbler {

RomRegion regionOfImage(std::string_view name) {
    // Backslash and colon end a folder part as well as the slash, so "C:game.gg" is looked at as
    // "game.gg".
    const std::size_t separator = name.find_last_of("\\:/");
    const std::string_view file =
        separator == std::string_view::npos ? name : name.substr(separator + 1);
    // At least one character must stand before the extension: "a.gg" is a Game Gear name, ".gg"
    // alone is not.
    const bool gameGear = file.size() > 3 && file[file.size() - 3] == '.' &&
                          std::tolower(static_cast<unsigned char>(file[file.size() - 2])) == 'g' &&
                          std::tolower(static_cast<unsigned char>(file.back())) == 'g';
    return gameGear ? RomRegion::internationalGameGear : RomRegion::exportMasterSystem;
}

int completeHeaderInPlace(std::string_view program, const std::string &name) {
    // The reason is a system error number; 0 stands for failures that have none, such as a missing
    // header.
    const auto fail = [&](std::string line, int reason = 0) {
        return reportFailure(program, {1, {std::move(line), ""}, reason});
    };
    std::vector<std::uint8_t> image;
    int error = 0;
    if (!readWholeFile(name, image, std::numeric_limits<std::size_t>::max(), &error))
        return fail("cannot read the image " + quoted(name), error);
    switch (completeSegaHeader(image, regionOfImage(name))) {
    case HeaderResult::noHeader:
        return fail(quoted(name) + " has no \"TMR SEGA\" at $7FF0, so no header to complete");
    case HeaderResult::unnamedSize:
        return fail(quoted(name) + " is " + std::to_string(image.size()) +
                    " bytes, a size its header cannot name (32, 48, 64, 128, 256 or 512 KB)");
    case HeaderResult::completed:
        break;
    }
    ByteFile file;
    if (!createWrite(file, name))
        return fail("cannot write the image " + quoted(name), file.openError);
    writeBytes(file, image.data(), image.size());
    if (!closeFile(file))
        return fail("cannot write the image " + quoted(name), file.writeError);
    return 0;
}

} // namespace warbler
