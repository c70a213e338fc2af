/*
 * Turns the JSON text of a hand-made level into a LevelDatas and checks it on the way. Both
 * loaders obtain a JSON tree, from text or from a file, and hand it to ParseLevelJson, which fills
 * a local description. Problems are collected in the shared DataReport instead of ending the read
 * at the first bad field, and the caller's struct is written only if the pass added no error.
 * IsGeneratedLevelName stands apart: it recognises names that carry a seed instead of naming a
 * file.
 */
#include "track/terrain/LevelDatas.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include <engine/Str.h>

#include "core/config/DataReader.h"

namespace {

// Sane sizes: shipped levels hold a few dozen keys and items.
constexpr std::size_t kMaxLevelKeys = 2000;
// Applied separately to checkpoints, gems and patterns; exactly 1000 of one kind still passes.
constexpr std::size_t kMaxLevelItems = 1000;

// Reads one normalised position, both ends allowed. On false the problem is already reported, and
// callers must not use out, since an out-of-range number has been written to it by then.
bool ReadPosition(const DataNode& node, const std::string& field, const nlohmann::json& v, float& out) {
    if (!IsFloatNumber(v)) {
        node.report().Fail(node.file(), field, "must be a number");
        return false;
    }
    out = v.get<float>();
    // The negated range also rejects NaN, which fails both comparisons.
    if (!(out >= 0.f && out <= 1.f)) {
        node.report().Fail(node.file(), field, eng::Cat("must lie between 0 and 1, is ", out));
        return false;
    }
    return true;
}

}  // namespace

// Accepts the prefix followed by decimal digits and nothing else: random:42 gives 42, while
// random:-1, random:4x and a number too large for the type return false. On failure seed is left
// untouched.
bool IsGeneratedLevelName(std::string_view name, unsigned long long* seed) {
    constexpr std::string_view prefix = "random:";
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = name.substr(prefix.size());
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // from_chars reports success even if it stops early, so the end pointer must be compared to
    // catch trailing text.
    if (ec != std::errc{} || p != digits.data() + digits.size() || digits.empty()) return false;
    if (seed) *seed = v;
    return true;
}

namespace {

// Checking goes on after a bad field, so d may hold rejected values until the error count is
// compared at the end. On failure out keeps its old contents.
bool ParseLevelJson(const nlohmann::json& root, const std::string& fileName, LevelDatas& out, DataReport& report) {
    // The report may already hold errors from earlier reads, so success means that the count did
    // not grow, not that it is zero.
    const int errorsBefore = report.errorCount();
    DataNode n(report, fileName, &root, "");
    if (!n.valid()) {
        report.Fail(fileName, "(file)", "must be a JSON object");
        return false;
    }
    LevelDatas d;
    d.file = fileName;
    n.Read("name", d.name);
    int env = 0;
    if (n.Has("enviro")) {
        std::vector<std::string_view> names(EnviroTypeNames().begin(), EnviroTypeNames().end());
        if (n.ReadEnum("enviro", names, env, Need::Required)) {
            d.enviro = static_cast<EnviroType>(env);
            d.hasEnviro = true;
        }
    }
    DataNode g = n.Child("ground", Need::Required);
    if (g.valid()) {
        g.Read("nbSubDiv", d.nbSubDiv, Need::Required);
        g.Read("xOffset", d.xOffset);
        g.Read("yOffset", d.yOffset);
        g.Read("xScale", d.xScale, Need::Required);
        g.Read("yScale", d.yScale, Need::Required);
        g.Read("width", d.width);
        g.Read("nbTrees", d.nbTrees);
        // Trees stand on samples 0 .. N - 11 and the variation skips 10 samples at each end.
        if (d.nbSubDiv <= 10) g.Fail("nbSubDiv", eng::Cat("must be greater than 10, is ", d.nbSubDiv));
        if (d.nbSubDiv > 20000) g.Fail("nbSubDiv", eng::Cat("must be at most 20000, is ", d.nbSubDiv));
        // Caps far past any track, still well inside what the physics handles.
        if (!(d.xScale > 0.f && d.xScale <= 100000.f)) g.Fail("xScale", "must lie in (0, 100000]");
        // Zero is excluded because SplicePatternCurve divides pattern heights by yScale.
        if (!(d.yScale > 0.f && d.yScale <= 10000.f)) g.Fail("yScale", "must lie in (0, 10000]");
        if (!(std::abs(d.xOffset) <= 100000.f)) g.Fail("xOffset", "must lie within +-100000");
        if (!(std::abs(d.yOffset) <= 100000.f)) g.Fail("yOffset", "must lie within +-100000");
        if (d.width < 0.f || d.width > 1000.f) g.Fail("width", "must lie between 0 and 1000");
        if (d.nbTrees < 0 || d.nbTrees > 2000) g.Fail("nbTrees", "must lie between 0 and 2000");
        g.WarnUnknownKeys();
    }

    // The const operator[] of nlohmann::json must not be given a missing key, hence the contains
    // test before each lookup in root.
    const nlohmann::json* curve = root.contains("curve") ? &root["curve"] : nullptr;
    if (!curve || !curve->is_array() || curve->size() < 2) {
        report.Fail(fileName, "curve", "needs at least two keys");
    } else if (curve->size() > kMaxLevelKeys) {
        report.Fail(fileName, "curve", eng::Cat(curve->size(), " keys; at most ", kMaxLevelKeys));
    } else {
        std::vector<eng::Keyframe> keys;
        // Starts below the valid range so that a first key at time 0 counts as increasing.
        float prevTime = -1.f;
        for (std::size_t i = 0; i < curve->size(); ++i) {
            const auto& k = (*curve)[i];
            const std::string field = eng::Cat("curve[", i, "]");
            if (!k.is_array() || (k.size() != 2 && k.size() != 4) ||
                !std::all_of(k.begin(), k.end(), [](const nlohmann::json& v) { return IsFloatNumber(v); })) {
                report.Fail(fileName, field, "must be [time, value] or [time, value, inTangent, outTangent]");
                // prevTime stays as it was, so the next key is compared with the last well-formed
                // one.
                continue;
            }
            eng::Keyframe kf{k[0].get<float>(), k[1].get<float>(), 0.f, 0.f};
            if (k.size() == 4) { kf.inTangent = k[2].get<float>(); kf.outTangent = k[3].get<float>(); }
            if (!std::isfinite(kf.value) || !std::isfinite(kf.inTangent) || !std::isfinite(kf.outTangent))
                report.Fail(fileName, field, "values must be finite");
            // The ceiling wall spans the whole track from 1.25 height units up.
            if (kf.value > 1.15f) report.Fail(fileName, field, eng::Cat("value ", kf.value, " reaches into the ceiling (at most 1.15)"));
            if (!(kf.time >= 0.f && kf.time <= 1.f)) report.Fail(fileName, field, "time must lie between 0 and 1");
            else if (kf.time <= prevTime) report.Fail(fileName, field, "times must increase");
            // Updated even when the time was refused: for 0, 0.5, 0.3, 0.4 only 0.3 is reported.
            // The bad key is stored too, but the recorded error discards d.
            prevTime = kf.time;
            keys.push_back(kf);
        }
        d.curve = eng::KeyedCurve(std::move(keys));
    }

    if (root.contains("checkpoints")) {
        const auto& a = root["checkpoints"];
        if (!a.is_array()) report.Fail(fileName, "checkpoints", "must be an array of positions");
        else if (a.size() > kMaxLevelItems) report.Fail(fileName, "checkpoints", eng::Cat("at most ", kMaxLevelItems));
        else
            for (std::size_t i = 0; i < a.size(); ++i) {
                float v = 0.f;
                if (ReadPosition(n, eng::Cat("checkpoints[", i, "]"), a[i], v)) d.checkpoints.push_back(v);
            }
    }
    if (root.contains("gems")) {
        const auto& a = root["gems"];
        if (!a.is_array()) report.Fail(fileName, "gems", "must be an array");
        else if (a.size() > kMaxLevelItems) report.Fail(fileName, "gems", eng::Cat("at most ", kMaxLevelItems));
        else
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string field = eng::Cat("gems[", i, "]");
                LevelGem gem;
                // A bare number keeps the default height, so 0.12 gives a gem at 0.12 with height
                // 1; an object can set its own.
                if (a[i].is_object()) {
                    DataNode gn(report, fileName, &a[i], field);
                    if (gn.Read("at", gem.at, Need::Required) && !(gem.at >= 0.f && gem.at <= 1.f))
                        gn.Fail("at", "must lie between 0 and 1");
                    gn.Read("height", gem.height);
                    gn.WarnUnknownKeys();
                    d.gems.push_back(gem);
                } else if (ReadPosition(n, field, a[i], gem.at)) {
                    d.gems.push_back(gem);
                }
            }
    }
    if (root.contains("patterns") && root["patterns"].is_array() && root["patterns"].size() > kMaxLevelItems)
        report.Fail(fileName, "patterns", eng::Cat("at most ", kMaxLevelItems));
    else
    for (DataNode& p : n.Array("patterns")) {
        LevelPattern lp;
        if (p.Read("pattern", lp.pattern, Need::Required) && lp.pattern.empty()) p.Fail("pattern", "empty file name");
        if (p.Read("at", lp.at, Need::Required) && !(lp.at >= 0.f && lp.at < 0.95f))
            p.Fail("at", "must lie between 0 and 0.95");
        p.WarnUnknownKeys();
        d.patterns.push_back(lp);
    }
    // BuildTrack places each pattern's pieces at the height the curve has at that moment. Splicing
    // an earlier position afterwards would shift the ground under pieces already placed, so
    // positions must strictly increase; equal ones are refused too.
    for (std::size_t i = 1; i < d.patterns.size(); ++i)
        if (d.patterns[i].at <= d.patterns[i - 1].at)
            report.Fail(fileName, eng::Cat("patterns[", i, "].at"), "patterns must be listed in track order");
    if (n.Read("finish", d.finish) && !(d.finish > 0.5f && d.finish <= 1.f))
        n.Fail("finish", "must lie between 0.5 and 1");
    // A new top-level field must be added here as well, or levels that use it get a warning.
    static const char* const known[] = {"name", "enviro", "ground", "curve", "checkpoints", "gems", "patterns", "finish"};
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        if (k.empty() || k[0] == '_') continue;
        if (std::find(std::begin(known), std::end(known), k) == std::end(known))
            report.Warn(fileName, k, "unknown field, ignored (misspelt?)");
    }
    if (report.errorCount() != errorsBefore) return false;
    out = std::move(d);
    return true;
}

}  // namespace

bool ParseLevelDatas(std::string_view text, const std::string& fileName, LevelDatas& out, DataReport& report) {
    nlohmann::json root;
    if (!ParseJsonText(text, fileName, report, root)) return false;
    return ParseLevelJson(root, fileName, out, report);
}

// path is the file that gets opened, while displayName is what messages and the level's file field
// show.
bool LoadLevelDatas(const std::string& path, const std::string& displayName, LevelDatas& out, DataReport& report) {
    nlohmann::json root;
    if (!ReadJsonFile(path, displayName, report, root)) return false;
    return ParseLevelJson(root, displayName, out, report);
}
