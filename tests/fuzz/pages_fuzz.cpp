// Page indexes: any text is either refused whole or read into places that lie inside
// their picture and their page; a cache over an index it read hands every packed picture
// a page, and lets them all go again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "e2d/texture.hpp"
#include "nodes/embedded_image.hpp"
#include "nodes/page_index.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "pages fuzz: %s\n", what);
    std::abort();
}

const std::string& folder() {
    static const std::string dir = [] {
        char name[] = "/tmp/hdk-fuzz-pages-XXXXXX";
        if (!mkdtemp(name)) broken("no scratch folder");
        return std::string(name);
    }();
    return dir;
}

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    e2d::detail::PageIndex index;
    try {
        index = e2d::detail::parsePageIndex(text);
    } catch (const std::exception&) { return 0; }
    const auto json = nlohmann::json::parse(text);  // it parsed once, so it parses
    constexpr float edge = float(e2d::detail::kMaxPictureEdge);
    for (const auto& [file, p] : index.packed) {
        if (p.w < 1 || p.h < 1 || p.w > edge || p.h > edge) broken("a picture size out of range");
        const e2d::Rect& r = p.inner;
        if (!within(r.origin.x, 0, float(p.w)) || !within(r.origin.y, 0, float(p.h)) || r.size.width < 1 ||
            r.size.height < 1 || r.origin.x + r.size.width > float(p.w) || r.origin.y + r.size.height > float(p.h))
            broken("a part outside its picture");
        for (const auto& place : p.in) {
            if (place.page == file) continue;
            const auto& sheet = json.at("pages").at(place.page).at("size");
            const float pw = sheet.at(0).get<float>(), ph = sheet.at(1).get<float>();
            if (!within(place.at.x, 0, pw) || !within(place.at.y, 0, ph) || place.at.x + r.size.width > pw ||
                place.at.y + r.size.height > ph)
                broken("a part outside its page");
            if (index.screens.at(place.page) != place.screen) broken("a place with another screen than its page");
        }
    }
    // The cache over the same index (its pages are not there: each is a placeholder).
    {
        std::ofstream(folder() + "/pages.json", std::ios::binary | std::ios::trunc) << text;
        e2d::TextureCache cache(folder());
        std::vector<e2d::Ptr<e2d::Texture>> held;
        int n = 0;
        for (const auto& entry : index.packed) {
            if (++n > 32) break;
            held.push_back(cache.get(entry.first));
            if (held.back()->width() != entry.second.w) broken("a packed picture of another size");
        }
        for (const auto& t : held)
            if (!t->page()) broken("a packed picture with no page");
        cache.prepareAhead(held.size(), nullptr, "");
        held.resize(held.size() / 2);
        cache.purgeUnused();
        for (const auto& t : held)
            if (!t->page()) broken("a packed picture that lost its page");
        held.clear();
        cache.purgeUnused();
        if (cache.size() != 0) broken("pictures nobody holds are kept");
    }
    return 0;
}
