/*
 * Cuts a stream of bytes into frames of equal size and hashes each one when its last byte arrives.
 * FrameStream pushes bytes in with feed() from its stdio write callback; FifoFrameReader lets its
 * own thread read straight into space() and then commit(). The collector has no lock, so a FIFO's
 * frames may be looked at only after finish() has joined the thread.
 */
#include "frames.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace fbtest {

namespace {
constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;

// The multiplier is odd, so the product loses nothing of h ^ w, and the shift brings high bits
// down, where the next multiplication can spread them again.
inline uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * MUL;
    return h ^ (h >> 32);
}
}  // namespace

uint64_t frame_hash(std::span<const uint32_t> words) {
    uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                        0x082EFA98EC4E6C89ull};
    const size_t n = words.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        lane[0] = mix(lane[0], words[i]);
        lane[1] = mix(lane[1], words[i + 1]);
        lane[2] = mix(lane[2], words[i + 2]);
        lane[3] = mix(lane[3], words[i + 3]);
    }
    // With 10 words the loop above takes 0 to 7, and words 8 and 9 go to lanes 0 and 1.
    for (; i < n; i++) {
        lane[i % 4] = mix(lane[i % 4], words[i]);
    }
    uint64_t h = n;
    for (const uint64_t l : lane) {
        h = mix(h, l);
    }
    return mix(h, h >> 29);
}

FrameCollector::FrameCollector(size_t frame_bytes, std::set<size_t> keep)
    : current_(frame_bytes / 4), keep_(std::move(keep)) {
    // A frame of 0 bytes would leave space() empty and feed() looping for ever; 6 bytes would be
    // cut to one word.
    if (frame_bytes == 0 || frame_bytes % 4 != 0) {
        throw std::invalid_argument("frame size must be a positive multiple of 4 bytes");
    }
}

std::span<char> FrameCollector::space() {
    auto* bytes = reinterpret_cast<char*>(current_.data());
    return {bytes + filled_, current_.size() * 4 - filled_};
}

// n must not exceed the size of space(). A full frame resets filled_ to 0, so space() is never
// empty between calls and a read into it can return 0 only at end of file.
void FrameCollector::commit(size_t n) {
    filled_ += n;
    if (filled_ < current_.size() * 4) {
        return;
    }
    const size_t index = hashes_.size();
    hashes_.push_back(frame_hash(current_));
    if (keep_.count(index) != 0) {
        kept_[index] = current_;
    }
    filled_ = 0;
}

void FrameCollector::feed(const char* data, size_t n) {
    while (n > 0) {
        const std::span<char> s = space();
        const size_t k = std::min(n, s.size());
        std::memcpy(s.data(), data, k);
        commit(k);
        data += k;
        n -= k;
    }
}

FrameStream::FrameStream(size_t frame_bytes, std::set<size_t> keep)
    : frames_(frame_bytes, std::move(keep)) {
    cookie_io_functions_t io{};
    io.write = &FrameStream::on_write;
    io.seek = &FrameStream::on_seek;
    file_ = fopencookie(this, "wb", io);
    if (file_ == nullptr) {
        throw std::runtime_error("fopencookie failed");
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

FrameStream::~FrameStream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

ssize_t FrameStream::on_write(void* self, const char* data, size_t n) {
    auto* s = static_cast<FrameStream*>(self);
    s->frames_.feed(data, n);
    s->bytes_ += n;
    s->last_write_.assign(data, data + n);
    s->position_ += static_cast<off64_t>(n);
    return static_cast<ssize_t>(n);
}

int FrameStream::on_seek(void* self, off64_t* offset, int whence) {
    auto* s = static_cast<FrameStream*>(self);
    if (whence == SEEK_SET) {
        s->position_ = *offset;
        if (*offset == 0) {
            s->rewinds_++;
        }
    } else if (whence == SEEK_CUR) {
        s->position_ += *offset;
    } else {
        return -1;
    }
    *offset = s->position_;
    return 0;
}

FifoFrameReader::FifoFrameReader(const std::string& path, size_t frame_bytes, std::set<size_t> keep)
    : frames_(frame_bytes, std::move(keep)) {
    if (mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
    }
    // Non-blocking, so that the open succeeds before any writer exists.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd_ < 0) {
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    }
    // A large pipe buffer lets whole-frame writes pass with far fewer switches between the
    // writer and this reader; where the system refuses the size, the default serves.
    for (int size = 16 << 20; size >= (1 << 20); size /= 2) {
        if (fcntl(fd_, F_SETPIPE_SZ, size) >= 0) {
            break;
        }
    }
    // Started last, because run() uses fd_ and frames_ at once.
    thread_ = std::thread([this] { run(); });
}

FifoFrameReader::~FifoFrameReader() {
    if (thread_.joinable()) {
        finish();
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

const FrameCollector& FifoFrameReader::finish() {
    // Set before the join, since run() leaves an idle FIFO only when it sees this flag; set while
    // a writer still pauses, it could end the reading after 50 ms without data.
    writer_done_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    return frames_;
}

void FifoFrameReader::run() {
    // Turns true with the first bytes read, so a program that opens and closes the FIFO without
    // writing does not end the loop by itself.
    bool had_writer = false;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit makes the loop look at writer_done_ even when nothing arrives.
        const int r = poll(&p, 1, 50);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            // Nothing to read: the end, once the writer is known to be gone.
            if (r < 0 || writer_done_) {
                return;
            }
            continue;
        }
        const std::span<char> s = frames_.space();
        const ssize_t k = read(fd_, s.data(), s.size());
        if (k > 0) {
            frames_.commit(static_cast<size_t>(k));
            had_writer = true;
        } else if (k == 0) {
            // No writer holds the FIFO open: it has closed it, or has not opened it yet.
            if (had_writer || writer_done_) {
                return;
            }
            usleep(5000);
        } else if (errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
}

}  // namespace fbtest
