#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

// One colour table for every frame of an animation, and the mapping of frames onto it. The table is
// made from one picture (the animation's final frame): the colours of its large flat areas exactly,
// then a median cut of the remaining colours. A colour in the table maps to itself, any other to the
// nearest entry; there is no dithering. Frames are opaque (alpha is ignored). One owner.
class GifPalette {
public:
    static constexpr int maxColors = 256;
    // The most colours taken exactly, and the pixels a colour needs to count as a flat area.
    static constexpr int maxExactColors = 128;
    static constexpr int flatAreaPixels = 64;

    static GifPalette fromImage(const QImage& image);
    explicit GifPalette(std::vector<QRgb> colors);

    // The table's colours (opaque, at most 256); the exact ones first.
    const std::vector<QRgb>& colors() const { return colors_; }
    int exactColorCount() const { return exact_; }

    // Each pixel's index in the table, row by row (width × height bytes).
    void map(const QImage& image, std::vector<std::uint8_t>& indices);
    // The same for the rows of `image` that differ from `previous` (of the same size and format),
    // whose indices `indices` already holds: an animation mostly changes a few rows a frame.
    void mapChanges(const QImage& image, const QImage& previous, std::vector<std::uint8_t>& indices);
    std::uint8_t indexOf(QRgb color);

private:
    std::uint8_t nearest(QRgb color) const;
    void mapRow(const QRgb* row, int width, std::uint8_t* out);

    std::vector<QRgb> colors_;
    int exact_ = 0;
    // Open-addressed cache of colour (0xFFrrggbb, never 0) -> index.
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint8_t> values_;
    std::size_t cached_ = 0;
};
