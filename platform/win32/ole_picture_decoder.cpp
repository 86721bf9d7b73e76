#include "platform/InputFile.h"
#include "platform/PictureDecoder.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <algorithm>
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
// Only JPEG files are decoded. OLE's picture object would also take bitmaps,
// icons, GIFs and metafiles; the other desktop's decoder knows JPEG alone,
// and the program's pictures are JPEGs, so a file is taken only when it
// starts with a JPEG start-of-image marker.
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

// ---- Entropy-coded data that ends early ----
//
// OLE's picture object decodes a JPEG whose entropy-coded data stops short
// (a file cut off, with or without an end marker after the cut) as if the
// missing data were zeros, and reports success: the texture would come out
// partly grey or striped. For Huffman-coded sequential pictures (baseline and
// extended, by far the most common) the data is walked here before OLE sees
// it: every scan must hold all of its blocks, and every component must be
// in a scan. Nothing is decoded beyond the Huffman codes, so the walk costs a
// fraction of the decoding. Progressive and arithmetic-coded pictures are
// left to OLE as they are. A picture whose data is complete but whose end
// marker is missing is whole, and gets the marker OLE would otherwise miss.

enum class ScanCheck { complete, incomplete, damaged, notChecked };

class HuffmanTable {
public:
    bool define(const std::uint8_t* counts, const std::uint8_t* symbols, int symbolCount) {
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            firstIndex_[length] = index;
            firstCode_[length] = code;
            code += counts[length - 1];
            index += counts[length - 1];
            lastCode_[length] = code - 1;  // below firstCode_ when no code has this length
            if (code > (1 << length)) return false;
            code <<= 1;
        }
        if (index != symbolCount) return false;
        std::memcpy(symbols_, symbols, static_cast<std::size_t>(symbolCount));
        defined_ = true;
        return true;
    }
    bool defined() const { return defined_; }

    template <typename Bits>
    int decode(Bits& bits) const {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            const int bit = bits.next();
            if (bit < 0) return bit;
            code = (code << 1) | bit;
            if (code >= firstCode_[length] && code <= lastCode_[length])
                return symbols_[firstIndex_[length] + code - firstCode_[length]];
        }
        return BAD_CODE;
    }

    static constexpr int OUT_OF_DATA = -1;
    static constexpr int BAD_CODE = -2;

private:
    int firstCode_[17] = {};
    int lastCode_[17] = {};
    int firstIndex_[17] = {};
    std::uint8_t symbols_[256] = {};
    bool defined_ = false;
};

// The bits of entropy-coded data: 0xFF 0x00 stands for 0xFF, and any other
// byte after 0xFF starts a marker, where the data ends.
class ScanBits {
public:
    ScanBits(const std::uint8_t* data, std::size_t size, std::size_t position)
        : data_(data), size_(size), position_(position) {}

    int next() {
        if (count_ == 0) {
            if (position_ >= size_ ||
                (data_[position_] == 0xFF && (position_ + 1 >= size_ || data_[position_ + 1] != 0)))
                return HuffmanTable::OUT_OF_DATA;
            byte_ = data_[position_];
            position_ += byte_ == 0xFF ? 2 : 1;
            count_ = 8;
        }
        --count_;
        return (byte_ >> count_) & 1;
    }
    bool skip(int bits) {
        for (int i = 0; i < bits; ++i)
            if (next() < 0) return false;
        return true;
    }
    // Drops the rest of the byte and moves to the next marker, as a decoder
    // does at a restart or after a scan; true when that marker is a restart
    // marker, which is then passed.
    bool passRestartMarker() {
        count_ = 0;
        position_ = nextMarker(data_, size_, position_);
        if (position_ + 1 < size_ && data_[position_ + 1] >= 0xD0 && data_[position_ + 1] <= 0xD7) {
            position_ += 2;
            return true;
        }
        return false;
    }
    std::size_t position() const { return position_; }

    // The offset of the next marker's 0xFF (after any fill bytes), or size.
    static std::size_t nextMarker(const std::uint8_t* data, std::size_t size, std::size_t from) {
        for (std::size_t i = from; i + 1 < size; ++i)
            if (data[i] == 0xFF && data[i + 1] != 0x00 && data[i + 1] != 0xFF) return i;
        return size;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_;
    std::uint8_t byte_ = 0;
    int count_ = 0;
};

std::uint32_t bigEndian16(const std::uint8_t* bytes) { return (std::uint32_t{bytes[0]} << 8) | bytes[1]; }

struct FrameComponent {
    int id = 0;
    int horizontal = 1;
    int vertical = 1;
    bool scanned = false;
};

struct Frame {
    bool sequentialHuffman = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int componentCount = 0;
    FrameComponent components[4];
    int maxHorizontal = 1;
    int maxVertical = 1;
};

std::uint32_t ceilDiv(std::uint32_t value, std::uint32_t divisor) { return (value + divisor - 1) / divisor; }

// Walks the Huffman codes of one block; false when the data ends first or a
// code is not in the table.
ScanCheck walkBlock(ScanBits& bits, const HuffmanTable& dc, const HuffmanTable& ac) {
    const int category = dc.decode(bits);
    if (category == HuffmanTable::OUT_OF_DATA) return ScanCheck::incomplete;
    if (category < 0 || category > 16) return ScanCheck::damaged;
    if (!bits.skip(category)) return ScanCheck::incomplete;
    for (int k = 1; k < 64;) {
        const int symbol = ac.decode(bits);
        if (symbol == HuffmanTable::OUT_OF_DATA) return ScanCheck::incomplete;
        if (symbol < 0) return ScanCheck::damaged;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (!bits.skip(size)) return ScanCheck::incomplete;
        ++k;
    }
    return ScanCheck::complete;
}

// Walks one scan starting at `position` (after its header); on success
// `position` is where its data ends.
ScanCheck walkScan(const std::uint8_t* data, std::size_t size, std::size_t& position, const Frame& frame,
                   const int* scanComponents, const int* dcTables, const int* acTables, int count,
                   const HuffmanTable (&dc)[4], const HuffmanTable (&ac)[4], std::uint32_t restartInterval) {
    for (int i = 0; i < count; ++i)
        if (!dc[dcTables[i]].defined() || !ac[acTables[i]].defined()) return ScanCheck::notChecked;
    std::uint64_t units = 0;
    if (count == 1) {
        const FrameComponent& c = frame.components[scanComponents[0]];
        const std::uint32_t columns = ceilDiv(ceilDiv(frame.width * c.horizontal, frame.maxHorizontal), 8);
        const std::uint32_t rows = ceilDiv(ceilDiv(frame.height * c.vertical, frame.maxVertical), 8);
        units = std::uint64_t{columns} * rows;
    } else {
        units = std::uint64_t{ceilDiv(frame.width, 8u * frame.maxHorizontal)} *
                ceilDiv(frame.height, 8u * frame.maxVertical);
    }
    ScanBits bits(data, size, position);
    for (std::uint64_t unit = 0; unit < units; ++unit) {
        if (restartInterval != 0 && unit != 0 && unit % restartInterval == 0 && !bits.passRestartMarker())
            return ScanCheck::incomplete;
        for (int i = 0; i < count; ++i) {
            const FrameComponent& c = frame.components[scanComponents[i]];
            const int blocks = count == 1 ? 1 : c.horizontal * c.vertical;
            for (int b = 0; b < blocks; ++b) {
                const ScanCheck block = walkBlock(bits, dc[dcTables[i]], ac[acTables[i]]);
                if (block != ScanCheck::complete) return block;
            }
        }
    }
    position = bits.position();
    return ScanCheck::complete;
}

ScanCheck checkScans(const std::uint8_t* data, std::size_t size, bool& endMarkerSeen) {
    endMarkerSeen = false;
    Frame frame;
    bool frameSeen = false;
    HuffmanTable dc[4];
    HuffmanTable ac[4];
    std::uint32_t restartInterval = 0;
    std::size_t position = 2;  // after the start-of-image marker
    while (true) {
        position = ScanBits::nextMarker(data, size, position);
        if (position + 1 >= size) break;
        const std::uint8_t marker = data[position + 1];
        position += 2;
        if (marker == 0xD9) {
            endMarkerSeen = true;
            break;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xD8) continue;
        if (position + 2 > size) return ScanCheck::notChecked;
        const std::uint32_t length = bigEndian16(data + position);
        if (length < 2 || position + length > size) return ScanCheck::notChecked;
        const std::uint8_t* segment = data + position + 2;
        const std::uint32_t segmentBytes = length - 2;
        position += length;

        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (frameSeen || (marker != 0xC0 && marker != 0xC1)) return ScanCheck::notChecked;
            if (segmentBytes < 6) return ScanCheck::notChecked;
            frameSeen = true;
            frame.height = bigEndian16(segment + 1);
            frame.width = bigEndian16(segment + 3);
            frame.componentCount = segment[5];
            if (frame.width == 0 || frame.height == 0 || frame.componentCount < 1 || frame.componentCount > 4 ||
                segmentBytes < 6u + 3u * static_cast<std::uint32_t>(frame.componentCount)) {
                return ScanCheck::notChecked;
            }
            for (int i = 0; i < frame.componentCount; ++i) {
                FrameComponent& c = frame.components[i];
                c.id = segment[6 + 3 * i];
                c.horizontal = segment[7 + 3 * i] >> 4;
                c.vertical = segment[7 + 3 * i] & 15;
                if (c.horizontal < 1 || c.horizontal > 4 || c.vertical < 1 || c.vertical > 4)
                    return ScanCheck::notChecked;
                frame.maxHorizontal = std::max(frame.maxHorizontal, c.horizontal);
                frame.maxVertical = std::max(frame.maxVertical, c.vertical);
            }
        } else if (marker == 0xC4) {
            for (std::uint32_t at = 0; at < segmentBytes;) {
                if (at + 17 > segmentBytes) return ScanCheck::notChecked;
                const int tableClass = segment[at] >> 4;
                const int slot = segment[at] & 15;
                int symbolCount = 0;
                for (int i = 0; i < 16; ++i) symbolCount += segment[at + 1 + i];
                if (tableClass > 1 || slot > 3 || symbolCount > 256 ||
                    at + 17 + static_cast<std::uint32_t>(symbolCount) > segmentBytes) {
                    return ScanCheck::notChecked;
                }
                HuffmanTable& table = tableClass == 0 ? dc[slot] : ac[slot];
                if (!table.define(segment + at + 1, segment + at + 17, symbolCount)) return ScanCheck::notChecked;
                at += 17 + static_cast<std::uint32_t>(symbolCount);
            }
        } else if (marker == 0xDD) {
            if (segmentBytes < 2) return ScanCheck::notChecked;
            restartInterval = bigEndian16(segment);
        } else if (marker == 0xDA) {
            if (!frameSeen || segmentBytes < 1) return ScanCheck::notChecked;
            const int count = segment[0];
            if (count < 1 || count > frame.componentCount || segmentBytes < 1u + 2u * count + 3u)
                return ScanCheck::notChecked;
            int components[4] = {};
            int dcTables[4] = {};
            int acTables[4] = {};
            for (int i = 0; i < count; ++i) {
                const int id = segment[1 + 2 * i];
                int index = -1;
                for (int k = 0; k < frame.componentCount; ++k)
                    if (frame.components[k].id == id) index = k;
                if (index < 0) return ScanCheck::notChecked;
                components[i] = index;
                dcTables[i] = segment[2 + 2 * i] >> 4;
                acTables[i] = segment[2 + 2 * i] & 15;
                if (dcTables[i] > 3 || acTables[i] > 3) return ScanCheck::notChecked;
            }
            const ScanCheck scan =
                walkScan(data, size, position, frame, components, dcTables, acTables, count, dc, ac, restartInterval);
            if (scan != ScanCheck::complete) return scan;
            for (int i = 0; i < count; ++i) frame.components[components[i]].scanned = true;
        }
    }
    if (!frameSeen) return ScanCheck::notChecked;
    for (int i = 0; i < frame.componentCount; ++i)
        if (!frame.components[i].scanned) return ScanCheck::incomplete;
    return ScanCheck::complete;
}

bool startsLikeJpeg(platform::InputFile& file) {
    std::uint8_t start[3] = {};
    return file.readAt(0, start, sizeof start) == sizeof start && start[0] == 0xFF && start[1] == 0xD8 &&
           start[2] == 0xFF;
}

// The file read whole into a new block, and how many bytes of it the
// stream is to show. Null when the file cannot be read, is empty, not a JPEG,
// larger than the limit, shorter than it said, or its scans end early.
struct PictureBytes {
    std::unique_ptr<GlobalBlock> block;
    std::uint64_t size = 0;
};

PictureBytes readPicture(const char* fileName) {
    PictureBytes picture;
    platform::InputFile file;
    if (!file.open(fileName)) return picture;
    if (file.size() == 0 || file.size() > MAX_PICTURE_FILE_BYTES || !startsLikeJpeg(file)) return picture;
    const auto bytes = static_cast<std::size_t>(file.size());
    // Two bytes of room for an end marker the file may lack.
    std::unique_ptr<GlobalBlock> block(new (std::nothrow) GlobalBlock(bytes + 2));
    if (!block || !block->get()) return picture;
    auto* memory = static_cast<std::uint8_t*>(GlobalLock(block->get()));
    if (!memory) return picture;
    bool usable = file.readAt(0, memory, bytes) == bytes;
    std::size_t shown = bytes;
    if (usable) {
        bool endMarkerSeen = false;
        const ScanCheck scans = checkScans(memory, bytes, endMarkerSeen);
        usable = scans == ScanCheck::complete || scans == ScanCheck::notChecked;
        // Complete data without its end marker is a whole picture, which
        // OLE would refuse for the missing two bytes.
        if (scans == ScanCheck::complete && !endMarkerSeen) {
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
    if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP || FAILED(picture->get_Width(&hmWidth)) ||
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
