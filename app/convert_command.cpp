// The Convert command: output name, overwrite question, the conversion with its progress
// window, and the statistics.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "app/commands.h"
#include "app/file_names.h"
#include "app/program.h"
#include "app/session.h"
#include "core/asm_writer.h"
#include "core/conversion.h"
#include "core/conversion_plan.h"
#include "core/module.h"
#include "core/pattern.h"
#include "core/song_data.h"
#include "extended/conversion.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_window.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

namespace {

// Finishes the "Writing code..." line that convertModule began, then starts the line to which
// showPatternStarted adds its counter. `context` has to be the progress window, since the cast
// cannot check it.
void showCodeWritten(void *context) {
    writeText(" done.");
    nextWindowLine(*static_cast<const Window *>(context));
    writeLine("Converting pattern");
    consolePresent();
}

void showPatternStarted(void *context, std::size_t pattern, std::size_t highestPattern) {
    const Window &window = *static_cast<const Window *>(context);
    // The position is fixed relative to the window's corner, so each call writes over the counter
    // before it instead of adding a line. For a window with x1 = 10 and y1 = 5, pattern 3 of 12
    // puts "3/12..." at column 30, row 8. The offsets must match the place where showCodeWritten
    // leaves "Converting pattern"; a further line of progress text would shift it.
    writeAt(static_cast<std::uint8_t>(window.x1 + 20), static_cast<std::uint8_t>(window.y1 + 3),
            intToText(static_cast<std::int16_t>(pattern)) + "/" +
                intToText(static_cast<std::int16_t>(highestPattern)) + "...");
    consolePresent();
}

// `plan` is null for a conversion made as specified, and is handed on to statisticsLines like
// that. The window stays open until a key is pressed.
void showStatistics(Window &window, const ConversionState &state, const Module &module,
                    const ConversionPlan *plan) {
    openWindow(window);
    startWindowText(window);
    for (const std::string &line : statisticsLines(state, module, plan))
        writeLine(line);
    waitKey();
    closeWindow(window);
}

} // namespace

// Everything that can still stop the command is settled before the progress window opens: the
// name, the overwrite question, then both files. The early returns therefore have no progress
// window to close, and the ones before createText leave an existing output file as it was.
void convertModule(Document &document, Screens &screens) {
    const Module &module = document.module;
    const std::string answer =
        askFileName(screens.outputWindow,
                    "Please type in the filename of the asm output file. The standard extension",
                    "is \".ASM\". Just press RETURN if you want to abort.");
    // Closed before the answer is looked at, so that the abort path leaves no window behind
    // either.
    closeWindow(screens.outputWindow);
    if (isNoAnswer(answer))
        return;
    // The completed name is stored before the checks below, so the document keeps it even when the
    // user then declines to overwrite.
    document.outputName = completeFileName(typedNameToFileName(answer), ".ASM");
    const std::string &outputName = document.outputName;

    if (fileExists(outputName)) {
        // Emptying the module before reading its patterns again would lose it and leave a
        // file of nothing but zeros; no answer to the question can make that useful.
        if (isSameFile(outputName, module.fileName)) {
            showError("The output file would be the module file itself:",
                      "\"" + fileNameForScreen(outputName) + "\"");
            return;
        }
        if (!askYesNo(screens.overwriteWindow, "The outputfile already exists.",
                      "Shall it be overwritten? (Y/N)"))
            return;
    }
    TextFile asmFile;
    if (!createText(asmFile, outputName)) {
        showError("Couldn't open output file:", "\"" + fileNameForScreen(outputName) + "\"");
        return;
    }
    ByteFile moduleFile;
    // The output is already open at this point, so a failure here has to give it up with
    // abandonText before returning.
    if (!openRead(moduleFile, module.fileName)) {
        showError("Couldn't open input file:", fileNameForScreen(module.fileName));
        abandonText(asmFile);
        return;
    }

    Window &progress = screens.progressWindow;
    openWindow(progress);
    startWindowText(progress);
    writeText("Writing code...");
    // Presented now so that the text is on screen while the code is being written, before the
    // first hook is called.
    consolePresent();
    // Both callbacks receive the same progress window, which belongs to `screens` and so outlives
    // the conversion.
    ConversionHooks hooks;
    hooks.codeWritten = showCodeWritten;
    hooks.context = &progress;
    hooks.patterns = {showPatternStarted, &progress};
    TextSink out = fileSink(asmFile);
    // The extended format takes its own path and returns before the standard statistics. It works
    // from document.moduleBytes and gets no hooks, so the window keeps showing "Writing code..."
    // throughout. moduleFile is not read here but is open, and is closed together with the output.
    if (document.settings.format == SongDataFormat::extended) {
        // The extended song, for TRILLOX.INC, from the module's bytes as they were read.
        const extended::EncodedSong song = extended::runExtendedConversion(
            out, module, document.options, document.moduleBytes, currentDate(),
            extended::encoderSettingsFor(module, document.moduleBytes, document.options,
                                         document.settings));
        if (!closeConversionFiles(asmFile, moduleFile))
            showError("There was an error while creating the output file.", "");
        closeWindow(progress);
        const std::vector<std::string> lines = {extended::extendedSizeLine(song)};
        showTextWindow("Converting completed", lines);
        return;
    }
    // The conversion settings as F2 and P left them; the defaults convert as specified.
    std::optional<ConversionPlan> plan;
    // The plan stays empty for settings that equal the specified conversion, and runConversion
    // then gets a null pointer. Otherwise it is made from the bytes in memory, while runConversion
    // is also given the opened module file. The plan has to live until showStatistics, which uses
    // it again.
    if (!isSpecifiedConversion(document.settings))
        plan = planFromBytes(module, document.moduleBytes, document.options, document.settings);
    const ConversionState state = runConversion(out, moduleFile, module, document.options,
                                                currentDate(), hooks, plan ? &*plan : nullptr);
    // The close empties the last of the file to the device, so it comes before the verdict.
    if (!closeConversionFiles(asmFile, moduleFile))
        showError("There was an error while creating the output file.", "");
    closeWindow(progress);

    showStatistics(screens.statsWindow, state, module, plan ? &*plan : nullptr);
}

} // namespace warbler
