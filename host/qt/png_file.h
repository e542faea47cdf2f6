// Writes a picture as a PNG file, quickly.
#pragma once

#include <QImage>
#include <string>

namespace trovix::qt {

// Writes `image` to `path` as PNG: RGB, or RGBA when the image has an alpha
// channel. False when the file cannot be written whole.
bool writePng(const QImage& image, const std::string& path);

}  // namespace trovix::qt
