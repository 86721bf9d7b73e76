/*
 * Follows a JPEG's markers and counts off the blocks its scans must hold. checkJpegScans gathers
 * the frame, the Huffman tables and the restart interval as their segments go by, and gives them
 * to walkScan at each start of scan. walkScan works out the number of units from picture size and
 * sampling, and walkBlock uses up each block's bits through a shared ScanBits reader. The byte
 * position ties the steps together: walkScan moves it past the scan's data, and the marker search
 * goes on from there. The first scan result other than complete ends the walk.
 */
#include "platform/JpegScanCheck.h"

#include <algorithm>
#include <cstring>

// Nothing is decoded beyond the Huffman codes: a block is walked by its DC
// category and its AC run/size symbols, skipping the value bits, so the walk
// costs a fraction of the decoding and every block it takes uses up at least
// two bits of the file.

namespace platform {
namespace {

class HuffmanTable {
public:
    // Builds canonical codes: those of one length are consecutive, and the next length starts at
    // the following code, doubled. Counts 0, 1, 5 for lengths 1 to 3 give no 1-bit code, then 00,
    // then 010 to 110. A first code, last code and symbol index per length are therefore enough to
    // decode without a tree.
    bool define(const std::uint8_t* counts, const std::uint8_t* symbols, int symbolCount) {
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            firstIndex_[length] = index;
            firstCode_[length] = code;
            code += counts[length - 1];
            index += counts[length - 1];
            lastCode_[length] = code - 1;  // below firstCode_ when no code has this length
            // More codes than the length has room for: three 1-bit codes give 3 > 2.
            if (code > (1 << length)) return false;
            code <<= 1;
        }
        if (index != symbolCount) return false;
        // symbols_ has 256 entries; the caller has already refused a larger count.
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
            // With counts 0, 1, 5, the bits 011 match at length 3, where the codes run from 2 to
            // 6: the symbol index is 1 + 3 - 2 = 2.
            if (code >= firstCode_[length] && code <= lastCode_[length])
                return symbols_[firstIndex_[length] + code - firstCode_[length]];
        }
        return BAD_CODE;
    }

    // Both results are negative so that they cannot be taken for a symbol, which is 0 to 255.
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
            // A 0xFF as the very last byte ends the data too, since the byte that would give its
            // meaning is absent. position_ stays put, so further calls also report the end.
            if (position_ >= size_ ||
                (data_[position_] == 0xFF && (position_ + 1 >= size_ || data_[position_ + 1] != 0)))
                return HuffmanTable::OUT_OF_DATA;
            byte_ = data_[position_];
            position_ += byte_ == 0xFF ? 2 : 1;
            count_ = 8;
        }
        // Bits leave the byte highest first: 0xA0 yields 1, 0, 1 and then zeros.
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
        // position_ is already past the byte whose bits were being read, so the search starts at
        // the first untouched byte.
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
        // In FF FF D9 the first pair counts as fill and offset 1 is returned; FF 00 is a data byte
        // and is passed over.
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
JpegScanCheck walkBlock(ScanBits& bits, const HuffmanTable& dc, const HuffmanTable& ac) {
    const int category = dc.decode(bits);
    if (category == HuffmanTable::OUT_OF_DATA) return JpegScanCheck::incomplete;
    // The category is the number of value bits that follow the code, so it must be checked before
    // it is used as a skip count.
    if (category < 0 || category > 16) return JpegScanCheck::damaged;
    if (!bits.skip(category)) return JpegScanCheck::incomplete;
    for (int k = 1; k < 64;) {
        const int symbol = ac.decode(bits);
        if (symbol == HuffmanTable::OUT_OF_DATA) return JpegScanCheck::incomplete;
        if (symbol < 0) return JpegScanCheck::damaged;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            // Run 15 with size 0 stands for sixteen zero coefficients, and the block goes on after
            // them.
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        // Symbol 0x23 at k = 1 passes two zero coefficients, skips three value bits and leaves k
        // at 4.
        k += run;
        if (!bits.skip(size)) return JpegScanCheck::incomplete;
        ++k;
    }
    return JpegScanCheck::complete;
}

// Walks one scan starting at `position` (after its header); on success
// `position` is where its data ends.
JpegScanCheck walkScan(const std::uint8_t* data, std::size_t size, std::size_t& position, const Frame& frame,
                   const int* scanComponents, const int* dcTables, const int* acTables, int count,
                   const HuffmanTable (&dc)[4], const HuffmanTable (&ac)[4], std::uint32_t restartInterval) {
    // Tables are checked before any bit is read, because decoding with an undefined one would
    // report damage that the data may not have.
    for (int i = 0; i < count; ++i)
        if (!dc[dcTables[i]].defined() || !ac[acTables[i]].defined()) return JpegScanCheck::notChecked;
    std::uint64_t units = 0;
    // A scan of one component holds just the blocks that cover that component, while an
    // interleaved scan is padded to whole units. For a picture 17 pixels wide and a component with
    // horizontal sampling 2 of 2, that is 3 block columns alone, but 2 units of 2 blocks, so 4
    // columns, when interleaved.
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
        // With an interval of 4 and 10 units, markers are due before units 4 and 8; none is
        // demanded after the last unit.
        if (restartInterval != 0 && unit != 0 && unit % restartInterval == 0 && !bits.passRestartMarker())
            return JpegScanCheck::incomplete;
        for (int i = 0; i < count; ++i) {
            const FrameComponent& c = frame.components[scanComponents[i]];
            const int blocks = count == 1 ? 1 : c.horizontal * c.vertical;
            for (int b = 0; b < blocks; ++b) {
                const JpegScanCheck block = walkBlock(bits, dc[dcTables[i]], ac[acTables[i]]);
                if (block != JpegScanCheck::complete) return block;
            }
        }
    }
    // Written on success only; the caller resumes its marker search here, and leftover padding
    // bits lie in a byte already passed.
    position = bits.position();
    return JpegScanCheck::complete;
}

}  // namespace

JpegScanCheck checkJpegScans(const std::uint8_t* data, std::size_t size, bool& endMarkerSeen) {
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
        // These markers stand alone. Reading a length after them would take unrelated bytes for a
        // segment size.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xD8) continue;
        if (position + 2 > size) return JpegScanCheck::notChecked;
        const std::uint32_t length = bigEndian16(data + position);
        // The length counts its own two bytes, so 2 means an empty segment and anything less is
        // invalid.
        if (length < 2 || position + length > size) return JpegScanCheck::notChecked;
        const std::uint8_t* segment = data + position + 2;
        const std::uint32_t segmentBytes = length - 2;
        position += length;

        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Of the frame markers, only 0xC0 (baseline) and 0xC1 (extended) announce sequential
            // Huffman coding. A second frame would upset the sizes and sampling already gathered,
            // so it is not followed.
            if (frameSeen || (marker != 0xC0 && marker != 0xC1)) return JpegScanCheck::notChecked;
            if (segmentBytes < 6) return JpegScanCheck::notChecked;
            frameSeen = true;
            frame.height = bigEndian16(segment + 1);
            frame.width = bigEndian16(segment + 3);
            frame.componentCount = segment[5];
            // A height of 0 is allowed by the standard when a later segment supplies it, but the
            // block count is needed at the first scan.
            if (frame.width == 0 || frame.height == 0 || frame.componentCount < 1 || frame.componentCount > 4 ||
                segmentBytes < 6u + 3u * static_cast<std::uint32_t>(frame.componentCount)) {
                return JpegScanCheck::notChecked;
            }
            for (int i = 0; i < frame.componentCount; ++i) {
                FrameComponent& c = frame.components[i];
                c.id = segment[6 + 3 * i];
                c.horizontal = segment[7 + 3 * i] >> 4;
                c.vertical = segment[7 + 3 * i] & 15;
                // Zero sampling would make the block counts meaningless, so the range is enforced
                // before the maxima are taken.
                if (c.horizontal < 1 || c.horizontal > 4 || c.vertical < 1 || c.vertical > 4)
                    return JpegScanCheck::notChecked;
                frame.maxHorizontal = std::max(frame.maxHorizontal, c.horizontal);
                frame.maxVertical = std::max(frame.maxVertical, c.vertical);
            }
        } else if (marker == 0xC4) {
            // One segment may define several tables back to back, each with a class and slot byte,
            // 16 counts and then its symbols.
            for (std::uint32_t at = 0; at < segmentBytes;) {
                if (at + 17 > segmentBytes) return JpegScanCheck::notChecked;
                const int tableClass = segment[at] >> 4;
                const int slot = segment[at] & 15;
                int symbolCount = 0;
                for (int i = 0; i < 16; ++i) symbolCount += segment[at + 1 + i];
                if (tableClass > 1 || slot > 3 || symbolCount > 256 ||
                    at + 17 + static_cast<std::uint32_t>(symbolCount) > segmentBytes) {
                    return JpegScanCheck::notChecked;
                }
                // Tables stay in force from scan to scan until a later segment redefines the same
                // slot.
                HuffmanTable& table = tableClass == 0 ? dc[slot] : ac[slot];
                if (!table.define(segment + at + 1, segment + at + 17, symbolCount)) return JpegScanCheck::notChecked;
                at += 17 + static_cast<std::uint32_t>(symbolCount);
            }
        } else if (marker == 0xDD) {
            if (segmentBytes < 2) return JpegScanCheck::notChecked;
            // Holds for the scans that follow; 0 turns restarts off.
            restartInterval = bigEndian16(segment);
        } else if (marker == 0xDA) {
            if (!frameSeen || segmentBytes < 1) return JpegScanCheck::notChecked;
            const int count = segment[0];
            // The last three bytes of the scan header must be present but are not read.
            if (count < 1 || count > frame.componentCount || segmentBytes < 1u + 2u * count + 3u)
                return JpegScanCheck::notChecked;
            int components[4] = {};
            int dcTables[4] = {};
            int acTables[4] = {};
            for (int i = 0; i < count; ++i) {
                const int id = segment[1 + 2 * i];
                int index = -1;
                for (int k = 0; k < frame.componentCount; ++k)
                    if (frame.components[k].id == id) index = k;
                if (index < 0) return JpegScanCheck::notChecked;
                // The scan names components by id; from here on they are indices into the frame's
                // array.
                components[i] = index;
                dcTables[i] = segment[2 + 2 * i] >> 4;
                acTables[i] = segment[2 + 2 * i] & 15;
                if (dcTables[i] > 3 || acTables[i] > 3) return JpegScanCheck::notChecked;
            }
            const JpegScanCheck scan =
                walkScan(data, size, position, frame, components, dcTables, acTables, count, dc, ac, restartInterval);
            // Leaving here keeps endMarkerSeen false, as the rest of the file is not looked at.
            if (scan != JpegScanCheck::complete) return scan;
            for (int i = 0; i < count; ++i) frame.components[components[i]].scanned = true;
        }
    }
    if (!frameSeen) return JpegScanCheck::notChecked;
    // A file cut between two scans has only whole scans in it, so the loss shows only as a
    // component that was never scanned.
    for (int i = 0; i < frame.componentCount; ++i)
        if (!frame.components[i].scanned) return JpegScanCheck::incomplete;
    return JpegScanCheck::complete;
}

}  // namespace platform
