/*
 * Looks at the path with stat, opens it without blocking, looks again through the descriptor and
 * only then wraps it in a stdio stream. A refusal for the file's kind sets *kind; a system call
 * that failed leaves its reason in errno.
 */
#include "gfx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

const char* gfx_file_kind(unsigned mode) {
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something else";
}

FILE* gfx_open_regular_file(const char* path, const char* mode, const char** kind) {
    *kind = nullptr;
    struct stat st {};
    if (stat(path, &st) != 0) {
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *kind = gfx_file_kind(st.st_mode);
        return nullptr;
    }
    // Without blocking, and looked at again once open: a FIFO put in the file's place after
    // the first look is refused too, without waiting for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // close may overwrite errno, so the reason is kept across it here and below.
        const int error = errno;
        *kind = S_ISREG(st.st_mode) ? nullptr : gfx_file_kind(st.st_mode);
        close(fd);
        errno = error;
        return nullptr;
    }
    // O_NONBLOCK was wanted only for the open; the stream's reads must be ordinary ones.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    // The descriptor is read-only, so `mode` must be a reading mode. On success the stream owns it
    // and fclose closes both.
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}
