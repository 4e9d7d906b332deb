// A stream that stands in for the frame-buffer device: it counts the presentations (each a
// positioning at byte 0) and the bytes written, and keeps the first few frames.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fbtest {

class FrameStream {
  public:
    explicit FrameStream(size_t keep_frames = 0);
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    FILE* file() const { return file_; }
    // Pushes out what the stream still buffers; call before looking at the counts.
    void flush();
    // How many times the stream was positioned at byte 0.
    int presents() const { return presents_; }
    // All bytes written, and those written after each positioning (the first keep_frames).
    size_t bytes() const { return bytes_; }
    const std::vector<std::string>& frames() const { return frames_; }

  private:
    static ssize_t write_cb(void* self, const char* buf, size_t size);
    static int seek_cb(void* self, off64_t* offset, int whence);

    FILE* file_ = nullptr;
    size_t keep_ = 0;
    int presents_ = 0;
    size_t bytes_ = 0;
    std::vector<std::string> frames_;
};

}  // namespace fbtest
