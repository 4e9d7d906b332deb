/*
 * Builds the text that a run of the demo is expected to print and starts the real program on the
 * files of a temporary directory. The text functions share the coloured verdict words, and the
 * loading lines are computed from the picture files in the directory, so those files must be in
 * place first. Every run goes through run_fbdemo, which settles the environment and hands over to
 * run_program. Input for which no expected text can be built throws std::invalid_argument.
 */
#include "fbdemo_output.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fbtest {

namespace {
const std::string ANSI_GREEN = "\033[32m";
const std::string ANSI_RED = "\033[31m";
const std::string ANSI_RESET = "\033[0m";

std::string verdict(const std::string& color, const std::string& word) {
    // The reset follows the word directly, so the brackets and blanks that callers add around it
    // stay uncoloured.
    return color + word + ANSI_RESET;
}
}  // namespace

std::string resolution_line(int width, int height) {
    return "New resolution " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

std::string console_fail_lines(const std::string& path, const std::string& why) {
    return "Status:fopen /dev/tty1 [" + verdict(ANSI_RED, "FAIL") + "]\n" + path + ": " + why +
           "\n";
}

std::string framebuffer_fail_lines(const std::string& path, const std::string& why) {
    return "Status:fopen /dev/tty1 [" + verdict(ANSI_GREEN, "PASS") + "]\n" + "fopen /dev/fb0 [" +
           verdict(ANSI_RED, "FAIL") + "]\n" + path + ": " + why + "\n";
}

std::string startup_lines(Prologue prologue) {
    std::string s = "Status:fopen /dev/tty1 [" + verdict(ANSI_GREEN, "PASS") + "]\n";
    s += "fopen /dev/fb0 [" + verdict(ANSI_GREEN, "PASS") + "]\n";
    s += "String buffer allocation [" + verdict(ANSI_GREEN, "PASS") + "]\n";
    if (prologue == Prologue::Present) {
        s += "Read Prologue.txt [ " + verdict(ANSI_GREEN, "PASS") + " ]\n";
        // Ends in a carriage return: a terminal overwrites this line with the next one, but
        // captured output holds both, so both belong to the expected text.
        s += "Displaying Prologue.txt [ ONGOING ]\r";
        s += "Displaying Prologue.txt [ " + verdict(ANSI_GREEN, "COMPLETE") + " ]\n";
    } else {
        s += "Read Prologue.txt [ " + verdict(ANSI_RED, "FAILED") + " ]\n";
    }
    s += "Reconf display: Complete\n";
    return s;
}

std::string frame_bitmap_fail_lines(int width, int height, const std::string& because) {
    std::string s = "Frame_bitmap allocation [" + verdict(ANSI_RED, "FAIL") + "]\n";
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Tested before the multiplication, since a negative side cast to uint64_t would turn into a
    // huge byte count.
    if (width <= 0 || height <= 0) {
        return s + "Frame_bitmap: " + size + " is no frame: a frame has at least 1 x 1 pixels\n";
    }
    const uint64_t bytes =
        uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Rounds up to whole MiB: 800 x 600 pixels are 1920000 bytes, about 1.83 MiB, and are printed
    // as 2 MiB.
    const uint64_t mib = (bytes + (1u << 20) - 1) >> 20;
    s += "Frame_bitmap: " + size + " need " + std::to_string(bytes) + " bytes (" +
         std::to_string(mib) + " MiB), ";
    if (bytes > INT32_MAX) {
        return s + "more than the 2147483647 bytes that one buffer may have\n";
    }
    // The limit that was exceeded cannot be worked out from the size, so the caller has to supply
    // it.
    if (because.empty()) {
        throw std::invalid_argument("a frame that one buffer may hold fails only for a reason");
    }
    return s + because + "\n";
}

std::string loader_lines(const std::string& dir, const std::string& name) {
    std::string s = "File " + name + "\n";
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) {
        return s;
    }
    unsigned char h[54] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (in.gcount() != sizeof h) {
        throw std::invalid_argument(name + ": shorter than the two BMP headers");
    }
    // The fields are put together low byte first, so the host's byte order and alignment do not
    // matter: the bytes 0x42 0x4D at offset 0 give 0x4d42.
    const auto u16 = [&](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8); };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const auto i32 = [&](int at) { return static_cast<int32_t>(u32(at)); };
    const int32_t width = i32(18), height = i32(22);
    // Four bytes per pixel, whatever depth the file has: 640 x 480 gives 1228800, printed below as
    // 0x12c000 and as 1228800.
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (width <= 0 || height <= 0 || bytes > INT32_MAX) {
        throw std::invalid_argument(name + ": not a picture that the program can load");
    }
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "size of bmp_fileheader: 14\n"
                  "size of bmp_info_header: 40\n"
                  "bmp.type:     0x%x\n"
                  "bmp.size:     0x%x\n"
                  "bmp.reserved: 0x%x\n"
                  "bmp.offset:   0x%x\n"
                  "bmp.height:  %i\n"
                  "bmp.width:   %i\n"
                  "buffer size:   0x%x\n"
                  "buffer size:     %i\n",
                  u16(0), u32(2), u32(6), u32(10), height, width, static_cast<unsigned>(bytes),
                  static_cast<int>(bytes));
    return s + buf;
}

std::string loading_lines(const std::string& dir) {
    std::string s = "Loading graphics [ ONGOING ]\r";
    s += loader_lines(dir, "Welcome.bmp");
    s += loader_lines(dir, "Ending.bmp");
    s += loader_lines(dir, "Tiles_1.bmp");
    // The tiles alone decide the verdict; a missing Welcome.bmp or Ending.bmp only shortens its
    // own part to the "File" line.
    const bool tiles = std::ifstream(dir + "/Tiles_1.bmp").good();
    if (!tiles) {
        s += "Tiles_1.bmp: cannot open it in " + std::filesystem::canonical(dir).string() +
             ": No such file or directory\n";
    }
    s += "Loading graphics [ " +
         (tiles ? verdict(ANSI_GREEN, "COMPLETE") : verdict(ANSI_RED, "FAILED")) + " ]\n";
    return s;
}

ShowOutcome show_outcome_without_pictures(const std::string& dir) {
    return {loading_lines(dir), 1};
}

RunResult run_fbdemo(const DemoDir& d, const std::vector<std::string>& args, const Env& env) {
    Env full = {{"FRAMEBUFFER", d.framebuffer()}, {"FBDEMO_CONSOLE", d.console()}};
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            throw std::invalid_argument(name + " must name a path in a test");
        }
        bool replaced = false;
        // Replaces the default in place, because run_program passes on each entry it gets and a
        // name given twice would be ambiguous to the program.
        for (auto& entry : full) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) {
            full.emplace_back(name, value);
        }
    }
    return run_program(FBDEMO_BIN, args, d.dir.path(), full);
}

void stage_show(const DemoDir& d) {
    for (const char* name : {"Prologue.txt", "Welcome.bmp", "Ending.bmp", "Tiles_1.bmp"}) {
        // copy_file throws when the source is missing or the target exists, so a directory can be
        // staged only once.
        std::filesystem::copy_file(std::string(FBDEMO_BINARY_DIR "/run/") + name, d.dir.file(name));
    }
}

FrameCollector plain_show_frames(int width, int height, const std::set<size_t>& keep) {
    DemoDir plain;
    stage_show(plain);
    // Constructed before the program starts, so that the FIFO already stands at the frame-buffer
    // path when the program opens it.
    FifoFrameReader frames(plain.framebuffer(), size_t(width) * height * 4, keep);
    const auto run = run_fbdemo(plain, {"-D", std::to_string(width), std::to_string(height)});
    const FrameCollector& got = frames.finish();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. The
    // frames are returned as a copy, since the reader that owns them ends here.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return got;
}

}  // namespace fbtest
