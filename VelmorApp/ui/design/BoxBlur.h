#pragma once

#include <QImage>

// The blur under every drawn shadow: three box passes, close to a Gaussian of the same spread.
// Pure: it touches only the image it is given, so any thread may blur its own images.
namespace BoxBlur {

// The box radius for a shadow's blur (the blur is about twice the Gaussian's spread).
int radiusForBlur(double blur);

// Blurs every channel in place. Formats of 32 bits a pixel (premultiplied colour) or 8 bits (a mask:
// Alpha8, Grayscale8); other formats are left as they are.
void apply(QImage& image, int radius);

} // namespace BoxBlur
