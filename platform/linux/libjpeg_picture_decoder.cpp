// The Linux picture decoder: libjpeg-turbo through the full libjpeg API.
//
// The file is read through a source manager over the open file, 64 KiB at a
// time and only as far as the decoder asks, so padding after the end of the
// picture, or a huge file that is no picture, costs no memory. Pictures are
// decoded straight into the target's rows, reduced by libjpeg's DCT scaling
// when they are larger than the caller can keep.
//
// The one rule for damage: a picture whose entropy-coded data ends before
// its last rows are decoded is refused, whatever its coding, and so is one
// without scan data. Warnings that leave the picture whole (stray bytes
// before a marker, a missing end marker after complete data) do not refuse
// it. A progressive picture is whole when every coefficient its scans name
// has arrived down to its lowest bit.

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <csetjmp>
#include <new>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h: its arithmetic-coding messages depend on jconfig.h
// clang-format on

#include "platform/InputFile.h"
#include "platform/PictureDecoder.h"

namespace {

constexpr std::size_t SOURCE_CHUNK_BYTES = 64u << 10;

// libjpeg's own working memory for one picture. A sequential picture needs a
// few rows of it; a progressive or multi-scan one keeps every coefficient of
// the whole picture (two bytes a sample, whatever the scaling), so this
// bounds what a header can make the decoder allocate. 16384 x 16384 at 4:2:0
// (768 MiB of coefficients) still decodes.
constexpr long MAX_DECODER_MEMORY = 1024L << 20;

// The reduction that fits: 1/2^k for the smallest k in 0..3 with both
// ceil(side / 2^k) <= maxSide, else 1/8 (the texture step scales further).
unsigned reductionFor(std::uint32_t width, std::uint32_t height, std::int32_t maxSide) {
    for (unsigned k = 0; k < 3; ++k) {
        const std::uint32_t denom = 1u << k;
        const std::int64_t w = (std::int64_t{width} + denom - 1) / denom;
        const std::int64_t h = (std::int64_t{height} + denom - 1) / denom;
        if (w <= maxSide && h <= maxSide) return denom;
    }
    return 8;
}

struct FileSource {
    jpeg_source_mgr manager;  // first, so that the decoder's pointer is ours
    platform::InputFile* file;
    std::uint64_t offset;     // the position of the byte after the buffer (an inserted end marker counts)
    JOCTET buffer[SOURCE_CHUNK_BYTES];
};

// A file that ends early gets an end marker inserted, as libjpeg's own
// sources do; the warning says the file ended, and the decoder's own
// warnings and marker handling then tell whether the picture was whole.
boolean fillSource(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<FileSource*>(cinfo->src);
    std::size_t got = source->file->readAt(source->offset, source->buffer, SOURCE_CHUNK_BYTES);
    if (got == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->offset += got;
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

// Skipped segments (comments, application data) are stepped over in the
// file, not read.
void skipSource(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<FileSource*>(cinfo->src);
    const auto bytes = static_cast<std::size_t>(count);
    if (bytes <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += bytes;
        source->manager.bytes_in_buffer -= bytes;
        return;
    }
    source->offset += bytes - source->manager.bytes_in_buffer;
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = 0;
}

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

// What the decoder has told so far. Errors jump back to decode's frame
// (which holds nothing that needs destroying); warnings that mean damaged
// data jump back as well.
struct Reporter {
    jpeg_error_mgr manager;  // first, so that cinfo->err is ours
    std::jmp_buf exit;
    const FileSource* source = nullptr;
    // The arithmetic decoder meets a marker where a scan's data ends and
    // supplies zeros from then on. Where in the scan that happened, in iMCU
    // rows (see noteProgress).
    int scan = 0;
    std::uint64_t scanStart = 0;  // file bytes taken when the scan's data began
    JDIMENSION cleanRow = 0;      // rows of the scan decoded before any marker was met
    bool markerMet = false;
    bool emptyScan = false;       // a first scan with no data but zeros
    JDIMENSION firstCutRow = ~JDIMENSION{0};  // earliest cut of a first scan; none: all ones
};

std::uint64_t bytesTaken(const FileSource& source) { return source.offset - source.manager.bytes_in_buffer; }

// Whether a scan's data, from `start` up to the marker just met, is no
// bytes or zero bytes only: what the decoder would supply for missing data
// anyway. Such a scan holds nothing but a mid-grey picture, which an encoder
// writes with a few bytes of its own; a cut file often ends so.
bool onlyZeros(const FileSource& source, std::uint64_t start) {
    constexpr std::size_t LOOKED_AT = 64;
    const std::uint64_t end = bytesTaken(source);  // just past the marker
    if (end < start + 2 || end - start > LOOKED_AT) return false;
    std::uint8_t bytes[LOOKED_AT];
    const auto count = static_cast<std::size_t>(end - start);
    // Past the end of the file lies the end marker that fillSource inserted.
    std::size_t data = count - 2;
    const std::size_t got = source.file->readAt(start, bytes, count);
    if (got < data) data = got;
    while (data > 0 && bytes[data - 1] == 0xFF) --data;  // fill bytes before the marker
    for (std::size_t i = 0; i < data; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

bool isDamageWarning(int code) {
    switch (code) {
    case JWRN_HIT_MARKER:        // Huffman data ended before the picture did
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:       // a restart marker missing or out of order
    case JWRN_BOGUS_PROGRESSION: // a progressive scan out of sequence
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:  // stray bytes, a missing end marker, unknown markers' contents
        return false;
    }
}

[[noreturn]] void fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Reporter*>(cinfo->err)->exit, 1); }

void emitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && isDamageWarning(cinfo->err->msg_code)) fail(cinfo);
    if (level < 0) cinfo->err->num_warnings++;
}

void outputMessage(j_common_ptr) {}  // the program writes nothing

// Called by the decoder before each step of work, and by decode after each
// step: notes the iMCU row at which a scan's data ended (a marker other
// than a restart marker met inside a scan).
void noteProgress(j_decompress_ptr cinfo) {
    auto* reporter = reinterpret_cast<Reporter*>(cinfo->err);
    if (cinfo->input_scan_number != reporter->scan) {
        reporter->scan = cinfo->input_scan_number;
        reporter->scanStart = bytesTaken(*reporter->source);
        reporter->cleanRow = 0;
        reporter->markerMet = false;
    }
    const int marker = cinfo->unread_marker;
    const bool ended = marker != 0 && !(marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7);
    if (!ended) {
        if (!reporter->markerMet) reporter->cleanRow = cinfo->input_iMCU_row;
        return;
    }
    if (reporter->markerMet) return;
    reporter->markerMet = true;
    // Only a scan that starts the DC values must carry data: a flat
    // picture's later scans may code to nothing.
    if (cinfo->arith_code && cinfo->Ah == 0 && cinfo->Ss == 0 && cinfo->input_iMCU_row <= 1 &&
        onlyZeros(*reporter->source, reporter->scanStart)) {
        reporter->emptyScan = true;
    }
    // A scan that starts the DC values and ends early leaves the rows below
    // decoded from nothing. The other scans of a progressive picture only add
    // detail or low bits, and a flat area's code to nothing.
    if (cinfo->arith_code && cinfo->Ah == 0 && cinfo->Ss == 0 && reporter->cleanRow + 1 < cinfo->total_iMCU_rows &&
        reporter->cleanRow < reporter->firstCutRow) {
        reporter->firstCutRow = reporter->cleanRow;
    }
}

void monitorProgress(j_common_ptr cinfo) { noteProgress(reinterpret_cast<j_decompress_ptr>(cinfo)); }

JDIMENSION outputRowsPerIMCURow(j_decompress_ptr cinfo) {
#if JPEG_LIB_VERSION >= 70
    return static_cast<JDIMENSION>(cinfo->max_v_samp_factor * cinfo->min_DCT_v_scaled_size);
#else
    return static_cast<JDIMENSION>(cinfo->max_v_samp_factor * cinfo->min_DCT_scaled_size);
#endif
}

// An arithmetic-coded encoder drops the zero bytes that end its data, so a
// complete picture's data may end rows before its last one: fed zeros, the
// decoder continues exactly what came before, which for a picture whose
// lower part is one flat colour is that colour. Data cut off elsewhere gives
// stripes and noise. So a picture whose data ended early must be one flat
// colour below the row where it ended (from two iMCU rows on, past the
// blending of the row where it ended). Checked as the rows arrive, so that
// a damaged picture is given up at once rather than decoded to its end.
class FlatTail {
public:
    // Whether the rows decoded so far, from two iMCU rows below `cutRow` (the
    // iMCU row at which the data ended) on, are flat; each row is looked at
    // once.
    bool holds(j_decompress_ptr cinfo, JDIMENSION cutRow, const std::uint8_t* pixels, std::int32_t pitch) {
        constexpr int TOLERANCE = 3;
        const std::uint64_t first = (std::uint64_t{cutRow} + 2) * outputRowsPerIMCURow(cinfo);
        if (checked_ < first) checked_ = first;
        if (checked_ >= cinfo->output_scanline) return true;  // the reference row not decoded yet
        const std::uint8_t* reference = pixels + first * static_cast<std::uint64_t>(pitch);
        for (; checked_ < cinfo->output_scanline; ++checked_) {
            const std::uint8_t* p = pixels + checked_ * static_cast<std::uint64_t>(pitch);
            for (JDIMENSION x = 0; x < cinfo->output_width * 4; ++x) {
                const int d = int{p[x]} - int{reference[x & 3]};
                if (d > TOLERANCE || d < -TOLERANCE) return false;
            }
        }
        return true;
    }

private:
    std::uint64_t checked_ = 0;
};

// Ink to light. Adobe's files (an Adobe marker) store the inks inverted, so
// that 255 means no ink; other CMYK files store them plainly.
void cmykRowToBgra(std::uint8_t* row, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        unsigned c = row[0], m = row[1], y = row[2], k = row[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        row[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        row[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        row[3] = 255;
    }
}

// Every coefficient a progressive picture's scans name must have arrived
// down to its lowest bit, and every component's DC at all: a file cut at a
// scan boundary lacks the refinement scans that come last.
bool progressionComplete(j_decompress_ptr cinfo) {
    if (!cinfo->progressive_mode || !cinfo->coef_bits) return true;
    for (int c = 0; c < cinfo->num_components; ++c) {
        if (cinfo->coef_bits[c][0] != 0) return false;
        for (int k = 1; k < DCTSIZE2; ++k) {
            if (cinfo->coef_bits[c][k] > 0) return false;
        }
    }
    return true;
}

// Everything that a jump back to decode must find, kept outside its frame
// so that nothing there changes between setjmp and longjmp.
struct Decoding {
    jpeg_decompress_struct cinfo;
    Reporter reporter;
    jpeg_progress_mgr progress;
    FileSource source;
};

bool decode(Decoding& d, std::int32_t maxSide, platform::PictureTarget& target) {
    j_decompress_ptr cinfo = &d.cinfo;
    if (setjmp(d.reporter.exit)) return false;

    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = MAX_DECODER_MEMORY;
    cinfo->src = &d.source.manager;
    cinfo->progress = &d.progress;

    // Refuses a file without a picture (JERR_NO_IMAGE), and one whose frame
    // this decoder cannot take (12-bit, lossless, bad sizes).
    jpeg_read_header(cinfo, TRUE);

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo->scale_num = 1;
    cinfo->scale_denom = reductionFor(cinfo->image_width, cinfo->image_height, maxSide);
    cinfo->dct_method = JDCT_ISLOW;

    // A progressive or multi-scan picture is read whole here; its damage
    // shows before a surface is asked for.
    jpeg_start_decompress(cinfo);
    noteProgress(cinfo);
    if (!progressionComplete(cinfo)) return false;
    if (cinfo->output_components != 4) return false;

    std::int32_t pitch = 0;
    std::uint8_t* pixels = target.beginPicture(static_cast<std::int32_t>(cinfo->output_width),
                                               static_cast<std::int32_t>(cinfo->output_height), pitch);
    if (!pixels || pitch < static_cast<std::int64_t>(cinfo->output_width) * 4) return false;

    const bool inverted = cinfo->saw_Adobe_marker;
    FlatTail tail;
    while (cinfo->output_scanline < cinfo->output_height) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(cinfo->output_scanline) * static_cast<std::size_t>(pitch);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
        noteProgress(cinfo);
        if (cmyk) cmykRowToBgra(row, cinfo->output_width, inverted);
        if (d.reporter.emptyScan) return false;
        if (d.reporter.firstCutRow != ~JDIMENSION{0} && !tail.holds(cinfo, d.reporter.firstCutRow, pixels, pitch)) {
            return false;
        }
    }
    // Reads on to the end marker; a missing one is only a warning.
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

namespace platform {

bool decodePicture(const char* fileName, std::int32_t maxSide, PictureTarget& target) {
    InputFile file;
    if (!file.open(fileName) || file.size() == 0) return false;

    // About 64 KiB, mostly the read buffer: kept off the stack.
    auto* d = new (std::nothrow) Decoding{};
    if (!d) return false;
    d->cinfo.err = jpeg_std_error(&d->reporter.manager);
    d->reporter.manager.error_exit = fail;
    d->reporter.manager.emit_message = emitMessage;
    d->reporter.manager.output_message = outputMessage;
    d->progress.progress_monitor = monitorProgress;
    d->source.manager.init_source = startSource;
    d->source.manager.fill_input_buffer = fillSource;
    d->source.manager.skip_input_data = skipSource;
    d->source.manager.resync_to_restart = jpeg_resync_to_restart;
    d->source.manager.term_source = endSource;
    d->source.file = &file;
    d->reporter.source = &d->source;

    const bool decoded = decode(*d, maxSide, target);
    // Safe also when creation never ran: the zeroed state holds nothing.
    jpeg_destroy_decompress(&d->cinfo);
    delete d;
    return decoded;
}

}  // namespace platform
