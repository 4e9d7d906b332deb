#include "fbdemo_output.h"

#include <stdexcept>

namespace fbtest {

namespace {
const std::string kGreen = "\033[32m";
const std::string kRed = "\033[31m";
const std::string kReset = "\033[0m";

std::string verdict(const std::string& colour, const std::string& word) {
    return colour + word + kReset;
}
}  // namespace

std::string resolution_line(int width, int height) {
    return "New resolution " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

std::string console_fail_lines() {
    return "Status:fopen /dev/tty1 [" + verdict(kRed, "FAIL") + "]\n";
}

std::string framebuffer_fail_lines() {
    return "Status:fopen /dev/tty1 [" + verdict(kGreen, "PASS") + "]\n" + "fopen /dev/fb0 [" +
           verdict(kRed, "FAIL") + "]\n";
}

std::string startup_lines(Prologue prologue) {
    std::string s = "Status:fopen /dev/tty1 [" + verdict(kGreen, "PASS") + "]\n";
    s += "fopen /dev/fb0 [" + verdict(kGreen, "PASS") + "]\n";
    s += "String buffer allocation [" + verdict(kGreen, "PASS") + "]\n";
    if (prologue == Prologue::Present) {
        s += "Read Prologue.txt [ " + verdict(kGreen, "PASS") + " ]\n";
        s += "Displaying Prologue.txt [ ONGOING ]\r";
        s += "Displaying Prologue.txt [ " + verdict(kGreen, "COMPLETE") + " ]\n";
    } else {
        s += "Read Prologue.txt [ " + verdict(kRed, "FAILED") + " ]\n";
    }
    s += "Reconf display: Complete\n";
    return s;
}

std::string frame_bitmap_fail_line() {
    return "Frame_bitmap allocation [" + verdict(kRed, "FAIL") + "]\n";
}

ShowOutcome show_outcome_without_pictures() {
    return {"", 0};
}

RunResult run_fbdemo(const DemoDir& d, const std::vector<std::string>& args, const Env& env) {
    Env full = {{"FRAMEBUFFER", d.framebuffer()}, {"FBDEMO_CONSOLE", d.console()}};
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            throw std::invalid_argument(name + " must name a path in a test");
        }
        bool replaced = false;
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

}  // namespace fbtest
