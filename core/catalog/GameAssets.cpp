/*
 * Reads the eight JSON catalog files into a GameAssets: level and template names, the five kinds
 * of unlockable entries, the environments and the nations. Load builds a file source below a data
 * directory and hands it to LoadFrom, which empties the object and runs a CatalogLoader over it.
 * The loader wraps the JSON objects in DataNodes, copies their values into the catalog structs and
 * puts problems into one shared DataReport. It carries on after a problem, so a single run can
 * report mistakes from several files, and a failed load can leave the lists partly filled. Nations
 * come last because their rewards are pointers into the entry lists.
 */
#include "core/catalog/GameAssets.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

#include "core/SavedDatasJson.h"
#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"

namespace {

// These paths are relative to the root of the file source; Load puts the data directory in front
// of them. The same strings name the file in the report's messages.
constexpr const char* kAssetsFile = "catalog/game_assets.json";
constexpr const char* kCarsFile = "catalog/cars.json";
constexpr const char* kBodiesFile = "catalog/bodies.json";
constexpr const char* kWheelsFile = "catalog/wheels.json";
constexpr const char* kFlagsFile = "catalog/flags.json";
constexpr const char* kFxFile = "catalog/fx.json";
constexpr const char* kEnvironmentsFile = "catalog/environments.json";
constexpr const char* kNationsFile = "catalog/nations.json";

// Nameplates of a player without a chosen flag show nation 7.
constexpr int kMinNationCount = 8;

// Shoelace formula: the cross products of neighbouring points add up to twice the area, positive
// for counter-clockwise outlines and negative for clockwise ones. The square (0,0), (1,0), (1,1),
// (0,1) sums to 0 + 1 + 1 + 0 = 2, so the result is 1; the same points in reverse order give -1.
float SignedArea(const std::vector<glm::vec2>& pts) {
    float a = 0.f;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        // The modulo joins the last point back to the first, so outlines are stored without
        // repeating their starting point.
        const auto& q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

// Walks the corners and compares the turning direction at each: one left turn among right turns,
// or the reverse, means a dent. The winding itself does not matter here, so a clockwise shape
// passes and the caller can turn it round afterwards.
bool IsConvex(const std::vector<glm::vec2>& pts) {
    if (pts.size() < 3) return false;
    int sign = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const glm::vec2 a = pts[i], b = pts[(i + 1) % pts.size()], c = pts[(i + 2) % pts.size()];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Points in a straight line, or repeated ones, give a cross product near 0. They have no
        // turning direction and are skipped, so an extra point on a straight edge does not spoil
        // the shape.
        if (std::fabs(cross) < 1e-6f) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    // The sign is still 0 when all corners were skipped, which means the points lie on one line
    // and form no shape.
    return sign != 0;
}

// A closed outline: at least 3 points and an area; turned counter-clockwise if given clockwise.
void CheckOutline(DataNode& n, const char* key, std::vector<glm::vec2>& pts, bool required) {
    // An optional outline may be left out altogether, but once it has points it must meet the same
    // rules as a required one.
    if (pts.empty() && !required) return;
    if (pts.size() < 3) {
        n.Fail(key, eng::Cat("an outline needs at least 3 points, has ", pts.size()));
        return;
    }
    const float area = SignedArea(pts);
    // The area is tested for being close to zero before its sign is used, since the sign of a
    // rounding remainder says nothing about the winding.
    if (std::fabs(area) < 1e-4f) {
        n.Fail(key, "the outline encloses no area");
    } else if (area < 0.f) {
        // Clockwise order is repaired here, so it is a warning and does not make the load fail.
        // For example (0,0), (0,1), (1,1), (1,0) has area -1 and is stored as (1,0), (1,1), (0,1),
        // (0,0).
        n.Warn(key, "the outline runs clockwise; it was reversed");
        std::reverse(pts.begin(), pts.end());
    }
}

// One pass over the catalog files. It holds references to the target, the source and the report,
// so it must not outlive them; LoadFrom uses it as a temporary. Its read methods append to the
// target's lists and therefore expect them to be empty at the start.
class CatalogLoader {
public:
    CatalogLoader(GameAssets& assets, const GameAssets::FileSource& source, DataReport& report)
        : m_assets(assets), m_source(source), m_report(report) {}

    // The steps do not stop each other: a file that cannot be opened leaves its list empty and the
    // next file is still read. A broken entry file can therefore bring further errors from the
    // nations whose rewards it should have held.
    void Run() {
        ReadAssets();
        ReadKind(kCarsFile, "cars", UnlockableContentType::CAR, m_assets.cars);
        ReadKind(kBodiesFile, "bodies", UnlockableContentType::BODY, m_assets.bodies);
        ReadKind(kWheelsFile, "wheels", UnlockableContentType::WHEEL, m_assets.wheels);
        ReadKind(kFlagsFile, "flags", UnlockableContentType::FLAG, m_assets.flags);
        ReadKind(kFxFile, "effects", UnlockableContentType::FX, m_assets.effects);
        ReadEnvironments();
        ReadNations();  // after the kinds: nations refer to entries
    }

private:
    // Returns false when the file is missing or its text cannot be parsed, and the callers then
    // skip that file. The "(file)" field marks a problem with the file as a whole, where there is
    // no key to point at.
    bool Open(const char* file, nlohmann::json& root) {
        auto text = m_source(file);
        if (!text) {
            m_report.Fail(file, "(file)", "missing");
            return false;
        }
        return ParseJsonText(*text, file, m_report, root);
    }

    // Tests for existence by asking the source for the whole file and dropping the text, so it
    // works with whatever source LoadFrom was given. An empty path is skipped because the callers
    // report it themselves, and a missing file is a warning that does not fail the load.
    void CheckFileExists(DataNode& n, const std::string& field, const std::string& relPath) {
        if (relPath.empty()) return;
        if (!m_source(relPath)) n.Warn(field, eng::Cat("refers to \"", relPath, "\", which does not exist"));
    }

    void ReadLevelList(DataNode& n, const char* key, std::vector<std::string>& out, bool required) {
        n.Read(key, out, required ? Need::Required : Need::Optional);
        // The Has test keeps this message for a list that is present but empty; an absent list is
        // already covered by Need::Required in the read above.
        if (required && out.empty() && n.Has(key)) n.Fail(key, "needs at least one file");
        // Messages carry the position in the list, so an empty third name in shortLevels is
        // reported as "shortLevels[2]".
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].empty()) n.Fail(eng::Cat(key, "[", i, "]"), "empty file name");
            else CheckFileExists(n, eng::Cat(key, "[", i, "]"), out[i]);
        }
    }

    void ReadAssets() {
        // The DataNode below gets a pointer to this value, so it must stay alive and unmoved for
        // as long as the nodes are in use. The other file readers follow the same pattern.
        nlohmann::json root;
        if (!Open(kAssetsFile, root)) return;
        DataNode n(m_report, kAssetsFile, &root, "");
        n.Read("audioMixer", m_assets.audioMixer);
        if (n.Read("randomLevel", m_assets.randomLevel, Need::Required) && m_assets.randomLevel.empty())
            n.Fail("randomLevel", "empty file name");
        CheckFileExists(n, "randomLevel", m_assets.randomLevel);
        ReadLevelList(n, "shortLevels", m_assets.shortLevels, true);
        ReadLevelList(n, "LongLevels", m_assets.LongLevels, true);
        ReadLevelList(n, "captureLevels", m_assets.captureLevels, false);
        ReadLevelList(n, "obstacles", m_assets.obstacles, true);

        DataNode t = n.Child("templates", Need::Required);
        auto& tp = m_assets.templates;
        // Pairs each JSON key with the address of the member it fills, so one loop can read and
        // check them all. A new template needs its member and one more row here; without the row
        // its key in the file would be reported as unknown.
        const std::pair<const char*, std::string*> fields[] = {
            {"baseCarController", &tp.baseCarController},
            {"automatedCarController", &tp.automatedCarController},
            {"newAutomatedCarController", &tp.newAutomatedCarController},
            {"tournamentAutomatedCarController", &tp.tournamentAutomatedCarController},
            {"startLine", &tp.startLine},
            {"checkpoint", &tp.checkpoint},
            {"fakeId", &tp.fakeId},
            {"checkPointText", &tp.checkPointText},
            {"bridge", &tp.bridge},
            {"gem", &tp.gem},
            {"podium", &tp.podium},
            {"wheelTrail", &tp.wheelTrail},
        };
        if (t.valid())
            for (auto [key, out] : fields)
                if (t.Read(key, *out, Need::Required) && out->empty()) t.Fail(key, "empty template name");
        // Comes after the reads of the node, because a key counts as known once it has been asked
        // for. A read added below such a call would have its key reported as unknown.
        t.WarnUnknownKeys();
        n.WarnUnknownKeys();
    }

    // Reads the fields shared by all five kinds. The id has to be read before the icon and
    // contentToLoad, since both start out as a copy of it and are replaced only when the entry
    // names its own.
    void ReadEntryCommon(DataNode& e, UnlockableContentType kind, UnlockableContentScriptable& out) {
        out.contentType = kind;
        e.Read("id", out.id, Need::Required);
        e.Read("name", out.name, Need::Required);
        int claim = static_cast<int>(ClaimType::Shop);
        // The number is copied only after a successful read, so an unknown claim name leaves the
        // entry's default claimType in place and no invalid value is cast to the enum.
        if (e.ReadEnum("claimType", ClaimTypeNames(), claim, Need::Required)) out.claimType = static_cast<ClaimType>(claim);
        out.icon = out.id;
        e.Read("icon", out.icon);
        out.contentToLoad = out.id;
        e.Read("contentToLoad", out.contentToLoad);
    }

    // Fills one level's stats. The limits are tested on the values as they stand after reading,
    // and a gauge outside 0 to 1 gives a warning while an unusable speed, acceleration or friction
    // gives an error.
    void ReadCarStats(DataNode& s, CarStats& out) {
        s.Read("wheelSpeed", out.wheelSpeed, Need::Required);
        s.Read("acceleration", out.acceleration, Need::Required);
        s.Read("friction", out.friction, Need::Required);
        s.Read("listStats", out.listStats, Need::Required);
        if (out.wheelSpeed <= 0.f) s.Fail("wheelSpeed", "must be above 0");
        if (out.acceleration <= 0.f) s.Fail("acceleration", "must be above 0");
        if (out.friction < 0.f) s.Fail("friction", "cannot be negative");
        for (std::size_t i = 0; i < out.listStats.size(); ++i)
            if (out.listStats[i] < 0.f || out.listStats[i] > 1.f)
                s.Warn(eng::Cat("listStats[", i, "]"), "a gauge is drawn from 0 to 1");
        s.WarnUnknownKeys();
    }

    // Reads the price, the physics values with the stats per level, and the model. Each part is
    // checked by itself, so a missing carDatas does not hide problems in the model.
    void ReadCar(DataNode& e, UnlockableContentScriptable& out) {
        e.Read("carPrice", out.carPrice, Need::Required);
        if (out.carPrice < 0) e.Fail("carPrice", "a price cannot be negative");

        DataNode d = e.Child("carDatas", Need::Required);
        CarDatas& c = out.carDatas;
        // Points into the entry's CarDatas, so reading through the table writes the members
        // directly. The entry must stay where it is until this method returns, which holds because
        // no other entry is added meanwhile.
        const std::pair<const char*, float*> physics[] = {
            {"bounciness", &c.bounciness},   {"wheelFrontMass", &c.wheelFrontMass},
            {"wheelBackMass", &c.wheelBackMass}, {"carMass", &c.carMass},
            {"carTorque", &c.carTorque},     {"maxSpeed", &c.maxSpeed},
        };
        if (d.valid()) {
            for (auto [key, v] : physics) d.Read(key, *v, Need::Required);
            // These four must be above 0; bounciness has its own test below and carTorque is not
            // limited. Each value is looked up again in the table by the text of its key, as
            // comparing two char pointers would compare addresses.
            for (const char* key : {"wheelFrontMass", "wheelBackMass", "carMass", "maxSpeed"}) {
                float v = 0.f;
                for (auto [k, p] : physics)
                    if (std::string_view(k) == key) v = *p;
                if (v <= 0.f) d.Fail(key, "must be above 0");
            }
            if (c.bounciness < 0.f || c.bounciness > 1.f) d.Warn("bounciness", "expected 0..1");
            auto stats = d.Array("listCarStats", Need::Required);
            // The new element is created first and passed by reference, so a faulty level still
            // takes its place and entry 1 of the file stays entry 1 of the list.
            for (auto& s : stats) ReadCarStats(s, c.listCarStats.emplace_back());
            if (d.Has("listCarStats")) {
                if (c.listCarStats.size() < 2)
                    d.Fail("listCarStats", eng::Cat("needs 2 entries (level 0 and the top level), has ",
                                                    c.listCarStats.size()));
                else if (c.listCarStats.size() > 2)
                    d.Warn("listCarStats", "only entries 0 and 1 are used");
                // Entries 0 and 1 describe the same gauges at the lowest and the top level, so
                // each gauge of level 0 needs a partner. With 4 gauges at level 0 and 3 at the
                // top, the fourth would have none; extra ones at the top are accepted.
                if (c.listCarStats.size() >= 2 &&
                    c.listCarStats[1].listStats.size() < c.listCarStats[0].listStats.size())
                    d.Fail("listCarStats[1].listStats",
                           "the top level has fewer gauges than level 0");
            }
            d.WarnUnknownKeys();
        }

        DataNode m = e.Child("model", Need::Required);
        CarModelDatas& model = out.carModel;
        if (m.valid()) {
            m.Read("bodyOutline", model.bodyOutline, Need::Required);
            // Needs the outline read just before it. The body is mandatory and the cabin optional,
            // which is what the last argument says.
            CheckOutline(m, "bodyOutline", model.bodyOutline, true);
            m.Read("cabinOutline", model.cabinOutline);
            CheckOutline(m, "cabinOutline", model.cabinOutline, false);
            m.Read("bodyDepth", model.bodyDepth);
            m.Read("wheelFront", model.wheelFront, Need::Required);
            m.Read("wheelBack", model.wheelBack, Need::Required);
            m.Read("wheelRadius", model.wheelRadius, Need::Required);
            m.Read("flagAnchor", model.flagAnchor, Need::Required);
            m.Read("collider", model.collider, Need::Required);
            if (model.wheelRadius <= 0.f) m.Fail("wheelRadius", "must be above 0");
            if (model.bodyDepth <= 0.f) m.Fail("bodyDepth", "must be above 0");
            // The car faces towards larger x. Equal x values are refused too, as the wheels would
            // then have no distance between them along the car.
            if (model.wheelFront.x <= model.wheelBack.x)
                m.Fail("wheelFront", "the front wheel must sit ahead (larger x) of the back wheel");
            // The order of these tests matters: the count first, then convexity, and only a convex
            // shape is turned counter-clockwise. Unlike the drawn outlines, a clockwise collider
            // is reversed without a warning.
            if (m.Has("collider")) {
                if (model.collider.size() < 3 || model.collider.size() > 8)
                    m.Fail("collider", eng::Cat("a physics shape has 3 to 8 points, has ", model.collider.size()));
                else if (!IsConvex(model.collider))
                    m.Fail("collider", "the physics shape must be convex");
                else if (SignedArea(model.collider) < 0.f)
                    std::reverse(model.collider.begin(), model.collider.end());
            }
            m.WarnUnknownKeys();
        }
    }

    // Only the primary colour is required. Values left out of the file keep the defaults of
    // PaintDatas, and a missing "paint" object leaves the whole struct at its defaults after the
    // error.
    void ReadPaint(DataNode& e, PaintDatas& p) {
        DataNode n = e.Child("paint", Need::Required);
        if (!n.valid()) return;
        n.ReadColor("primary", p.primary, Need::Required);
        n.ReadColor("secondary", p.secondary);
        n.ReadColor("trim", p.trim);
        int style = 0;
        if (n.ReadEnum("style", PaintStyleNames(), style)) p.style = static_cast<PaintStyle>(style);
        n.Read("gloss", p.gloss);
        n.WarnUnknownKeys();
    }

    // The three model numbers for tread, rim and width are checked even when the file leaves them
    // out, so the defaults in WheelModelDatas have to lie within these limits too.
    void ReadWheel(DataNode& e, WheelModelDatas& w) {
        DataNode n = e.Child("wheel", Need::Required);
        if (!n.valid()) return;
        n.Read("sides", w.sides);
        n.Read("treadCount", w.treadCount);
        n.Read("treadDepth", w.treadDepth);
        n.Read("rimRadius", w.rimRadius);
        n.Read("spokeCount", w.spokeCount);
        n.Read("width", w.width);
        n.ReadColor("tireColor", w.tireColor, Need::Required);
        n.ReadColor("rimColor", w.rimColor, Need::Required);
        n.ReadColor("hubColor", w.hubColor);
        if (w.sides < 6) n.Fail("sides", "a wheel needs at least 6 sides");
        if (w.treadCount < 0) n.Fail("treadCount", "cannot be negative");
        // Tread depth and rim radius are shares of the wheel radius, not world units: a rimRadius
        // of 0.6 on a wheel of radius 0.5 is a rim of 0.3. A rim of exactly 1 is refused because
        // it would leave no tire.
        if (w.treadDepth < 0.f || w.treadDepth > 0.4f) n.Fail("treadDepth", "expected 0..0.4 of the radius");
        if (w.rimRadius <= 0.f || w.rimRadius >= 1.f) n.Fail("rimRadius", "expected between 0 and 1");
        if (w.spokeCount < 0) n.Fail("spokeCount", "cannot be negative");
        if (w.width <= 0.f) n.Fail("width", "must be above 0");
        n.WarnUnknownKeys();
    }

    // Serves flag entries as well as the two flags of a nation. `need` concerns the object as a
    // whole; once it exists, its pattern and colors are required in any case. Members it leaves
    // out keep what `f` held before the call.
    void ReadFlagModel(DataNode& parent, const char* key, FlagModelDatas& f, Need need) {
        DataNode n = parent.Child(key, need);
        if (!n.valid()) return;
        int pattern = 0;
        if (n.ReadEnum("pattern", FlagPatternNames(), pattern, Need::Required)) f.pattern = static_cast<FlagPattern>(pattern);
        n.ReadColors("colors", f.colors, Need::Required);
        if (n.Has("colors") && f.colors.empty()) n.Fail("colors", "needs at least one colour");
        n.Read("aspect", f.aspect);
        n.ReadColor("poleColor", f.poleColor);
        if (f.aspect <= 0.f) n.Fail("aspect", "must be above 0");
        n.WarnUnknownKeys();
    }

    // A width of 0 is allowed, so a trail can taper to a point, but the lifetime must be above 0.
    void ReadTrail(DataNode& e, TrailDatas& t) {
        DataNode n = e.Child("trail", Need::Required);
        if (!n.valid()) return;
        n.ReadColor("startColor", t.startColor, Need::Required);
        n.ReadColor("endColor", t.endColor, Need::Required);
        n.Read("startWidth", t.startWidth, Need::Required);
        n.Read("endWidth", t.endWidth);
        n.Read("lifetime", t.lifetime, Need::Required);
        if (t.startWidth < 0.f) n.Fail("startWidth", "cannot be negative");
        if (t.endWidth < 0.f) n.Fail("endWidth", "cannot be negative");
        if (t.lifetime <= 0.f) n.Fail("lifetime", "must be above 0");
        n.WarnUnknownKeys();
    }

    // Reads one list of entries into `out`. Order in the file is part of the data: the position
    // becomes the entry's index, which saves use to record ownership, so inserting or removing an
    // entry shifts the meaning of the indexes after it.
    void ReadKind(const char* file, const char* key, UnlockableContentType kind,
                  std::vector<UnlockableContentScriptable>& out) {
        nlohmann::json root;
        if (!Open(file, root)) return;
        DataNode top(m_report, file, &root, "");
        auto entries = top.Array(key, Need::Required);
        top.WarnUnknownKeys();
        // Leaving here also guarantees that out.front() at the end of the method has an element to
        // return.
        if (entries.empty()) {
            if (top.Has(key)) top.Fail(key, "needs at least one entry (index 0 is the starting item)");
            return;
        }
        out.reserve(entries.size());
        // Ids have to be unique within one kind only, as the set is new for each call; a wheel and
        // a flag may share an id because Find searches a single kind.
        std::set<std::string, std::less<>> ids;
        for (auto& e : entries) {
            // The entry is added before it is read and stays in the list even when its reading
            // fails. Positions in the list therefore match positions in the file.
            auto& entry = out.emplace_back();
            ReadEntryCommon(e, kind, entry);
            switch (kind) {
                case UnlockableContentType::CAR: ReadCar(e, entry); break;
                case UnlockableContentType::BODY: ReadPaint(e, entry.paint); break;
                case UnlockableContentType::WHEEL: ReadWheel(e, entry.wheel); break;
                case UnlockableContentType::FLAG: ReadFlagModel(e, "flag", entry.flag, Need::Required); break;
                case UnlockableContentType::FX: ReadTrail(e, entry.trail); break;
            }
            e.WarnUnknownKeys();
            // The size already includes this entry, so the first one gets 1 - 1 = 0.
            entry.index = static_cast<int>(out.size()) - 1;
            // An empty id is left out of the duplicate test; otherwise several entries without an
            // id would also be reported as repeating each other.
            if (!entry.id.empty() && !ids.insert(entry.id).second)
                e.Fail("id", eng::Cat("\"", entry.id, "\" is used by an earlier entry"));
        }
        if (out.front().claimType == ClaimType::Tournament)
            top.Warn(eng::Cat(key, "[0].claimType"), "the starting item is owned by everyone");
    }

    // Takes the node by value so that callers can pass the result of Child directly. The colour is
    // read before the shade is derived from it: a colour of 0.5 gives a shade of 0.35 with the
    // same alpha, which a "shade" key then replaces.
    void ReadMaterial(DataNode n, MaterialDatas& m, Need need) {
        if (!n.valid()) return;
        n.Read("name", m.name);
        n.ReadColor("color", m.color, need);
        // Without a shade colour the face turned away is the colour darkened.
        m.shade = glm::vec4(glm::vec3(m.color) * 0.7f, m.color.a);
        n.ReadColor("shade", m.shade);
        n.Read("gloss", m.gloss);
        n.WarnUnknownKeys();
    }

    void ReadParticles(DataNode n, ParticleDatas& p) {
        if (!n.valid()) return;
        n.ReadColor("color", p.color, Need::Required);
        n.Read("size", p.size);
        n.Read("rate", p.rate);
        if (p.size <= 0.f) n.Fail("size", "must be above 0");
        if (p.rate < 0.f) n.Fail("rate", "cannot be negative");
        n.WarnUnknownKeys();
    }

    // Reads the environments and their background, materials, trees and particles. The list must
    // have one environment per EnviroType and in the order of the enum, because GetEnviro uses the
    // type as an index.
    void ReadEnvironments() {
        nlohmann::json root;
        if (!Open(kEnvironmentsFile, root)) return;
        DataNode top(m_report, kEnvironmentsFile, &root, "");
        auto list = top.Array("environments", Need::Required);
        top.WarnUnknownKeys();
        if (top.Has("environments") && list.size() != static_cast<std::size_t>(kEnviroTypeCount))
            top.Fail("environments", eng::Cat("needs one environment per type (", kEnviroTypeCount,
                                              ", in the order Green, Beach, Snow, Lava, Mars, RockySea, Forest), has ",
                                              list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            DataNode& n = list[i];
            Enviro& env = m_assets.listEnviroRealist.emplace_back();
            int type = -1;
            if (n.ReadEnum("enviroType", EnviroTypeNames(), type, Need::Required)) {
                env.enviroType = static_cast<EnviroType>(type);
                // An entry of type Snow (2) found at index 1 is an error here; without this test
                // GetEnviro(Beach) would return the snow environment.
                if (type != static_cast<int>(i))
                    n.Fail("enviroType", eng::Cat("\"", EnviroTypeNames()[static_cast<std::size_t>(type)],
                                                  "\" must be at index ", type, ", found at index ", i));
            }
            n.Read("name", env.name, Need::Required);
            DataNode bg = n.Child("backgroundGO", Need::Required);
            if (bg.valid()) {
                bg.ReadColor("skyTop", env.backgroundGO.skyTop, Need::Required);
                bg.ReadColor("skyBottom", env.backgroundGO.skyBottom, Need::Required);
                bg.ReadColor("sun", env.backgroundGO.sun);
                for (auto& l : bg.Array("layers", Need::Required)) {
                    auto& layer = env.backgroundGO.layers.emplace_back();
                    l.ReadColor("color", layer.color, Need::Required);
                    l.Read("height", layer.height);
                    l.Read("roughness", layer.roughness);
                    l.Read("depth", layer.depth);
                    l.Read("speed", layer.speed);
                    if (layer.speed < 0.f || layer.speed > 1.f) l.Warn("speed", "expected 0..1");
                    l.WarnUnknownKeys();
                }
                if (bg.Has("layers") && env.backgroundGO.layers.empty()) bg.Fail("layers", "needs at least one layer");
                bg.WarnUnknownKeys();
            }
            ReadMaterial(n.Child("mudGO", Need::Required), env.mudGO, Need::Required);
            ReadMaterial(n.Child("waterMaterial", Need::Required), env.waterMaterial, Need::Required);
            ReadMaterial(n.Child("rockMaterial", Need::Required), env.rockMaterial, Need::Required);
            ReadMaterial(n.Child("physicRockMaterial", Need::Required), env.physicRockMaterial, Need::Required);
            auto mats = n.Array("listMaterials", Need::Required);
            for (auto& m : mats) ReadMaterial(m, env.listMaterials.emplace_back(), Need::Required);
            // The terrain parts find their material by position, so the number must be exactly
            // five. The order cannot be checked from the data; the message lists it for whoever
            // edits the file.
            if (n.Has("listMaterials") && env.listMaterials.size() != static_cast<std::size_t>(kTerrainMaterialCount))
                n.Fail("listMaterials", eng::Cat("the terrain mesh has ", kTerrainMaterialCount,
                                                 " parts (top, front lip, back lip, front face, foot); found ",
                                                 env.listMaterials.size(), " materials"));
            for (auto& t : n.Array("listTrees", Need::Required)) {
                auto& tree = env.listTrees.emplace_back();
                t.Read("kind", tree.kind, Need::Required);
                t.Read("height", tree.height);
                t.ReadColor("trunk", tree.trunk);
                t.ReadColor("foliage", tree.foliage, Need::Required);
                if (tree.height <= 0.f) t.Fail("height", "must be above 0");
                t.WarnUnknownKeys();
            }
            if (n.Has("listTrees") && env.listTrees.empty()) n.Fail("listTrees", "needs at least one tree");
            ReadParticles(n.Child("psDust", Need::Required), env.psDust);
            ReadParticles(n.Child("waterfall2D", Need::Required), env.waterfall2D);
            if (n.Read("ambianceName", env.ambianceName, Need::Required) && env.ambianceName.empty())
                n.Fail("ambianceName", "empty sound name");
            n.WarnUnknownKeys();
        }
    }

    // Must run after the entry lists are complete. A nation's reward is stored as a pointer into
    // one of them, and adding entries later could move the elements and leave that pointer
    // dangling.
    void ReadNations() {
        nlohmann::json root;
        if (!Open(kNationsFile, root)) return;
        DataNode top(m_report, kNationsFile, &root, "");
        auto list = top.Array("nations", Need::Required);
        top.WarnUnknownKeys();
        if (top.Has("nations") && list.size() < static_cast<std::size_t>(kMinNationCount))
            top.Fail("nations", eng::Cat("needs at least ", kMinNationCount,
                                         " nations (nameplates without a chosen flag show nation 8), has ",
                                         list.size()));
        std::set<std::string, std::less<>> ids;
        // Collects the rewards by address, which identifies an entry across all kinds, to notice
        // two nations giving the same one. That is a warning, since the catalog still works with a
        // shared reward.
        std::set<const UnlockableContentScriptable*> rewards;
        for (auto& n : list) {
            NationInfo& nation = m_assets.listNationInfos.emplace_back();
            n.Read("id", nation.id, Need::Required);
            n.Read("name", nation.name, Need::Required);
            n.Read("zoomLvl", nation.zoomLvl);
            n.Read("zoomOffset", nation.zoomOffset);
            if (nation.zoomLvl <= 0.f) n.Fail("zoomLvl", "must be above 0");
            ReadFlagModel(n, "flagSprite", nation.flagSprite, Need::Required);
            // The champion flag starts as a copy of the normal flag. A nation without a
            // "championFlag" keeps that copy, and one that gives only pattern and colors inherits
            // the aspect and pole colour. The copy has to follow the reading of flagSprite.
            nation.championFlag = nation.flagSprite;
            if (n.Has("championFlag")) ReadFlagModel(n, "championFlag", nation.championFlag, Need::Optional);
            if (n.Read("level", nation.level, Need::Required)) {
                if (nation.level.empty()) n.Fail("level", "empty file name");
                else CheckFileExists(n, "level", nation.level);
            }
            DataNode reward = n.Child("unlockableContent", Need::Required);
            if (reward.valid()) {
                int kind = 0;
                std::string id;
                const bool hasKind = reward.ReadEnum("contentType", UnlockableContentTypeNames(), kind, Need::Required);
                const bool hasId = reward.Read("id", id, Need::Required);
                // The lookup needs both values. When either failed to read, its own error is
                // enough and no second message about an unknown entry is added.
                if (hasKind && hasId) {
                    nation.unlockableContent = m_assets.Find(static_cast<UnlockableContentType>(kind), id);
                    if (!nation.unlockableContent) {
                        reward.Fail("id", eng::Cat("no ", UnlockableContentTypeNames()[static_cast<std::size_t>(kind)],
                                                   " entry has the id \"", id, "\""));
                    } else {
                        if (nation.unlockableContent->claimType != ClaimType::Tournament)
                            reward.Warn("id", eng::Cat("\"", id, "\" is not a Tournament entry"));
                        if (!rewards.insert(nation.unlockableContent).second)
                            reward.Warn("id", eng::Cat("\"", id, "\" is already the reward of another nation"));
                    }
                }
                reward.WarnUnknownKeys();
            }
            if (!nation.id.empty() && !ids.insert(nation.id).second)
                n.Fail("id", eng::Cat("\"", nation.id, "\" is used by an earlier nation"));
            n.WarnUnknownKeys();
            // Runs once per nation whatever errors it had, which keeps this list parallel to
            // listNationInfos: the same index gives the nation and its flag.
            m_assets.listNationToSelectSprites.push_back(nation.flagSprite);
        }
    }

    GameAssets& m_assets;
    const GameAssets::FileSource& m_source;
    DataReport& m_report;
};

}  // namespace

// The list is built at the first call and shared by later ones, so the returned reference stays
// valid. A catalog file added to the loader has to be added here as well.
const std::vector<std::string>& GameAssets::CatalogFiles() {
    static const std::vector<std::string> files = {kAssetsFile, kCarsFile,         kBodiesFile, kWheelsFile,
                                                   kFlagsFile,  kFxFile,           kEnvironmentsFile,
                                                   kNationsFile};
    return files;
}

// Any cohortLevelSize other than 0 selects the long levels; 0 selects the short ones.
const std::vector<std::string>& GameAssets::levels(const GameConfig& config) const {
    return config.game.cohortLevelSize != 0 ? LongLevels : shortLevels;
}

// BODY has no case of its own and falls to the default, as does a number outside the enum, so the
// method returns an array for any value it is given.
const std::vector<UnlockableContentScriptable>& GameAssets::GetArray(UnlockableContentType kind) const {
    switch (kind) {
        case UnlockableContentType::WHEEL: return wheels;
        case UnlockableContentType::FLAG: return flags;
        case UnlockableContentType::FX: return effects;
        case UnlockableContentType::CAR: return cars;
        default: return bodies;
    }
}

// Linear search by exact id within one kind; null when there is no match. The pointer refers to an
// element of the catalog's own list and is valid until that list changes, for example through
// another LoadFrom.
const UnlockableContentScriptable* GameAssets::Find(UnlockableContentType kind, std::string_view id) const {
    for (const auto& e : GetArray(kind))
        if (e.id == id) return &e;
    return nullptr;
}

// A type beyond the list, including a negative one that the cast turns into a huge number, falls
// back to the first environment. The list itself must not be empty, or front() has nothing to
// return.
const Enviro& GameAssets::GetEnviro(EnviroType type) const {
    const auto i = static_cast<std::size_t>(type);
    return i < listEnviroRealist.size() ? listEnviroRealist[i] : listEnviroRealist.front();
}

// Replaces the whole content, so pointers and references into the old lists must not be used
// afterwards. The report may already hold errors from elsewhere: with 2 before and 2 after the
// result is true, with 3 after it is false.
bool GameAssets::LoadFrom(const FileSource& source, DataReport& report) {
    *this = GameAssets();
    const int errorsBefore = report.errorCount();
    CatalogLoader(*this, source, report).Run();
    // Saves store owned indexes and nation lists capped at kMaxSavedListEntries: a longer catalog
    // could own more than a save can hold.
    const std::pair<const char*, std::size_t> sizes[] = {
        {kCarsFile, cars.size()},     {kBodiesFile, bodies.size()}, {kWheelsFile, wheels.size()},
        {kFlagsFile, flags.size()},   {kFxFile, effects.size()},    {kNationsFile, listNationInfos.size()}};
    // Exactly kMaxSavedListEntries entries are still accepted. Environments are not in the table
    // because their number is already fixed by the loader.
    for (const auto& [file, count] : sizes)
        if (count > kMaxSavedListEntries)
            report.Fail(file, "(file)", eng::Cat(count, " entries; a save holds at most ", kMaxSavedListEntries));
    return report.errorCount() == errorsBefore;
}

// Loads from a directory on disk. The error text is written only on failure and only when `error`
// is not null, so after a success the caller's string is unchanged.
bool GameAssets::Load(const std::string& dataDir, std::string* error) {
    DataReport report;
    // The lambda keeps a reference to dataDir, which is enough because the source is not used
    // after this call ends.
    FileSource source = [&dataDir](const std::string& rel) { return eng::Files::ReadAll(dataDir + "/" + rel); };
    const bool ok = LoadFrom(source, report);
    if (ok) {
        eng::LogInfo("Catalog loaded: ", cars.size(), " cars, ", bodies.size(), " bodies, ", wheels.size(),
                     " wheels, ", flags.size(), " flags, ", effects.size(), " effects, ", listNationInfos.size(),
                     " nations");
    } else if (error) {
        *error = report.ErrorText();
    }
    return ok;
}
