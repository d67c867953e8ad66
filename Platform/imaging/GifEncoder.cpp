#include "GifEncoder.h"

#include <gif_lib.h>

#include <algorithm>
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
    while (size < int(colors.size()))
        size *= 2;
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
    // giflib takes a mutable line but only reads it.
    auto* pixels = const_cast<GifPixelType*>(indices);
    for (int y = 0; y < height_; ++y)
        if (!check(EGifPutLine(gif, pixels + std::size_t(y) * std::size_t(width_), width_)))
            return false;
    return true;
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
