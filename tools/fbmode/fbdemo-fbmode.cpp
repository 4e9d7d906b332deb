// fbdemo-fbmode: reads the mode of a frame-buffer device and prints the fbdemo command line
// whose frames match it, or says plainly why the device cannot show the frames correctly and
// how to change its mode.
//
//   fbdemo-fbmode [DEVICE]          DEVICE defaults to $FRAMEBUFFER, then /dev/fb0
//   fbdemo-fbmode --dump [DEVICE]   prints the mode as name=value lines
//   fbdemo-fbmode --mode FILE       judges a mode written by --dump (on another machine)
//
// Exit status: 0 the mode fits, 2 it does not, 1 the device or file could not be read.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "devices.h"
#include "fb_mode.h"

namespace {

const char USAGE[] =
    "usage: fbdemo-fbmode [--dump] [DEVICE]   (default $FRAMEBUFFER, then /dev/fb0)\n"
    "       fbdemo-fbmode --mode FILE         (a mode written by --dump)\n";

const char* file_kind(mode_t mode) {
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    return "something else";
}

// Reads the mode of a device; false after saying why it could not.
bool read_device(const char* path, fb_var_screeninfo& var, fb_fix_screeninfo& fix) {
    // Without blocking: a FIFO would otherwise wait for a writer, and a device for whatever
    // its driver waits on. Only a character device can be a frame buffer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool read = false;
    if (fstat(fd, &st) != 0) {
        std::printf("%s: cannot read what it is: %s\n", path, std::strerror(errno));
    } else if (!S_ISCHR(st.st_mode)) {
        std::printf("%s: not a frame-buffer device: %s, not a character device\n", path,
                    file_kind(st.st_mode));
    } else if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 ||
               ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        std::printf("%s: not a frame-buffer device: %s\n", path, std::strerror(errno));
    } else {
        read = true;
    }
    close(fd);
    return read;
}

bool read_mode_file(const char* path, fb_var_screeninfo& var, fb_fix_screeninfo& fix) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::printf("%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!fb_mode_parse(text.str(), var, fix, error)) {
        std::printf("%s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

// The name of a device under /sys/class/graphics: "fb1" for /dev/fb1, else "fb0".
std::string sysfs_name(const std::string& path) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    const bool fbn = base.size() > 2 && base.compare(0, 2, "fb") == 0 &&
                     base.find_first_not_of("0123456789", 2) == std::string::npos;
    return fbn ? base : "fb0";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fputs(USAGE, stdout);
        return argc == 2 ? 0 : 1;
    }
    const bool dump = first == "--dump";
    const bool from_file = first == "--mode";
    const int operands = argc - 1 - ((dump || from_file) ? 1 : 0);
    if (operands > 1 || (from_file && operands != 1) ||
        (!dump && !from_file && !first.empty() && first[0] == '-')) {
        std::fputs(USAGE, stdout);
        return 1;
    }
    const char* path = operands == 1 ? argv[argc - 1] : fbdemo_framebuffer_path();

    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (!(from_file ? read_mode_file(path, var, fix) : read_device(path, var, fix))) {
        return 1;
    }
    if (dump) {
        std::fputs(fb_mode_dump(var, fix).c_str(), stdout);
        return 0;
    }

    const fb_mode_report r = fb_mode_check(var, fix, sysfs_name(path));
    std::printf("%s: %s\n", path, fb_mode_describe(var, fix).c_str());
    if (r.usable) {
        if (!r.note.empty()) {
            std::printf("note: %s\n", r.note.c_str());
        }
        std::printf("fbdemo -D %d %d\n", r.width, r.height);
        return 0;
    }
    std::printf("fbdemo cannot show its frames correctly on %s:\n", path);
    for (const auto& p : r.problems) {
        std::printf("  - %s\n    fix: %s\n", p.reason.c_str(), p.fix.c_str());
    }
    return 2;
}
