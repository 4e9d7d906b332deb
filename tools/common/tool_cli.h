// What the tools (fbdemo-fbmode, -sink, -tile, -view, make_pictures) share on their command
// lines: a usage text printed on request, a plain message and status 1 for a failure, whole
// numbers read in full and within bounds, and sizes.
#pragma once

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// The tool's name in its messages; its main() sets it first.
inline const char* tool_name = "fbdemo-tool";

// "TOOL: MESSAGE" on standard error, then the process ends with status 1 at once: a tool's
// other threads (the sink's reader may be blocked in read()) are not waited for, and what
// the tool had not yet written out is dropped.
[[noreturn]] inline void tool_die(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool_name, message.c_str());
    std::fflush(stderr);
    _exit(1);
}

// Whether `arg` asks for the usage (-h or --help).
inline bool tool_wants_help(const char* arg) {
    const std::string a = arg;
    return a == "-h" || a == "--help";
}

// "TOOL VERSION" on standard output and status 0.
[[noreturn]] inline void tool_print_version() {
    std::printf("%s %s\n", tool_name, FBDEMO_VERSION);
    std::exit(0);
}

// The usage, or with --version the version, on standard output and status 0, when the only
// argument asks for it.
inline void tool_answer_help(int argc, char** argv, const char* usage) {
    if (argc == 2 && tool_wants_help(argv[1])) {
        std::fputs(usage, stdout);
        std::exit(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        tool_print_version();
    }
}

// The decimal whole number that is all of `text` (no blank, no sign but a leading minus), if
// it lies within lo .. hi.
inline std::optional<long> tool_whole_number(const char* text, long lo, long hi) {
    long v = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, v);
    if (error != std::errc() || stop != end || stop == text || v < lo || v > hi) {
        return std::nullopt;
    }
    return v;
}

// A size on the command line (a frame's or a tile's width or height): the whole number from 1
// to `most` that is all of `text`; any other text ends the tool with status 1 and
// "TOOL: a size wants a whole number from 1 to MOST, not 'TEXT'".
inline long tool_size(const char* text, long most) {
    const auto v = tool_whole_number(text, 1, most);
    if (!v) {
        tool_die("a size wants a whole number from 1 to " + std::to_string(most) + ", not '" +
                 text + "'");
    }
    return *v;
}
