#pragma once

#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

// An animated GIF written frame by frame through giflib's low-level interface, so no frame is kept
// once it is written: a global colour table, the looping extension, and full-size frames of palette
// indices, each with its own delay. Writes to a descriptor it does not own. One owner.
class GifEncoder {
public:
    enum class Failure {
        none,
        refused, // giflib refused a step (not a write)
        write,   // the descriptor did not take the bytes
    };

    // `colors`: at most 256 (the table is padded to a power of two); `loopCount` 0 loops for ever.
    GifEncoder(int fd, int width, int height, const std::vector<QRgb>& colors, int loopCount = 0);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Whether the header, table and loop extension were written.
    bool isOpen() const { return gif_ != nullptr && failure_ == Failure::none; }
    // One full-size frame: width × height indices, row by row; its delay in hundredths of a second.
    bool addFrame(const std::uint8_t* indices, int delayHundredths);
    // The trailer, then every buffered byte; the encoder is closed afterwards.
    bool finish();

    Failure failure() const { return failure_; }
    // giflib's error code of a refused step (0 when none).
    int gifError() const { return gifError_; }

private:
    static int output(void* gif, const unsigned char* data, int length);
    bool flush();
    bool check(int result);

    void* gif_ = nullptr; // GifFileType*
    int fd_;
    int width_, height_;
    std::vector<unsigned char> buffer_;
    Failure failure_ = Failure::none;
    int gifError_ = 0;
};
