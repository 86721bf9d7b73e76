#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/InputFile.h"
#include "platform/PictureDecoder.h"

namespace {

// ---- Pictures ----

// Larger picture files than this are not read into memory: the decoded image
// could not fit the largest surface anyway.
constexpr std::uint64_t MAX_PICTURE_FILE_BYTES = std::uint64_t{1} << 30;

// A Huffman-coded JPEG (baseline or progressive) spends at least one bit on
// every 8 x 8 block of its first component, so a complete one holds at most
// 512 pixels per byte of file. An arithmetic-coded stream whose data is
// missing is decoded as if it were all zeros, without a warning: a file of a
// hundred bytes can then claim a picture of a gigabyte and load as a flat
// grey image. Pictures above 2^22 pixels (2048 x 2048) must therefore be
// backed by their file at that rate; smaller ones always decode.
constexpr std::int64_t PICTURE_PIXELS_ALWAYS_DECODED = std::int64_t{1} << 22;
constexpr std::int64_t MAX_PICTURE_PIXELS_PER_FILE_BYTE = 512;

class JpegDecompressor {
public:
    JpegDecompressor() : handle_(tjInitDecompress()) {}
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    ~JpegDecompressor() {
        if (handle_) tjDestroy(handle_);
    }
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

}  // namespace

namespace platform {

bool decodePicture(const char* fileName, std::int32_t /*maxSide*/, PictureTarget& target) {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t dataBytes = 0;
    {
        InputFile file;
        if (!file.open(fileName)) return false;
        if (file.size() == 0 || file.size() > MAX_PICTURE_FILE_BYTES) return false;
        const auto fileBytes = static_cast<std::size_t>(file.size());
        data.reset(new (std::nothrow) std::uint8_t[fileBytes]);
        if (!data) return false;
        dataBytes = file.readAt(0, data.get(), fileBytes);
    }
    if (dataBytes == 0) return false;

    JpegDecompressor decompressor;
    if (!decompressor.get()) return false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor.get(), data.get(), static_cast<unsigned long>(dataBytes), &pictureWidth,
                            &pictureHeight, &subsampling, &colourspace) != 0) {
        return false;
    }
    const std::int64_t picturePixels = std::int64_t{pictureWidth} * pictureHeight;
    if (picturePixels > PICTURE_PIXELS_ALWAYS_DECODED &&
        picturePixels / MAX_PICTURE_PIXELS_PER_FILE_BYTE > static_cast<std::int64_t>(dataBytes)) {
        return false;
    }
    std::int32_t pitch = 0;
    std::uint8_t* pixels = target.beginPicture(pictureWidth, pictureHeight, pitch);
    if (!pixels) return false;

    // TJPF_BGRA gives exactly the target's byte order with the fourth byte
    // 255. A warning (a truncated or damaged stream) is a failure: the picture
    // would otherwise come back partly grey.
    const int result = tjDecompress2(decompressor.get(), data.get(), static_cast<unsigned long>(dataBytes), pixels,
                                     pictureWidth, pitch, pictureHeight, TJPF_BGRA,
                                     TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    return result == 0;
}

}  // namespace platform
