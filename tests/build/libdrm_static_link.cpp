// Links libdrm's static archive into a program of the ARMv6 build and calls into it: asked for
// the driver of a file that is no DRM device (a scratch file named on the command line, never
// a device of the machine), libdrm must answer that there is none.
#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: libdrm_static_link FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    drmVersionPtr version = drmGetVersion(fd);
    close(fd);
    if (version != nullptr) {
        std::printf("%s: a DRM device of driver %s\n", argv[1], version->name);
        drmFreeVersion(version);
        return 1;
    }
    std::printf("%s: no DRM device, as libdrm says\n", argv[1]);
    return 0;
}
