// Pictures read band by band: any bytes the whole decoder takes must come out of the row
// reader the same, pixel for pixel, whatever the bands; what the whole decoder refuses may
// not crash the row reader. The first byte picks the band height. Chunk checksums are
// made right before decoding, or nearly every change would only break a checksum.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "nodes/embedded_image.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "png fuzz: %s\n", what);
    std::abort();
}

// The row reader reads files: one scratch file, written again for every input.
const std::string& scratch() {
    static const std::string path = [] {
        char dir[] = "/tmp/hdk-fuzz-png-XXXXXX";
        if (!mkdtemp(dir)) broken("no scratch folder");
        return std::string(dir) + "/picture.png";
    }();
    return path;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void fixChecksums(std::vector<std::uint8_t>& file) {
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = bigEndian(&file[at]);
        if (length > file.size() - at - 12) break;
        const std::size_t end = at + 8 + length;
        const auto crc = std::uint32_t(crc32(0, &file[at + 4], uInt(length + 4)));
        for (int i = 0; i < 4; ++i) file[end + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        at = end + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int band = 1 + data[0] % 40;
    std::vector<std::uint8_t> file(data + 1, data + size);
    fixChecksums(file);
    std::FILE* out = std::fopen(scratch().c_str(), "wb");
    if (!out) broken("cannot write the scratch file");
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), out) != file.size()) broken("short write");
    std::fclose(out);

    std::string wholeError, rowsError;
    const auto whole = e2d::detail::decodePng(file, wholeError);
    auto rows = e2d::detail::PngRows::open(scratch(), rowsError);
    if (!rows) {
        if (whole) broken("the whole decoder takes a picture the row reader cannot open");
        return 0;
    }
    if (whole && (rows->width() != whole->width || rows->height() != whole->height))
        broken("the row reader reads another size");
    const std::size_t stride = std::size_t(rows->width()) * 4;
    std::vector<std::uint8_t> got(stride * std::size_t(rows->height()), 0);
    bool ok = true;
    for (int y = 0; ok && rows->rowsLeft() > 0;) {
        const int n = std::min(band, rows->rowsLeft());
        ok = rows->read(got.data() + stride * std::size_t(y), n, rowsError);
        if (ok) y += n;
    }
    if (ok && rows->rowsLeft() != 0) broken("rows left after the last band");
    if (!whole) return 0;
    if (!ok) broken("the row reader breaks on a picture the whole decoder takes");
    if (std::memcmp(got.data(), whole->rgba.data(), got.size()) != 0) broken("the rows differ from the whole decode");
    return 0;
}
