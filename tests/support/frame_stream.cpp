/*
 * Backs a stdio stream with two callbacks: a seek to byte 0 starts a new frame, and the writes
 * that follow are counted and, for early frames, kept.
 */
#include "frame_stream.h"

#include <cstdio>
#include <stdexcept>

namespace fbtest {

FrameStream::FrameStream(size_t keep_frames) : keep_(keep_frames) {
    cookie_io_functions_t io{};
    io.write = &FrameStream::write_cb;
    io.seek = &FrameStream::seek_cb;
    file_ = fopencookie(this, "wb", io);
    if (file_ == nullptr) {
        throw std::runtime_error("fopencookie failed");
    }
}

FrameStream::~FrameStream() {
    std::fclose(file_);
}

void FrameStream::flush() {
    std::fflush(file_);
}

ssize_t FrameStream::write_cb(void* self, const char* buf, size_t size) {
    auto* s = static_cast<FrameStream*>(self);
    s->bytes_ += size;
    // Bytes before the first seek are counted but belong to no frame. With keep_ at 2, the third
    // frame's bytes are only counted too.
    if (s->presents_ > 0 && static_cast<size_t>(s->presents_) <= s->keep_) {
        s->frames_.back().append(buf, size);
    }
    return static_cast<ssize_t>(size);
}

int FrameStream::seek_cb(void* self, off64_t* offset, int whence) {
    auto* s = static_cast<FrameStream*>(self);
    if (whence == SEEK_SET && *offset == 0) {
        s->presents_++;
        if (static_cast<size_t>(s->presents_) <= s->keep_) {
            s->frames_.emplace_back();
        }
    }
    return 0;
}

}  // namespace fbtest
