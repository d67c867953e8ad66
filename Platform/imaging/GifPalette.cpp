#include "GifPalette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int cacheBits = 17;
constexpr std::size_t cacheSize = std::size_t(1) << cacheBits;

struct Entry {
    QRgb color;
    std::uint32_t count;
};

int channel(QRgb c, int axis) {
    return axis == 0 ? qRed(c) : axis == 1 ? qGreen(c) : qBlue(c);
}

// A box of the median cut: entries [begin, end) of the shared list.
struct Box {
    std::size_t begin, end;
    std::uint64_t weight = 0;
    int longestAxis = 0;
    int extent = 0;
};

Box measure(const std::vector<Entry>& entries, std::size_t begin, std::size_t end) {
    Box box{begin, end};
    std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        box.weight += entries[i].count;
        for (int axis = 0; axis < 3; ++axis) {
            const int v = channel(entries[i].color, axis);
            low[axis] = std::min(low[axis], v);
            high[axis] = std::max(high[axis], v);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (high[axis] - low[axis] > box.extent) {
            box.extent = high[axis] - low[axis];
            box.longestAxis = axis;
        }
    }
    return box;
}

QRgb average(const std::vector<Entry>& entries, const Box& box) {
    std::array<std::uint64_t, 3> sum{0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i)
        for (int axis = 0; axis < 3; ++axis)
            sum[axis] += std::uint64_t(channel(entries[i].color, axis)) * entries[i].count;
    const std::uint64_t w = std::max<std::uint64_t>(1, box.weight);
    return qRgb(int((sum[0] + w / 2) / w), int((sum[1] + w / 2) / w), int((sum[2] + w / 2) / w));
}

// Up to `capacity` representative colours of `entries`, each weighted by its pixels.
std::vector<QRgb> medianCut(std::vector<Entry> entries, int capacity) {
    std::vector<QRgb> result;
    if (entries.empty() || capacity <= 0)
        return result;
    if (int(entries.size()) <= capacity) {
        for (const Entry& e : entries)
            result.push_back(e.color);
        return result;
    }
    std::vector<Box> boxes{measure(entries, 0, entries.size())};
    while (int(boxes.size()) < capacity) {
        // Split the box whose colours spread widest over the most pixels.
        auto pick = boxes.end();
        std::uint64_t best = 0;
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            const std::uint64_t score = std::uint64_t(it->extent) * it->weight;
            if (it->end - it->begin > 1 && it->extent > 0 && score > best) {
                best = score;
                pick = it;
            }
        }
        if (pick == boxes.end())
            break;
        const Box box = *pick;
        const int axis = box.longestAxis;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [axis](const Entry& a, const Entry& b) {
                      return channel(a.color, axis) < channel(b.color, axis);
                  });
        std::uint64_t running = 0;
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += entries[i].count;
            split = i + 1;
            if (running * 2 >= box.weight)
                break;
        }
        *pick = measure(entries, box.begin, split);
        boxes.push_back(measure(entries, split, box.end));
    }
    for (const Box& box : boxes)
        result.push_back(average(entries, box));
    return result;
}

} // namespace

GifPalette GifPalette::fromImage(const QImage& source) {
    const QImage image = source.format() == QImage::Format_RGB32 ||
                                 source.format() == QImage::Format_ARGB32 ||
                                 source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, std::uint32_t> histogram;
    histogram.reserve(1 << 14);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            const QRgb color = row[x] | 0xFF000000u;
            int run = 1;
            while (x + run < image.width() && (row[x + run] | 0xFF000000u) == color)
                ++run;
            histogram[color] += std::uint32_t(run);
            x += run;
        }
    }
    std::vector<Entry> entries;
    entries.reserve(histogram.size());
    for (const auto& [color, count] : histogram)
        entries.push_back({color, count});
    // Most pixels first; equal counts by colour, so one picture always gives one table.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.count != b.count ? a.count > b.count : a.color < b.color;
    });
    std::vector<QRgb> colors;
    std::size_t exact = 0;
    while (exact < entries.size() && exact < std::size_t(maxExactColors) &&
           entries[exact].count >= std::uint32_t(flatAreaPixels))
        colors.push_back(entries[exact++].color);
    std::vector<Entry> rest(entries.begin() + std::ptrdiff_t(exact), entries.end());
    for (QRgb color : medianCut(std::move(rest), maxColors - int(exact)))
        colors.push_back(color);
    if (colors.empty())
        colors.push_back(qRgb(0, 0, 0));
    GifPalette palette(std::move(colors));
    palette.exact_ = int(exact);
    return palette;
}

GifPalette::GifPalette(std::vector<QRgb> colors) : colors_(std::move(colors)) {
    if (colors_.size() > std::size_t(maxColors))
        colors_.resize(maxColors);
    for (QRgb& c : colors_)
        c |= 0xFF000000u;
    exact_ = int(colors_.size());
}

std::uint8_t GifPalette::nearest(QRgb color) const {
    int best = 0;
    int bestDistance = INT32_MAX;
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        const int dr = qRed(colors_[i]) - r, dg = qGreen(colors_[i]) - g, db = qBlue(colors_[i]) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return std::uint8_t(best);
}

std::uint8_t GifPalette::indexOf(QRgb color) {
    color |= 0xFF000000u;
    if (keys_.empty() || cached_ * 2 > cacheSize) {
        keys_.assign(cacheSize, 0);
        values_.assign(cacheSize, 0);
        cached_ = 0;
    }
    std::size_t slot = (std::uint32_t(color) * 0x9E3779B1u) >> (32 - cacheBits);
    while (keys_[slot] != 0) {
        if (keys_[slot] == color)
            return values_[slot];
        slot = (slot + 1) & (cacheSize - 1);
    }
    const std::uint8_t index = nearest(color);
    keys_[slot] = color;
    values_[slot] = index;
    ++cached_;
    return index;
}

void GifPalette::mapRow(const QRgb* row, int width, std::uint8_t* out) {
    QRgb last = 0;
    std::uint8_t lastIndex = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb color = row[x] | 0xFF000000u;
        if (color != last) {
            last = color;
            lastIndex = indexOf(color);
        }
        out[x] = lastIndex;
    }
}

void GifPalette::map(const QImage& image, std::vector<std::uint8_t>& indices) {
    const int w = image.width();
    const int h = image.height();
    indices.resize(std::size_t(w) * std::size_t(h));
    const bool direct = image.depth() == 32;
    const QImage converted = direct ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage& pixels = direct ? image : converted;
    for (int y = 0; y < h; ++y)
        mapRow(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), w,
               indices.data() + std::size_t(y) * std::size_t(w));
}

void GifPalette::mapChanges(const QImage& image, const QImage& previous, std::vector<std::uint8_t>& indices) {
    const int w = image.width();
    const int h = image.height();
    if (previous.size() != image.size() || previous.format() != image.format() || image.depth() != 32 ||
        indices.size() != std::size_t(w) * std::size_t(h)) {
        map(image, indices);
        return;
    }
    const std::size_t rowBytes = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        if (std::memcmp(row, previous.constScanLine(y), rowBytes) != 0)
            mapRow(reinterpret_cast<const QRgb*>(row), w, indices.data() + std::size_t(y) * std::size_t(w));
    }
}
