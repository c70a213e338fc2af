/*
 * Splits a polygon outline into convex pieces, or into triangles, and appends them to the caller's
 * list. Both entry points first clean the outline into counter-clockwise order, which the later
 * turn tests rely on. Decompose then takes the first route that works: the outline itself if it is
 * convex and small enough, vertical slabs if it is x-monotone, otherwise ear clipping followed by
 * merging triangles across shared diagonals. Triangulate always clips ears. A false result can
 * still come with pieces already appended.
 */
#include "engine/physics/PolygonDecomposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include <glm/geometric.hpp>

namespace eng::geom {
namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }
// Positive when o, a, b turn left, zero when they lie on one line; the value is twice the signed
// area of that triangle.
float Cross3(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return Cross(a - o, b - o); }

// A corner counts as straight when its turn is tiny against the lengths of its two edges.
bool IsStraight(glm::vec2 p, glm::vec2 c, glm::vec2 n) {
    glm::vec2 a = c - p, b = n - c;
    float scale = glm::dot(a, a) + glm::dot(b, b);
    // Both sides grow with length squared, so the result does not depend on the polygon's size. An
    // edge that doubles straight back also has a zero cross product, so the tips of flat spikes
    // count as straight too.
    return std::fabs(Cross(a, b)) <= 1e-7f * scale;
}

// Repeated points and straight corners dropped, counter-clockwise.
std::vector<glm::vec2> Clean(const std::vector<glm::vec2>& in) {
    std::vector<glm::vec2> p;
    p.reserve(in.size());
    for (glm::vec2 v : in) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
        // Compares with the last point kept, not the last one read, so a run of tiny steps cannot
        // slip through. The limit is on squared distance: 1e-12 means 1e-6 units.
        if (!p.empty() && glm::dot(v - p.back(), v - p.back()) < 1e-12f) continue;
        p.push_back(v);
    }
    while (p.size() > 1 && glm::dot(p.front() - p.back(), p.front() - p.back()) < 1e-12f) p.pop_back();
    if (p.size() < 3) return {};
    // Everything downstream treats a left turn as convex, so clockwise input has to be turned
    // round here.
    if (SignedArea(p) < 0.f) std::reverse(p.begin(), p.end());
    // One pass with a stack, then a wrap-around fix-up at the seam.
    std::vector<glm::vec2> out;
    out.reserve(p.size());
    // Removing a corner gives the one before it a new outgoing edge, so the inner loop tests again
    // until the top of the stack really bends.
    for (glm::vec2 v : p) {
        while (out.size() >= 2 && IsStraight(out[out.size() - 2], out.back(), v)) out.pop_back();
        out.push_back(v);
    }
    // The stack pass never tests the corners at the last and first points. Each removal can
    // straighten a neighbour, so this repeats until nothing changes.
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        size_t n = out.size();
        if (IsStraight(out[n - 2], out[n - 1], out[0])) { out.pop_back(); changed = true; continue; }
        if (IsStraight(out[n - 1], out[0], out[1])) { out.erase(out.begin()); changed = true; }
    }
    // An empty result tells the callers that no area is left.
    if (out.size() < 3) return {};
    return out;
}

// Needs a, b, c in counter-clockwise order; otherwise the three signs do not agree for inside
// points.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    // Inclusive: a point on the diagonal also spoils the ear.
    return Cross3(a, b, p) >= 0.f && Cross3(b, c, p) >= 0.f && Cross3(c, a, p) >= 0.f;
}

// Ear clipping on index lists. Emits counter-clockwise index triples.
bool EarClip(const std::vector<glm::vec2>& p, std::vector<std::array<int, 3>>& tris) {
    const int n = static_cast<int>(p.size());
    // The remaining outline is a circular linked list over the original indices, so cutting a
    // corner only relinks its two neighbours.
    std::vector<int> prev(n), next(n);
    std::vector<char> reflex(n), removed(n, 0);
    for (int i = 0; i < n; ++i) { prev[i] = (i + n - 1) % n; next[i] = (i + 1) % n; }
    // Reads the current links, so the answer changes as neighbours are cut. A straight corner
    // counts as reflex, which keeps zero-area ears from being cut.
    auto isReflex = [&](int i) { return Cross3(p[prev[i]], p[i], p[next[i]]) <= 0.f; };
    std::vector<int> reflexList;
    for (int i = 0; i < n; ++i) {
        reflex[i] = isReflex(i);
        if (reflex[i]) reflexList.push_back(i);
    }
    // Only reflex corners are tested as blockers: if any part of a simple outline reaches into the
    // candidate triangle, a reflex corner lies in it as well. The box test merely rejects distant
    // points cheaply.
    auto isEar = [&](int i) {
        if (reflex[i]) return false;
        glm::vec2 a = p[prev[i]], b = p[i], c = p[next[i]];
        float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        for (int r : reflexList) {
            // The list may hold stale entries, cut or turned convex since it was built, so both
            // flags are checked here.
            if (removed[r] || !reflex[r] || r == prev[i] || r == next[i]) continue;
            glm::vec2 q = p[r];
            if (q.x < minX || q.x > maxX || q.y < minY || q.y > maxY) continue;
            if (q == a || q == b || q == c) continue;  // a pinched vertex shared with the ear
            if (InTriangle(q, a, b, c)) return false;
        }
        return true;
    };
    int count = n, cur = 0, misses = 0, sinceCompact = 0;
    while (count > 3) {
        if (isEar(cur)) {
            int a = prev[cur], c = next[cur];
            tris.push_back({a, cur, c});
            removed[cur] = 1;
            next[a] = c;
            prev[c] = a;
            --count;
            // Cutting an ear narrows the angle at both neighbours, so a reflex corner may become
            // convex but a convex one stays convex. That is why flags are only ever cleared.
            if (reflex[a] && !isReflex(a)) reflex[a] = 0;
            if (reflex[c] && !isReflex(c)) reflex[c] = 0;
            // Stale entries are swept out on every 65th cut rather than each time, spreading the
            // cost of the pass.
            if (++sinceCompact > 64) {
                std::erase_if(reflexList, [&](int r) { return removed[r] || !reflex[r]; });
                sinceCompact = 0;
            }
            cur = a;  // the previous corner may have become an ear
            misses = 0;
        } else {
            cur = next[cur];
            // More misses in a row than corners left means a full lap found nothing, so going on
            // would loop forever.
            if (++misses > count) return false;  // no ear left: not a simple polygon
        }
    }
    if (Cross3(p[prev[cur]], p[cur], p[next[cur]]) <= 0.f) return false;  // wound the wrong way: crossing
    tris.push_back({prev[cur], cur, next[cur]});
    return true;
}


// x-monotone polygons (terrain strips): vertical slabs between successive vertex x, merged left to
// right while the union stays convex. Pieces stay narrow, unlike ear clipping's long slivers.
struct Chain {
    std::vector<glm::vec2> pts;  // x non-decreasing, vertical runs allowed
    // Search positions for RightOf and LeftOf. They only move forward, so each function must be
    // called with x that never decreases; in return a whole sweep costs linear time.
    size_t fwd = 0, back = 0;
    // Value leaving x to the right (segment with pts[j].x <= x < pts[j+1].x, largest j).
    float RightOf(float x) {
        while (fwd + 2 < pts.size() && pts[fwd + 1].x <= x) ++fwd;
        // The two lookups differ only at a vertical run. With points (0,0), (1,0), (1,2), (2,2),
        // LeftOf(1) stays on the first segment and gives 0, while RightOf(1) skips past the run
        // and gives 2.
        return Interp(fwd, x);
    }
    // Value arriving at x from the left (segment with pts[j].x < x <= pts[j+1].x, smallest j).
    float LeftOf(float x) {
        while (back + 2 < pts.size() && pts[back + 1].x < x) ++back;
        return Interp(back, x);
    }
    float Interp(size_t j, float x) const {
        glm::vec2 a = pts[j], b = pts[j + 1];
        // A vertical segment would divide by zero below, so one of its ends is picked instead.
        if (b.x == a.x) return x <= a.x ? a.y : b.y;
        return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
    }
};

// Walks counter-clockwise from the lowest of the leftmost points: while x does not fall the points
// go to lower, and the rest must come back without x rising. The square (0,0), (1,0), (1,1), (0,1)
// gives lower (0,0), (1,0), (1,1) and upper (0,0), (0,1), (1,1).
bool SplitMonotone(const std::vector<glm::vec2>& p, Chain& lower, Chain& upper) {
    const size_t n = p.size();
    size_t s = 0;
    for (size_t i = 1; i < n; ++i)
        if (p[i].x < p[s].x || (p[i].x == p[s].x && p[i].y < p[s].y)) s = i;
    size_t i = s, steps = 0;
    lower.pts.push_back(p[s]);
    while (steps < n && p[(i + 1) % n].x >= p[i].x) {
        i = (i + 1) % n;
        lower.pts.push_back(p[i]);
        ++steps;
        // Getting back to the start without x ever falling means all points share one x.
        if (i == s) return false;
    }
    // The turning point belongs to both chains, as does the start, so they meet at both ends.
    std::vector<glm::vec2> up{p[i]};
    while (i != s) {
        size_t j = (i + 1) % n;
        if (p[j].x > p[i].x) return false;
        up.push_back(p[j]);
        i = j;
    }
    // Reversed so that both chains run left to right, as the lookups require.
    std::reverse(up.begin(), up.end());
    upper.pts = std::move(up);
    return lower.pts.size() >= 2 && upper.pts.size() >= 2;
}

bool NearlyConvex(const std::vector<glm::vec2>& poly) {
    const size_t n = poly.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
        glm::vec2 u = b - a, v = c - b;
        // Slab corners are interpolated and carry rounding error, so a very slight right turn is
        // accepted.
        if (Cross(u, v) < -1e-6f * (glm::dot(u, u) + glm::dot(v, v))) return false;
    }
    return true;
}

// Drops the middle of three points on one line.
void PushChain(std::vector<glm::vec2>& chain, glm::vec2 v) {
    // Replacing the middle point instead of adding one keeps a long straight run from using up the
    // vertex limit.
    if (!chain.empty() && chain.back() == v) return;
    if (chain.size() >= 2 && IsStraight(chain[chain.size() - 2], chain.back(), v)) chain.back() = v;
    else chain.push_back(v);
}

std::vector<glm::vec2> Assemble(const std::vector<glm::vec2>& lo, const std::vector<glm::vec2>& hi) {
    std::vector<glm::vec2> poly(lo);
    // The upper side is added right to left, making the loop counter-clockwise. Where the sides
    // meet, the shared point is kept once, so a slab that closes to a point becomes a triangle.
    for (size_t k = hi.size(); k-- > 0;)
        if (poly.empty() || hi[k] != poly.back()) poly.push_back(hi[k]);
    while (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    return poly;
}

bool DecomposeMonotone(const std::vector<glm::vec2>& p, std::vector<std::vector<glm::vec2>>& pieces, int maxVertices) {
    Chain lower, upper;
    if (!SplitMonotone(p, lower, upper)) return false;
    std::vector<float> xs;
    xs.reserve(p.size());
    for (glm::vec2 v : p) xs.push_back(v.x);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    if (xs.size() < 2) return false;
    // Pieces collect here first, so a false return leaves the caller's list untouched and ear
    // clipping can start afresh.
    std::vector<std::vector<glm::vec2>> out;
    std::vector<glm::vec2> lo, hi;
    float lastL = 0.f, lastU = 0.f;
    auto flush = [&] {
        if (lo.empty()) return;
        std::vector<glm::vec2> poly = Assemble(lo, hi);
        // Slabs where the two chains coincide have no area and are dropped.
        if (poly.size() >= 3 && SignedArea(poly) > 0.f) out.push_back(std::move(poly));
        lo.clear();
        hi.clear();
    };
    // No vertex lies strictly between neighbouring x values, so both chains are straight within a
    // slab and it is a trapezoid or a triangle.
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const float x0 = xs[k], x1 = xs[k + 1];
        const float l0 = lower.RightOf(x0), u0 = upper.RightOf(x0);
        const float l1 = lower.LeftOf(x1), u1 = upper.LeftOf(x1);
        if (u0 < l0 || u1 < l1) return false;  // chains cross: not a simple polygon after all
        // The slab can only join the open piece if both sides continue from exactly where it
        // ended; a vertical step in either chain breaks this and starts a new piece.
        if (!lo.empty() && l0 == lastL && u0 == lastU) {
            // The join is tried on copies, so a rejected one leaves the open piece ready to be
            // flushed as it was.
            std::vector<glm::vec2> nlo = lo, nhi = hi;
            PushChain(nlo, {x1, l1});
            PushChain(nhi, {x1, u1});
            std::vector<glm::vec2> poly = Assemble(nlo, nhi);
            if (static_cast<int>(poly.size()) <= maxVertices && NearlyConvex(poly)) {
                lo = std::move(nlo);
                hi = std::move(nhi);
                lastL = l1;
                lastU = u1;
                continue;
            }
        }
        flush();
        lo = {{x0, l0}, {x1, l1}};
        hi = {{x0, u0}, {x1, u1}};
        lastL = l1;
        lastU = u1;
    }
    flush();
    for (auto& piece : out) pieces.push_back(std::move(piece));
    return true;
}

}  // namespace

float SignedArea(const std::vector<glm::vec2>& poly) {
    // Summed in double because the products can be large and nearly cancel. The result is positive
    // for counter-clockwise order and zero for an empty list.
    double a = 0.0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 p = poly[i], q = poly[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(a * 0.5);
}

bool IsConvex(const std::vector<glm::vec2>& poly) {
    const size_t n = poly.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i)
        if (Cross3(poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n]) < 0.f) return false;
    return true;
}

bool Triangulate(const std::vector<glm::vec2>& poly, std::vector<std::vector<glm::vec2>>& triangles) {
    std::vector<glm::vec2> p = Clean(poly);
    // Three or more points that collapse to nothing count as success with no triangles, whereas
    // Decompose returns false for them.
    if (p.empty()) return poly.size() < 3 ? false : true;
    std::vector<std::array<int, 3>> tris;
    bool ok = EarClip(p, tris);
    for (auto& t : tris) triangles.push_back({p[t[0]], p[t[1]], p[t[2]]});
    return ok;
}

bool Decompose(const std::vector<glm::vec2>& poly, std::vector<std::vector<glm::vec2>>& pieces, int maxVertices) {
    std::vector<glm::vec2> p = Clean(poly);
    if (p.empty()) return false;
    // A slab can have four corners, and so does the union of two triangles, so a lower limit could
    // not be kept.
    maxVertices = std::max(maxVertices, 4);
    if (static_cast<int>(p.size()) <= maxVertices && IsConvex(p)) {
        pieces.push_back(std::move(p));
        return true;
    }
    if (DecomposeMonotone(p, pieces, maxVertices)) return true;
    std::vector<std::array<int, 3>> tris;
    bool ok = EarClip(p, tris);

    // Merge across shared diagonals while the union stays convex and small enough.
    const int nt = static_cast<int>(tris.size());
    std::vector<std::vector<int>> polys(nt);
    // Union-find over triangles: the root of each group holds the merged outline in polys, and the
    // other members' lists are empty.
    std::vector<int> root(nt);
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int x) {
        while (root[x] != x) x = root[x] = root[root[x]];
        return x;
    };
    // Maps each directed edge to its triangle. Counter-clockwise neighbours run along a shared
    // diagonal in opposite directions, so looking up the reversed edge finds the neighbour, and
    // outline edges find none.
    std::unordered_map<std::uint64_t, int> edgeOwner;
    edgeOwner.reserve(static_cast<size_t>(nt) * 3);
    auto key = [](int a, int b) { return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b); };
    for (int t = 0; t < nt; ++t) {
        polys[t] = {tris[t][0], tris[t][1], tris[t][2]};
        for (int e = 0; e < 3; ++e) edgeOwner[key(tris[t][e], tris[t][(e + 1) % 3])] = t;
    }
    auto convexAt = [&](int before, int at, int after) { return Cross3(p[before], p[at], p[after]) >= -1e-7f *
        (glm::dot(p[at] - p[before], p[at] - p[before]) + glm::dot(p[after] - p[at], p[after] - p[at])); };
    for (int t = 0; t < nt; ++t) {
        for (int e = 0; e < 3; ++e) {
            int a = tris[t][e], b = tris[t][(e + 1) % 3];
            auto it = edgeOwner.find(key(b, a));
            if (it == edgeOwner.end() || it->second < t) continue;  // each diagonal once
            int P = find(t), Q = find(it->second);
            if (P == Q) continue;
            std::vector<int>& pp = polys[P];
            std::vector<int>& qq = polys[Q];
            // The two ends of the diagonal appear in both outlines, hence the minus two: a quad
            // and a triangle give 4 + 3 - 2 = 5.
            if (static_cast<int>(pp.size() + qq.size()) - 2 > maxVertices) continue;
            const int np = static_cast<int>(pp.size()), nq = static_cast<int>(qq.size());
            int i = -1, j = -1;
            for (int k = 0; k < np; ++k) if (pp[k] == a && pp[(k + 1) % np] == b) { i = k; break; }
            for (int k = 0; k < nq; ++k) if (qq[k] == b && qq[(k + 1) % nq] == a) { j = k; break; }
            if (i < 0 || j < 0) continue;
            // Joining changes the angle only at a and b, so testing those two corners is enough to
            // keep the union convex.
            int aPrev = pp[(i + np - 1) % np], bNext = pp[(i + 2) % np];
            int aNext = qq[(j + 2) % nq], bPrev = qq[(j + nq - 1) % nq];
            if (!convexAt(aPrev, a, aNext) || !convexAt(bPrev, b, bNext)) continue;
            // Example: {0,1,2} and {0,2,3} share the diagonal with a = 2, b = 0. The first loop
            // copies 0, 1, 2 starting at b, the second adds 3, giving {0,1,2,3}.
            std::vector<int> merged;
            merged.reserve(np + nq - 2);
            for (int k = 0; k < np; ++k) merged.push_back(pp[(i + 1 + k) % np]);  // b ... a
            for (int k = 2; k < nq; ++k) merged.push_back(qq[(j + k) % nq]);      // after a ... before b
            pp = std::move(merged);
            qq.clear();
            // P stays the root because the merged outline was stored there; later lookups through
            // any triangle of Q then reach it.
            root[Q] = P;
        }
    }
    double covered = 0.0;
    for (int t = 0; t < nt; ++t) {
        if (find(t) != t || polys[t].empty()) continue;
        std::vector<glm::vec2> piece;
        piece.reserve(polys[t].size());
        for (int idx : polys[t]) piece.push_back(p[idx]);
        covered += SignedArea(piece);
        pieces.push_back(std::move(piece));
    }
    // A crossing outline still clips into ears, but they no longer add up to its area.
    const double area = SignedArea(p);
    // The tolerance is relative to the larger area, which allows for float rounding. A mismatch
    // only changes the result; the pieces have already been handed over.
    if (std::fabs(covered - area) > 1e-4 * std::max(std::fabs(area), std::fabs(covered))) ok = false;
    return ok;
}

}  // namespace eng::geom
