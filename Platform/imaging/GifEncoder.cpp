#include "GifEncoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t bufferCapacity = 1 << 16;

GifFileType* file(void* gif) {
    return static_cast<GifFileType*>(gif);
}

} // namespace

GifEncoder::GifEncoder(int fd, int width, int height, const std::vector<QRgb>& colors, int loopCount)
    : fd_(fd), width_(width), height_(height) {
    buffer_.reserve(bufferCapacity);
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || colors.empty() ||
        colors.size() > 256) {
        failure_ = Failure::refused;
        return;
    }
    int error = 0;
    GifFileType* gif = EGifOpen(this, reinterpret_cast<OutputFunc>(&GifEncoder::output), &error);
    if (!gif) {
        failure_ = Failure::refused;
        gifError_ = error;
        return;
    }
    gif_ = gif;
    EGifSetGifVersion(gif, true);

    int size = 2;
    int bits = 1;
    while (size < int(colors.size())) {
        size *= 2;
        ++bits;
    }
    minCodeSize_ = std::max(2, bits);
    std::vector<GifColorType> table(std::size_t(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colors.size(); ++i)
        table[i] = GifColorType{GifByteType(qRed(colors[i])), GifByteType(qGreen(colors[i])),
                                GifByteType(qBlue(colors[i]))};
    ColorMapObject* map = GifMakeMapObject(size, table.data());
    if (!map) {
        failure_ = Failure::refused;
        return;
    }
    const bool described = check(EGifPutScreenDesc(gif, width, height, 8, 0, map));
    GifFreeMapObject(map);
    if (!described)
        return;
    const unsigned char loop[3] = {1, static_cast<unsigned char>(loopCount & 0xff),
                                   static_cast<unsigned char>((loopCount >> 8) & 0xff)};
    if (!check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) ||
        !check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0")) ||
        !check(EGifPutExtensionBlock(gif, 3, loop)) || !check(EGifPutExtensionTrailer(gif)))
        return;
}

GifEncoder::~GifEncoder() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(file(gif_), &error);
        gif_ = nullptr;
    }
}

int GifEncoder::output(void* gif, const unsigned char* data, int length) {
    auto* self = static_cast<GifEncoder*>(file(gif)->UserData);
    if (self->failure_ == Failure::write || length < 0)
        return 0;
    const std::size_t n = std::size_t(length);
    if (self->buffer_.size() + n > bufferCapacity && !self->flush())
        return 0;
    if (n >= bufferCapacity) {
        self->buffer_.assign(data, data + n);
        return self->flush() ? length : 0;
    }
    self->buffer_.insert(self->buffer_.end(), data, data + n);
    return length;
}

bool GifEncoder::flush() {
    const unsigned char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure_ = Failure::write;
            buffer_.clear();
            return false;
        }
        data += n;
        left -= std::size_t(n);
    }
    buffer_.clear();
    return true;
}

bool GifEncoder::check(int result) {
    if (result == GIF_OK)
        return true;
    if (failure_ == Failure::none) {
        failure_ = Failure::refused;
        gifError_ = gif_ ? file(gif_)->Error : 0;
    }
    return false;
}

bool GifEncoder::addFrame(const std::uint8_t* indices, int delayHundredths) {
    if (!isOpen())
        return false;
    GifFileType* gif = file(gif_);
    const int delay = std::max(0, std::min(delayHundredths, 65535));
    // Disposal "leave in place", no transparent index.
    const unsigned char control[4] = {0x04, static_cast<unsigned char>(delay & 0xff),
                                      static_cast<unsigned char>((delay >> 8) & 0xff), 0};
    if (!check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control)) ||
        !check(EGifPutImageDesc(gif, 0, 0, width_, height_, false, nullptr)))
        return false;
    compress(indices, std::size_t(width_) * std::size_t(height_), minCodeSize_, blocks_);
    // The image descriptor wrote the code size; the blocks follow, then the empty block.
    bool first = true;
    for (std::size_t at = 0; at < blocks_.size(); at += std::size_t(blocks_[at]) + 1) {
        const GifByteType* block = blocks_.data() + at;
        if (!check(first ? EGifPutCode(gif, minCodeSize_, block) : EGifPutCodeNext(gif, block)))
            return false;
        first = false;
    }
    return check(EGifPutCodeNext(gif, nullptr));
}

namespace {

// The dictionary of one LZW run: (prefix code, index) -> code, open-addressed at a quarter full.
class LzwTable {
public:
    LzwTable() : slots_(size, empty) {}
    void clear() { std::fill(slots_.begin(), slots_.end(), empty); }
    int find(std::uint32_t key) const {
        for (std::uint32_t slot = hash(key);; slot = (slot + 1) & (size - 1)) {
            const std::uint32_t entry = slots_[slot];
            if (entry == empty)
                return -1;
            if ((entry >> 12) == key)
                return int(entry & 0xFFF);
        }
    }
    void insert(std::uint32_t key, int code) {
        std::uint32_t slot = hash(key);
        while (slots_[slot] != empty)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = (key << 12) | std::uint32_t(code);
    }

private:
    static constexpr std::uint32_t bits = 14;
    static constexpr std::uint32_t size = 1u << bits;
    static constexpr std::uint32_t empty = 0xFFFFFFFFu; // code 4095 is never stored
    static std::uint32_t hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - bits); }
    std::vector<std::uint32_t> slots_;
};

// Codes packed low bit first into sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<unsigned char>& blocks) : blocks_(blocks) { blocks_.clear(); }
    void put(int code, int width) {
        pending_ |= std::uint64_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<unsigned char>(pending_ & 0xff));
            pending_ >>= 8;
            count_ -= 8;
        }
    }
    void finish() {
        if (count_ > 0)
            byte(static_cast<unsigned char>(pending_ & 0xff));
        pending_ = 0;
        count_ = 0;
        if (open_ >= 0 && blocks_[std::size_t(open_)] == 0)
            blocks_.resize(std::size_t(open_));
    }

private:
    void byte(unsigned char b) {
        if (open_ < 0 || blocks_[std::size_t(open_)] == 255) {
            open_ = std::ptrdiff_t(blocks_.size());
            blocks_.push_back(0);
        }
        blocks_.push_back(b);
        ++blocks_[std::size_t(open_)];
    }
    std::vector<unsigned char>& blocks_;
    std::ptrdiff_t open_ = -1;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

} // namespace

// The GIF flavour of LZW, step for step as giflib's own encoder makes it: a clear code first, codes
// one bit wider once the next code reaches the width's limit, a clear code when the table is full.
void GifEncoder::compress(const std::uint8_t* indices, std::size_t count, int minCodeSize,
                          std::vector<unsigned char>& blocks) {
    constexpr int maxCode = 4095;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int runningCode = endCode + 1;
    int runningBits = minCodeSize + 1;
    int maxCode1 = 1 << runningBits;
    thread_local LzwTable table;
    table.clear();
    CodeWriter writer(blocks);
    auto output = [&](int code) {
        writer.put(code, runningBits);
        if (runningCode >= maxCode1 && code <= maxCode) {
            ++runningBits;
            maxCode1 = 1 << runningBits;
        }
    };
    // In front of the table, each code's latest extension: along a run of one index the next code is
    // found with one look, not a hash and a probe.
    thread_local std::array<std::uint16_t, 4096> lastIndex;
    thread_local std::array<std::uint16_t, 4096> lastCode;
    constexpr std::uint16_t none = 0xFFFF;
    lastIndex.fill(none);
    output(clearCode);
    if (count > 0) {
        int current = indices[0];
        for (std::size_t i = 1; i < count; ++i) {
            const int pixel = indices[i];
            if (lastIndex[std::size_t(current)] == pixel) {
                current = lastCode[std::size_t(current)];
                continue;
            }
            const std::uint32_t key = (std::uint32_t(current) << 8) | std::uint32_t(pixel);
            const int found = table.find(key);
            if (found >= 0) {
                lastIndex[std::size_t(current)] = std::uint16_t(pixel);
                lastCode[std::size_t(current)] = std::uint16_t(found);
                current = found;
                continue;
            }
            output(current);
            if (runningCode >= maxCode) {
                output(clearCode);
                runningCode = endCode + 1;
                runningBits = minCodeSize + 1;
                maxCode1 = 1 << runningBits;
                table.clear();
                lastIndex.fill(none);
            } else {
                table.insert(key, runningCode);
                lastIndex[std::size_t(current)] = std::uint16_t(pixel);
                lastCode[std::size_t(current)] = std::uint16_t(runningCode);
                ++runningCode;
            }
            current = pixel;
        }
        output(current);
    }
    output(endCode);
    writer.finish();
}

bool GifEncoder::finish() {
    if (!gif_)
        return false;
    int error = 0;
    const int result = EGifCloseFile(file(gif_), &error);
    gif_ = nullptr;
    if (result != GIF_OK && failure_ == Failure::none) {
        failure_ = Failure::refused;
        gifError_ = error;
    }
    if (failure_ == Failure::none)
        flush();
    return failure_ == Failure::none;
}
