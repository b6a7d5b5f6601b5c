// A picture's mesh: bands of rows around what filtering can show there, chosen to shade
// as little as a few bands can, each cut in three columns (its opaque middle and the
// sides) that line up with the bands above and below.
#include "nodes/picture_mesh.hpp"

#include <algorithm>
#include <limits>

namespace e2d::detail {

namespace {

// Band edges are tried this many rows apart at most (taller pictures try fewer edges).
constexpr int kMaxEdges = 64;
// A band costs about as much as shading this many pixels more (its vertices, its setup),
// so small pictures keep few bands.
constexpr long kBandCost = 128;
// A band's opaque middle goes apart (without blending) only when at least this large: a
// sprite drawn in two parts costs a draw call more, which only a large part pays back.
constexpr long kMinOpaque = 65536;

struct Span {
    int lo = std::numeric_limits<int>::max(), hi = -1;  // texels [lo, hi); empty when hi < 0
    bool empty() const { return hi < 0; }
    void add(const Span& s) {
        if (s.empty()) return;
        lo = std::min(lo, s.lo), hi = std::max(hi, s.hi);
    }
};

// The texels of each row that a sample may pull colour into: a sample anywhere in texel
// (x, y) may blend in texels x-1..x+1 of rows y-1..y+1.
std::vector<Span> showing(const std::vector<Span>& ink, int w) {
    const int h = int(ink.size());
    std::vector<Span> shows(ink.size());
    for (int y = 0; y < h; ++y) {
        Span s;
        for (int d = -1; d <= 1; ++d)
            if (y + d >= 0 && y + d < h) s.add(ink[std::size_t(y + d)]);
        if (!s.empty()) s = {std::max(0, s.lo - 1), std::min(w, s.hi + 1)};
        shows[std::size_t(y)] = s;
    }
    return shows;
}

std::vector<Span> inkRows(const std::uint8_t* rgba, int w, int h) {
    std::vector<Span> ink(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3] != 0)
                ink[std::size_t(y)].add({x, x + 1});
    return ink;
}

// The line x = at + slope * y furthest right at mid-height `mid` that keeps every point
// (x, y) on its right: it lies along the points' convex hull there. `points` run down, one
// a height.
struct Line {
    double at = 0, slope = 0;
    double operator()(double y) const { return at + slope * y; }
};
Line leftOf(const std::vector<std::pair<double, double>>& points, double mid) {
    std::vector<std::pair<double, double>> hull;  // (x, y), the chain facing left
    auto turnsRight = [](const auto& a, const auto& b, const auto& c) {
        return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first) >= 0;
    };
    for (const auto& p : points) {
        while (hull.size() >= 2 && turnsRight(hull[hull.size() - 2], hull.back(), p)) hull.pop_back();
        hull.push_back(p);
    }
    if (hull.size() == 1) return {hull[0].first, 0};
    std::size_t i = 0;
    while (i + 2 < hull.size() && hull[i + 1].second <= mid) ++i;
    const auto &a = hull[i], &b = hull[i + 1];
    const double slope = (b.first - a.first) / (b.second - a.second);
    return {a.first - slope * a.second, slope};
}

}  // namespace

MeshPart pictureHull(const std::uint8_t* rgba, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    const std::vector<Span> ink = inkRows(rgba, w, h), shows = showing(ink, w);
    int top = 0, bottom = h;
    while (top < h && shows[std::size_t(top)].empty()) ++top;
    if (top == h) return {};
    while (shows[std::size_t(bottom - 1)].empty()) --bottom;
    // Each row's ends, at its top and bottom edge; a side that is straight between them
    // keeps every texel that shows inside. Right ends are mirrored to be kept on the right.
    std::vector<std::pair<double, double>> left, right;
    for (int y = top; y <= bottom; ++y) {
        Span s;
        if (y > top) s.add(shows[std::size_t(y - 1)]);
        if (y < bottom) s.add(shows[std::size_t(y)]);
        if (s.empty()) continue;
        left.emplace_back(s.lo, y);
        right.emplace_back(-s.hi, y);
    }
    const double mid = (top + bottom) / 2.0;
    const Line l = leftOf(left, mid), r = leftOf(right, mid);
    MeshPart p{float(top), float(bottom), float(l(top)), float(-r(top)), float(l(bottom)), float(-r(bottom)), false};
    auto inkAt = [&](int x) {
        for (const Span& s : ink)
            if (!s.empty() && s.lo <= x && x < s.hi) return true;
        return false;
    };
    if (!ink.front().empty()) p.top -= kPastBorder;
    if (!ink.back().empty()) p.bottom += kPastBorder;
    if (inkAt(0)) p.topLeft -= kPastBorder, p.bottomLeft -= kPastBorder;
    if (inkAt(w - 1)) p.topRight += kPastBorder, p.bottomRight += kPastBorder;
    return p;
}

std::vector<MeshPart> pictureMesh(const std::uint8_t* rgba, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    auto alpha = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);  // clamp to edge, as sampled
        return rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3];
    };
    // A texel shows when a sample in it may pull colour in (see showing), and is opaque
    // when every texel such a sample may read is.
    const auto rows = static_cast<std::size_t>(h);
    const std::vector<Span> ink = inkRows(rgba, w, h), shows = showing(ink, w);
    std::vector<Span> solid(rows);
    std::vector<std::uint8_t> opaqueColumn(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            opaqueColumn[std::size_t(x)] = alpha(x, y - 1) == 255 && alpha(x, y) == 255 && alpha(x, y + 1) == 255;
        // The longest run of opaque texels whose neighbours are opaque too.
        int run = 0;
        Span best;
        for (int x = 0; x < w; ++x) {
            const bool all = opaqueColumn[std::size_t(std::max(0, x - 1))] && opaqueColumn[std::size_t(x)] &&
                             opaqueColumn[std::size_t(std::min(w - 1, x + 1))];
            run = all ? run + 1 : 0;
            if (run > best.hi - best.lo || (best.empty() && run > 0)) best = {x + 1 - run, x + 1};
        }
        solid[std::size_t(y)] = best;
    }

    // Where colour reaches the picture's border, the whole picture's edge there is the
    // edge between drawn and not: a mesh edge along it must be that same edge, corner to
    // corner, or the rasteriser (snapping each corner apart) may put a pixel by it on the
    // other side. Down the sides that takes the whole height: the whole rectangle then.
    auto inkAlong = [&](int x0, int y0, int dx, int dy, int count) {
        for (int i = 0; i < count; ++i)
            if (alpha(x0 + i * dx, y0 + i * dy) != 0) return true;
        return false;
    };
    if (inkAlong(0, 0, 0, 1, h) || inkAlong(w - 1, 0, 0, 1, h)) return {};
    const bool inkTop = inkAlong(0, 0, 1, 0, w), inkBottom = inkAlong(0, h - 1, 1, 0, w);

    // Band edges to try, and the cost of a band between any two of them: its area, or
    // nothing for a band where nothing shows.
    const int step = (h + kMaxEdges - 1) / kMaxEdges;
    std::vector<int> edges;
    for (int y = 0; y < h; y += step) edges.push_back(y);
    edges.push_back(h);
    const std::size_t n = edges.size();
    std::vector<Span> bandSpan(n * n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Span s;
        for (std::size_t j = i + 1; j < n; ++j) {
            for (int y = edges[j - 1]; y < edges[j]; ++y) s.add(shows[std::size_t(y)]);
            bandSpan[i * n + j] = s;
        }
    }
    // A band along a border with colour spans the picture's width there (see below), so it
    // pays for its wider end: thin such bands win.
    auto area = [&](std::size_t i, std::size_t j) {
        const Span& s = bandSpan[i * n + j];
        if (s.empty()) return 0L;
        const long width = s.hi - s.lo, top = i == 0 && inkTop ? w : width,
                   bottom = j == n - 1 && inkBottom ? w : width;
        return long(edges[j] - edges[i]) * (top + bottom) / 2;
    };
    // best[k][j]: the least area covering rows up to edges[j] with k bands that show
    // something; from[k][j] the edge that band started at.
    constexpr long kNone = std::numeric_limits<long>::max();
    std::vector<std::vector<long>> best(std::size_t(kMaxMeshBands) + 1, std::vector<long>(n, kNone));
    std::vector<std::vector<std::size_t>> from(best.size(), std::vector<std::size_t>(n, 0));
    best[0][0] = 0;
    for (std::size_t k = 0; k < best.size(); ++k)
        for (std::size_t j = 1; j < n; ++j)
            for (std::size_t i = 0; i < j; ++i) {
                const bool nothing = bandSpan[i * n + j].empty();
                const std::size_t before = nothing ? k : k - 1;
                if ((!nothing && k == 0) || best[before][i] == kNone) continue;
                const long a = best[before][i] + area(i, j);
                if (a < best[k][j]) best[k][j] = a, from[k][j] = i;
            }
    std::size_t bands = 0;
    for (std::size_t k = 1; k < best.size(); ++k)
        if (best[k][n - 1] != kNone &&
            (best[bands][n - 1] == kNone ||
             best[k][n - 1] + long(k) * kBandCost < best[bands][n - 1] + long(bands) * kBandCost))
            bands = k;
    if (bands == 0) return {MeshPart{}};  // nothing shows at all: one empty part

    // The bands, top to bottom, each with its opaque middle where one is large enough.
    struct Band {
        int y0, y1;
        Span shows, opaque;
    };
    std::vector<Band> chosen;
    for (std::size_t j = n - 1, k = bands; j > 0;) {
        const std::size_t i = from[k][j];
        if (const Span& s = bandSpan[i * n + j]; !s.empty()) {
            // Rows where nothing shows at the band's ends are left out.
            int y0 = edges[i], y1 = edges[j];
            while (shows[std::size_t(y0)].empty()) ++y0;
            while (shows[std::size_t(y1 - 1)].empty()) --y1;
            Band b{y0, y1, s, {0, w}};
            for (int y = b.y0; y < b.y1 && !b.opaque.empty(); ++y) {
                const Span& o = solid[std::size_t(y)];
                b.opaque = o.empty() || std::max(b.opaque.lo, o.lo) >= std::min(b.opaque.hi, o.hi)
                               ? Span{}
                               : Span{std::max(b.opaque.lo, o.lo), std::min(b.opaque.hi, o.hi)};
            }
            if (!b.opaque.empty() && long(b.opaque.hi - b.opaque.lo) * (b.y1 - b.y0) < kMinOpaque) b.opaque = {};
            chosen.push_back(b);
            --k;
        }
        j = i;
    }
    std::reverse(chosen.begin(), chosen.end());
    // A band along a border with colour spans the picture's width there, so its middle
    // cannot be drawn apart.
    if (inkTop) chosen.front().opaque = {};
    if (inkBottom) chosen.back().opaque = {};
    // Bands that touch share their edge, corners and all, so that no pixel along it is
    // drawn twice or missed: a middle that cannot line up with its neighbour's is blended.
    auto touching = [&](std::size_t i) { return i > 0 && chosen[i - 1].y1 == chosen[i].y0; };
    for (std::size_t i = 1; i < chosen.size(); ++i) {
        Band &a = chosen[i - 1], &b = chosen[i];
        if (touching(i) && !a.opaque.empty() && !b.opaque.empty() &&
            std::max(a.opaque.lo, b.opaque.lo) >= std::min(a.opaque.hi, b.opaque.hi)) {
            Band& smaller =
                (a.opaque.hi - a.opaque.lo) * (a.y1 - a.y0) < (b.opaque.hi - b.opaque.lo) * (b.y1 - b.y0) ? a : b;
            smaller.opaque = {};
        }
    }
    // An edge's four columns: left, middle's left, middle's right, right.
    struct Edge {
        int x[4];
    };
    auto edgeOf = [](const Band* a, const Band* b) {
        Span s, o{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        bool anyOpaque = false;
        for (const Band* band : {a, b})
            if (band) {
                s.add(band->shows);
                if (!band->opaque.empty()) {
                    o = {std::max(o.lo, band->opaque.lo), std::min(o.hi, band->opaque.hi)};
                    anyOpaque = true;
                }
            }
        if (!anyOpaque) return Edge{{s.lo, s.hi, s.hi, s.hi}};
        return Edge{{s.lo, o.lo, o.hi, s.hi}};
    };
    std::vector<MeshPart> parts;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Band& b = chosen[i];
        const bool below = i + 1 < chosen.size() && touching(i + 1);
        const Edge top = i == 0 && inkTop ? Edge{{0, w, w, w}} : edgeOf(&b, touching(i) ? &chosen[i - 1] : nullptr);
        const Edge bottom =
            i + 1 == chosen.size() && inkBottom ? Edge{{0, w, w, w}} : edgeOf(&b, below ? &chosen[i + 1] : nullptr);
        for (int c = 0; c < 3; ++c) {
            if (top.x[c] == top.x[c + 1] && bottom.x[c] == bottom.x[c + 1]) continue;
            parts.push_back({float(b.y0), float(b.y1), float(top.x[c]), float(top.x[c + 1]), float(bottom.x[c]),
                             float(bottom.x[c + 1]), c == 1 && !b.opaque.empty()});
        }
    }
    if (parts.size() == 1 && parts[0] == MeshPart{0, float(h), 0, float(w), 0, float(w), false}) return {};
    return parts;
}

std::vector<SolidRect> pictureSolid(const std::uint8_t* rgba, int w, int h) {
    if (w < 3 || h < 3) return {};
    auto opaque = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (rgba[(std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)) * 4 + 3] != 255) return false;
        return true;
    };
    std::vector<Span> runs(static_cast<std::size_t>(h));
    for (int y = 1; y < h - 1; ++y) {
        Span& best = runs[std::size_t(y)];
        for (int x = 1, run = 0; x < w - 1; ++x) {
            run = opaque(x, y) ? run + 1 : 0;
            if (run > 0 && (best.empty() || run > best.hi - best.lo)) best = {x + 1 - run, x + 1};
        }
    }
    int first = 0, last = h - 1;
    while (first < h && runs[std::size_t(first)].empty()) ++first;
    while (last >= first && runs[std::size_t(last)].empty()) --last;
    if (first > last) return {};
    const int count = last + 1 - first, bands = std::min(kMaxSolidBands, count);
    std::vector<SolidRect> out;
    for (int k = 0; k < bands; ++k) {
        const int y0 = first + count * k / bands, y1 = first + count * (k + 1) / bands;
        int lo = 0, hi = w;
        for (int y = y0; y < y1; ++y) {
            const Span& r = runs[std::size_t(y)];
            lo = r.empty() ? 0 : std::max(lo, r.lo), hi = r.empty() ? 0 : std::min(hi, r.hi);
        }
        if (hi > lo && long(hi - lo) * (y1 - y0) >= kMinSolid)
            out.push_back({float(y0), float(y1), float(lo), float(hi)});
    }
    return out;
}

}  // namespace e2d::detail
