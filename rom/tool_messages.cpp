/*
 * Walks the output line by line, opening a message or adding to the last one. Lines are tested as
 * the tools printed them, before a copy's name is exchanged.
 */
#include "rom/tool_messages.h"

#include <algorithm>

namespace warbler {

namespace {

// What follows "FILE: " or "FILE:LINE: " in a message of GNU as.
constexpr std::string_view messageKinds[] = {
    "Error: ", "Warning: ", "Fatal error: ", "Info: ", "Assembler messages:"};

bool startsMessage(std::string_view line, std::span<const std::string_view> tools) {
    for (const std::string_view tool : tools)
        if (line.starts_with(tool) && line.substr(tool.size()).starts_with(":"))
            return true;
    // In "song.s:12: Error: x" the first colon has no space after it, so the search stops behind
    // the 12 and leaves "Error: x".
    const std::size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    const std::string_view rest = line.substr(colon + 2);
    return std::any_of(std::begin(messageKinds), std::end(messageKinds),
                       [&](std::string_view kind) { return rest.starts_with(kind); });
}

// Requiring the colon keeps a longer name with the same beginning from matching.
std::string namedForUser(std::string_view line, std::span<const CopyName> copies) {
    for (const CopyName &name : copies)
        if (line.starts_with(name.copy) && line.substr(name.copy.size()).starts_with(":"))
            return name.user + std::string(line.substr(name.copy.size()));
    return std::string(line);
}

} // namespace

std::vector<std::string> toolMessages(std::string_view output,
                                      std::span<const std::string_view> tools,
                                      std::span<const CopyName> copies) {
    std::vector<std::string> messages;
    while (!output.empty()) {
        // A last line without a line end runs to the end of the output.
        const std::size_t end = std::min(output.find('\n'), output.size());
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(std::min(end + 1, output.size()));
        if (messages.empty() && line.empty())
            continue; // as starts some messages with a line end
        // The first line that is not blank opens a message whatever it says, so back() below has
        // one to extend.
        if (messages.empty() || startsMessage(line, tools))
            messages.push_back(namedForUser(line, copies));
        else
            messages.back() += "\n" + std::string(line);
    }
    for (std::string &message : messages)
        while (message.ends_with('\n'))
            message.pop_back();
    return messages;
}

} // namespace warbler
