#pragma once
// The desktop's picture decoder, behind the platform seam: on Linux
// libjpeg-turbo (platform/linux/), on Windows OLE's picture object
// (platform/win32/). Both hand the picture over as 32-bit BGRA pixels, rows
// top-down, the fourth byte 255.

#include <cstdint>

namespace platform {

// Where a decoded picture goes. beginPicture is called once, when the size is
// known, and returns the first byte of the top row of a width x height buffer
// with `pitch` bytes per row, or null to refuse a picture of that size.
class PictureTarget {
public:
    virtual std::uint8_t* beginPicture(std::int32_t width, std::int32_t height, std::int32_t& pitch) = 0;

protected:
    ~PictureTarget() = default;
};

// Decodes the picture file into the target. A picture wider or taller than
// `maxSide` is handed over reduced, keeping its proportions, to the largest
// size the decoder can make that fits. False when the file cannot be read, is
// not a picture the decoder knows, or is damaged; the target's buffer may
// then have been asked for and partly written.
bool decodePicture(const char* fileName, std::int32_t maxSide, PictureTarget& target);

}  // namespace platform
