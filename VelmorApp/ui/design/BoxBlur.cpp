#include "BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace BoxBlur {

namespace {

// One running-sum pass over `count` samples of `channels` bytes, `stride` bytes apart.
void blurLine(uchar* first, int count, qsizetype stride, int channels, int radius, std::vector<uchar>& copy) {
    copy.resize(size_t(count) * channels);
    for (int i = 0; i < count; ++i)
        std::copy_n(first + i * stride, channels, copy.data() + size_t(i) * channels);
    const int window = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
        if (i < 0 || i >= count)
            return;
        const uchar* v = copy.data() + size_t(i) * channels;
        for (int c = 0; c < channels; ++c)
            sum[c] += sign * int(v[c]);
    };
    for (int i = -radius; i <= radius; ++i)
        add(i, 1);
    for (int i = 0; i < count; ++i) {
        uchar* out = first + i * stride;
        for (int c = 0; c < channels; ++c)
            out[c] = uchar(sum[c] / window);
        add(i - radius, -1);
        add(i + radius + 1, 1);
    }
}

} // namespace

int radiusForBlur(double blur) {
    return std::max(1, int(std::lround(blur / 2)));
}

void apply(QImage& image, int radius) {
    if (radius < 1 || image.isNull())
        return;
    int channels = 0;
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
        channels = 4;
        break;
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
        channels = 1;
        break;
    default:
        return;
    }
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    std::vector<uchar> copy;
    for (int n = 0; n < 3; ++n) {
        for (int y = 0; y < h; ++y)
            blurLine(bits + y * stride, w, channels, channels, radius, copy);
        for (int x = 0; x < w; ++x)
            blurLine(bits + x * channels, h, stride, channels, radius, copy);
    }
}

} // namespace BoxBlur
