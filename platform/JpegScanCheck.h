#pragma once
// A walk over the entropy-coded data of a JPEG file, without decoding it,
// to tell a picture whose data ends early from a whole one. Windows' picture
// decoder (platform/win32/) shows the missing data of a cut-off JPEG as
// zeros and reports success; the walk is how that path refuses one. It uses
// nothing of any desktop, so both builds compile it, and the unit tests and
// the fuzz target reach it on Linux.

#include <cstddef>
#include <cstdint>

namespace platform {

enum class JpegScanCheck {
    complete,    // every scan holds all of its blocks and every component is in a scan
    incomplete,  // the data of a scan ends before its last block, or a component has no scan
    damaged,     // a code that is not in its Huffman table
    notChecked,  // not a Huffman-coded sequential picture, or its headers are not whole
};

// Walks the file's bytes from after the start-of-image marker. Only
// Huffman-coded sequential pictures (baseline and extended) are walked;
// progressive, lossless and arithmetic-coded ones, and any whose markers
// cannot be followed, are left to the decoder as notChecked. endMarkerSeen
// tells whether an end-of-image marker follows the data.
JpegScanCheck checkJpegScans(const std::uint8_t* data, std::size_t size, bool& endMarkerSeen);

}  // namespace platform
