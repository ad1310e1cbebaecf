// What the assembler and objcopy print, as messages for the user: one message per message
// of the tool, the scratch copies' names replaced by the user's files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// A scratch copy and the file the user knows it as.
struct CopyName {
    std::string_view copy; // "song.s"
    std::string user;      // "music/song.ASM"
};

// The tools' output cut into messages. A message starts at a line that begins as the tools
// begin theirs ("FILE:LINE: Error: ", "FILE: Assembler messages:", "TOOL: "); any other line
// continues the message before it, its line end kept inside the message, so that text the
// tools quote (a .warning or .print string, a file name) never makes a line of its own.
// A message that begins with a copy's name then begins with the user's name instead; blank
// lines before the first message and at the end of one are left out.
std::vector<std::string> toolMessages(std::string_view output,
                                      std::span<const std::string_view> tools,
                                      std::span<const CopyName> copies);

} // namespace warbler
