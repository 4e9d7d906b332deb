// Catching the frames that a scene or the whole program presents: a stream in memory for
// scenes called in-process, and a reader of a FIFO that the program uses as its frame buffer.
// Both cut the bytes into frames of a fixed size, hash every frame and keep chosen ones whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fbtest {

// A fast 64-bit hash of a frame's pixel words (four independent multiply-xorshift lanes,
// folded together with the word count). It detects changes; it is not cryptographic.
uint64_t frame_hash(std::span<const uint32_t> words);

// Cuts a byte stream into frames of frame_bytes (a multiple of 4) and hashes each.
class FrameCollector {
  public:
    explicit FrameCollector(size_t frame_bytes, std::set<size_t> keep = {});

    void feed(const char* data, size_t n);
    // The free part of the frame being filled, for reading into it directly; then commit(n).
    std::span<char> space();
    void commit(size_t n);

    size_t count() const { return hashes_.size(); }
    const std::vector<uint64_t>& hashes() const { return hashes_; }
    // Bytes of an unfinished frame at the end of the stream (0 when it ended on a frame).
    size_t partial_bytes() const { return filled_; }
    // A frame kept whole (its index was in keep); throws std::out_of_range otherwise.
    const std::vector<uint32_t>& frame(size_t index) const { return kept_.at(index); }

  private:
    std::vector<uint32_t> current_;
    size_t filled_ = 0;
    std::set<size_t> keep_;
    std::vector<uint64_t> hashes_;
    std::map<size_t, std::vector<uint32_t>> kept_;
};

// A write-only stream in memory (unbuffered, so every fwrite arrives as one write) whose bytes
// go to a FrameCollector. It counts the repositionings to offset 0, one per presented frame.
class FrameStream {
  public:
    explicit FrameStream(size_t frame_bytes, std::set<size_t> keep = {});
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    FILE* file() const { return file_; }
    const FrameCollector& frames() const { return frames_; }
    size_t rewinds() const { return rewinds_; }
    size_t bytes() const { return bytes_; }
    // The bytes of the last write call.
    const std::vector<uint8_t>& last_write() const { return last_write_; }

  private:
    static ssize_t on_write(void* self, const char* data, size_t n);
    static int on_seek(void* self, off64_t* offset, int whence);

    FrameCollector frames_;
    FILE* file_ = nullptr;
    size_t rewinds_ = 0;
    size_t bytes_ = 0;
    std::vector<uint8_t> last_write_;
    off64_t position_ = 0;
};

// Makes a FIFO at path and reads it on a thread of its own, so that a program given the path
// as its frame buffer can write its frames while the test waits for it. Opened before the
// program starts, the FIFO lets the program's open succeed at once.
class FifoFrameReader {
  public:
    FifoFrameReader(const std::string& path, size_t frame_bytes, std::set<size_t> keep = {});
    ~FifoFrameReader();
    FifoFrameReader(const FifoFrameReader&) = delete;
    FifoFrameReader& operator=(const FifoFrameReader&) = delete;

    // Call after the writing program has ended: reads what is left and stops the thread.
    const FrameCollector& finish();

  private:
    void run();

    FrameCollector frames_;
    int fd_ = -1;
    std::atomic<bool> writer_done_{false};
    std::thread thread_;
};

}  // namespace fbtest
