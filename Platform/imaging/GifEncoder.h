#pragma once

#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

// An animated GIF written frame by frame through giflib's low-level interface, so no frame is kept
// once it is written: a global colour table, the looping extension, and full-size frames of palette
// indices, each with its own delay. A frame's LZW codes are made here (giflib's own compressor looks
// every pixel up through a function call; a wall's 90 frames are 131 million pixels) and handed to
// giflib as code blocks. Writes to a descriptor it does not own. One owner.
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

    // The LZW data of `count` indices of `minCodeSize` bits as GIF sub-blocks (a length byte, then up
    // to 255 bytes), without the code-size byte and the terminating empty block.
    static void compress(const std::uint8_t* indices, std::size_t count, int minCodeSize,
                         std::vector<unsigned char>& blocks);

private:
    static int output(void* gif, const unsigned char* data, int length);
    bool flush();
    bool check(int result);

    void* gif_ = nullptr; // GifFileType*
    int fd_;
    int width_, height_;
    int minCodeSize_ = 2;
    std::vector<unsigned char> blocks_;
    std::vector<unsigned char> buffer_;
    Failure failure_ = Failure::none;
    int gifError_ = 0;
};
