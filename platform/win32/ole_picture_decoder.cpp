#include "platform/InputFile.h"
#include "platform/JpegScanCheck.h"
#include "platform/PictureDecoder.h"

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// How a picture is decoded
// ------------------------
// The file is read whole into a movable global memory block, a stream is
// laid over the block (the stream does not own it), and OLE's picture object
// decodes the stream. Its size comes in HIMETRIC (hundredths of a
// millimetre), which the picture object derived from the screen's
// resolution; the same resolution turns it back into pixels. The picture is
// drawn with IPicture::Render into a 32-bit top-down DIB section and handed
// over from there, row by row, with the fourth byte 255 (the picture object
// leaves it 0).
//
// Every file is handed to OLE, whatever its name says: the picture object
// decodes JPEGs, bitmaps, GIFs, icons and metafiles, and refuses the rest.
// (The other desktop's decoder knows JPEG alone.) A file that starts like a
// JPEG is walked first (platform/JpegScanCheck.h), because OLE shows the
// missing data of a cut-off one as zeros and reports success.
//
// A picture larger than the largest side is drawn reduced by 1/2, 1/4 or
// 1/8, the steps the other desktop's JPEG decoder scales by, so both hand
// over the same size; Render scales while it draws (the sizes agree, the
// pixels only roughly: the JPEG decoder scales within its transform).

namespace {

// Larger files are refused before any memory is taken for them, since the
// whole file sits in memory beside OLE's decoded copy of the picture. A
// photograph of 16384 x 16384 pixels (twice the largest side a texture is
// kept at) takes some tens of megabytes at high quality; a file beyond
// 256 MiB is padding, a damaged header's promise or not a picture at all.
constexpr std::uint64_t MAX_PICTURE_FILE_BYTES = std::uint64_t{256} << 20;

constexpr int HIMETRIC_PER_INCH = 2540;
constexpr int MAX_REDUCTION_SHIFT = 3;

// The screen's logical resolution, read once for the process (0 until read;
// a failed read is tried again on the next picture).
int screenPixelsPerInchX = 0;
int screenPixelsPerInchY = 0;

bool readScreenResolution() {
    if (screenPixelsPerInchX != 0 || screenPixelsPerInchY != 0) return true;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    HDC memory = CreateCompatibleDC(screen);
    if (!memory) {
        ReleaseDC(nullptr, screen);
        return false;
    }
    screenPixelsPerInchX = GetDeviceCaps(memory, LOGPIXELSX);
    screenPixelsPerInchY = GetDeviceCaps(memory, LOGPIXELSY);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return screenPixelsPerInchX > 0 && screenPixelsPerInchY > 0;
}

// COM is initialised for the calling thread for as long as a decode runs.
// When the thread already has COM in the other threading model, the call
// reports that and COM is used as it is, with nothing to undo.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// A movable global memory block, freed on every path.
class GlobalBlock {
public:
    explicit GlobalBlock(SIZE_T bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, bytes)) {}
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    ~GlobalBlock() {
        if (handle_) GlobalFree(handle_);
    }
    HGLOBAL get() const { return handle_; }

private:
    HGLOBAL handle_;
};

template <typename Interface>
class ComPointer {
public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer_) pointer_->Release();
    }
    Interface* get() const { return pointer_; }
    Interface** out() { return &pointer_; }
    Interface* operator->() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// A 32-bit top-down DIB section selected into a memory device context,
// released in reverse order on every path.
class DibCanvas {
public:
    DibCanvas(std::int32_t width, std::int32_t height) {
        context_ = CreateCompatibleDC(nullptr);
        if (!context_) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // negative: top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(context_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_ || !bits) return;
        previous_ = SelectObject(context_, bitmap_);
        if (!previous_ || previous_ == HGDI_ERROR) {
            previous_ = nullptr;
            return;
        }
        bits_ = static_cast<const std::uint8_t*>(bits);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;
    ~DibCanvas() {
        if (previous_) SelectObject(context_, previous_);
        if (bitmap_) DeleteObject(bitmap_);
        if (context_) DeleteDC(context_);
    }
    bool ready() const { return bits_ != nullptr; }
    HDC context() const { return context_; }
    const std::uint8_t* bits() const { return bits_; }

private:
    HDC context_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const std::uint8_t* bits_ = nullptr;
};

std::int32_t reducedSide(std::int32_t side, int shift) {
    return static_cast<std::int32_t>((std::int64_t{side} + (std::int64_t{1} << shift) - 1) >> shift);
}

// The smallest shift k in 0..3 at which both sides, divided by 2^k and
// rounded up, fit in maxSide; 3 when none does.
int reductionShift(std::int32_t width, std::int32_t height, std::int32_t maxSide) {
    for (int shift = 0; shift < MAX_REDUCTION_SHIFT; ++shift)
        if (reducedSide(width, shift) <= maxSide && reducedSide(height, shift) <= maxSide) return shift;
    return MAX_REDUCTION_SHIFT;
}

bool startsLikeJpeg(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The file read whole into a new block, and how many bytes of it the
// stream is to show. Null when the file cannot be read, is empty, larger
// than the limit or shorter than it said, or is a JPEG whose scans end early
// or hold a code their tables lack.
struct PictureBytes {
    std::unique_ptr<GlobalBlock> block;
    std::uint64_t size = 0;
};

PictureBytes readPicture(const char* fileName) {
    PictureBytes picture;
    platform::InputFile file;
    if (!file.open(fileName)) return picture;
    if (file.size() == 0 || file.size() > MAX_PICTURE_FILE_BYTES) return picture;
    const auto bytes = static_cast<std::size_t>(file.size());
    // Two bytes of room for an end marker the file may lack.
    std::unique_ptr<GlobalBlock> block(new (std::nothrow) GlobalBlock(bytes + 2));
    if (!block || !block->get()) return picture;
    auto* memory = static_cast<std::uint8_t*>(GlobalLock(block->get()));
    if (!memory) return picture;
    bool usable = file.readAt(0, memory, bytes) == bytes;
    std::size_t shown = bytes;
    if (usable && startsLikeJpeg(memory, bytes)) {
        bool endMarkerSeen = false;
        const platform::JpegScanCheck scans = platform::checkJpegScans(memory, bytes, endMarkerSeen);
        usable = scans == platform::JpegScanCheck::complete || scans == platform::JpegScanCheck::notChecked;
        // Complete data without its end marker is a whole picture, which
        // OLE would refuse for the missing two bytes.
        if (scans == platform::JpegScanCheck::complete && !endMarkerSeen) {
            memory[bytes] = 0xFF;
            memory[bytes + 1] = 0xD9;
            shown = bytes + 2;
        }
    }
    GlobalUnlock(block->get());
    if (!usable) return picture;
    picture.block = std::move(block);
    picture.size = shown;
    return picture;
}

}  // namespace

namespace platform {

bool decodePicture(const char* fileName, std::int32_t maxSide, PictureTarget& target) {
    if (!fileName || !readScreenResolution()) return false;
    const ComScope com;
    if (!com.usable()) return false;

    ComPointer<IPicture> picture;
    {
        const PictureBytes bytes = readPicture(fileName);
        if (!bytes.block) return false;
        // The stream is released before the block it reads is freed. It
        // starts as long as the block, which holds two bytes of room.
        ComPointer<IStream> stream;
        if (FAILED(CreateStreamOnHGlobal(bytes.block->get(), FALSE, stream.out())) || !stream.get()) return false;
        ULARGE_INTEGER streamSize{};
        streamSize.QuadPart = bytes.size;
        if (FAILED(stream->SetSize(streamSize))) return false;
        const HRESULT decoded =
            OleLoadPicture(stream.get(), 0, FALSE, IID_IPicture, reinterpret_cast<void**>(picture.out()));
        if (FAILED(decoded) || !picture.get()) return false;
    }

    SHORT type = PICTYPE_UNINITIALIZED;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    // A bitmap (JPEG, GIF, BMP), an icon or a metafile: each is drawn by
    // Render alike.
    if (FAILED(picture->get_Type(&type)) || type == PICTYPE_NONE || type == PICTYPE_UNINITIALIZED ||
        FAILED(picture->get_Width(&hmWidth)) ||
        FAILED(picture->get_Height(&hmHeight)) || hmWidth <= 0 || hmHeight <= 0) {
        return false;
    }
    const std::int32_t width = MulDiv(hmWidth, screenPixelsPerInchX, HIMETRIC_PER_INCH);
    const std::int32_t height = MulDiv(hmHeight, screenPixelsPerInchY, HIMETRIC_PER_INCH);
    if (width <= 0 || height <= 0) return false;

    const int shift = reductionShift(width, height, maxSide);
    const std::int32_t outWidth = reducedSide(width, shift);
    const std::int32_t outHeight = reducedSide(height, shift);

    DibCanvas canvas(outWidth, outHeight);
    if (!canvas.ready()) return false;
    // Reduced drawing on Windows averages the pixels it drops; the default
    // stretch mode would AND them together and darken the picture. (Wine's
    // GDI keeps one pixel of each group whatever the mode: a reduced picture
    // is point-sampled there.)
    if (shift > 0) {
        SetStretchBltMode(canvas.context(), HALFTONE);
        SetBrushOrgEx(canvas.context(), 0, 0, nullptr);
    }
    // The source rectangle runs from the picture's top edge (hmHeight,
    // measured upwards from the bottom) down by hmHeight, which draws the
    // picture upright into the top-down DIB.
    if (FAILED(picture->Render(canvas.context(), 0, 0, outWidth, outHeight, 0, hmHeight, hmWidth, -hmHeight,
                               nullptr))) {
        return false;
    }
    GdiFlush();

    std::int32_t pitch = 0;
    std::uint8_t* rows = target.beginPicture(outWidth, outHeight, pitch);
    if (!rows || pitch < outWidth * 4) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(outWidth) * 4;
    for (std::int32_t y = 0; y < outHeight; ++y) {
        std::uint8_t* out = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        std::memcpy(out, canvas.bits() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        for (std::size_t x = 3; x < rowBytes; x += 4) out[x] = 255;
    }
    return true;
}

}  // namespace platform
