// fbdemo-fbmode: reads the mode of a frame-buffer device and prints the fbdemo command line
// whose frames match it, or says plainly why the device cannot show the frames correctly.
//
//   fbdemo-fbmode [DEVICE]   DEVICE defaults to $FRAMEBUFFER, then /dev/fb0
//
// Exit status: 0 the mode fits, 2 it does not, 1 the device could not be read.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices.h"
#include "fb_mode.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 ||
        (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::printf("usage: fbdemo-fbmode [DEVICE]   (default $FRAMEBUFFER, then /dev/fb0)\n");
        return argc > 2 ? 1 : 0;
    }
    const char* path = argc == 2 ? argv[1] : fbdemo_framebuffer_path();
    // Without blocking: a FIFO would otherwise wait for a writer, and a device for whatever
    // its driver waits on. Only a character device can be a frame buffer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("%s: cannot open: %s\n", path, std::strerror(errno));
        return 1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        std::printf("%s: cannot read what it is: %s\n", path, std::strerror(errno));
        close(fd);
        return 1;
    }
    if (!S_ISCHR(st.st_mode)) {
        std::printf("%s: not a frame-buffer device: %s, not a character device\n", path,
                    file_kind(st.st_mode));
        close(fd);
        return 1;
    }
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        std::printf("%s: not a frame-buffer device: %s\n", path, std::strerror(errno));
        close(fd);
        return 1;
    }
    close(fd);

    const fb_mode_report r = fb_mode_check(var, fix);
    std::printf("%s: %s\n", path, fb_mode_describe(var, fix).c_str());
    if (r.usable) {
        std::printf("fbdemo -D %d %d\n", r.width, r.height);
        return 0;
    }
    std::printf("fbdemo cannot show its frames correctly on %s:\n", path);
    for (const auto& p : r.problems) {
        std::printf("  - %s\n", p.c_str());
    }
    return 2;
}
