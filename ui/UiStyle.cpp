/*
 * Builds the UI style by laying a JSON file over the struct's built-in defaults. Load parses the
 * file and hands each field, with its allowed range where it is a number, to a Reader, which
 * overwrites the default on a good value and otherwise logs and leaves it alone. One shared style
 * lives in Current: Get loads it on first use and Reload overwrites it in place, so references
 * handed out earlier show the new values.
 */
#include "ui/UiStyle.h"

#include <cctype>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

namespace {

constexpr const char* kStyleFile = "ui/style.json";

// "#RRGGBB" or "#RRGGBBAA"; anything else is rejected rather than guessed.
std::optional<eng::Color> ParseColor(const std::string& s) {
    // Size 7 is the # with six digits and 9 adds two for alpha, so the short form #FFF is refused.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    return eng::ColorFromHex(s.c_str());
}

struct Reader {
    // Both are references to objects held by Load and its caller, so a Reader must not outlive
    // that call.
    const nlohmann::json& root;
    const std::string& file;

    void Color(const char* group, const char* key, eng::Color& out) const {
        const nlohmann::json* v = Find(group, key);
        if (!v) return;
        std::optional<eng::Color> c = v->is_string() ? ParseColor(v->get<std::string>()) : std::nullopt;
        if (c)
            out = *c;
        else
            eng::LogWarning("UiStyle: ", file, ": field \"", group, ".", key, "\" is not a \"#RRGGBB[AA]\" colour, keeping the default");
    }
    void Number(const char* group, const char* key, float& out, float min, float max) const {
        const nlohmann::json* v = Find(group, key);
        if (!v) return;
        // Both ends of the range are valid: pressScale takes 0.5 and 1, while 1.01 keeps the
        // default rather than being clamped.
        if (v->is_number() && v->get<double>() >= min && v->get<double>() <= max)
            out = v->get<float>();
        else
            eng::LogWarning("UiStyle: ", file, ": field \"", group, ".", key, "\" must be a number in [", min, ", ", max,
                            "], keeping the default");
    }

private:
    const nlohmann::json* Find(const char* group, const char* key) const {
        auto g = root.find(group);
        // The const operator[] below is undefined for an absent key, so presence is settled here.
        // A group that is absent or not an object is logged just like a missing key.
        if (g == root.end() || !g->is_object() || !g->contains(key)) {
            eng::LogWarning("UiStyle: ", file, ": field \"", group, ".", key, "\" is missing, keeping the default");
            return nullptr;
        }
        return &(*g)[key];
    }
};

}  // namespace

UiStyle UiStyle::Load(const std::string& path) {
    UiStyle s;
    std::optional<std::string> bytes = eng::Files::ReadAll(path);
    if (!bytes) {
        eng::LogWarning("UiStyle: cannot read ", path, ", using the built-in style");
        return s;
    }
    // With exceptions switched off a syntax error yields a discarded value, which the next test
    // turns into the built-in style.
    nlohmann::json j = nlohmann::json::parse(*bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        eng::LogWarning("UiStyle: ", path, " is not a JSON object, using the built-in style");
        return s;
    }
    const Reader r{j, path};
    r.Color("colors", "panel", s.panel);
    r.Color("colors", "text", s.text);
    r.Color("colors", "gold", s.gold);
    r.Color("colors", "coin", s.coin);
    r.Color("colors", "coinMark", s.coinMark);
    r.Color("colors", "player", s.player);
    r.Color("colors", "rival", s.rival);
    r.Color("colors", "success", s.success);
    r.Color("colors", "danger", s.danger);
    r.Color("colors", "modalDim", s.modalDim);
    r.Color("colors", "resultDim", s.resultDim);
    r.Color("colors", "pressVeil", s.pressVeil);
    r.Color("colors", "hudBack", s.hudBack);
    r.Color("colors", "hudBarBack", s.hudBarBack);
    r.Color("colors", "hintBack", s.hintBack);
    r.Color("colors", "counterBack", s.counterBack);
    r.Number("sizes", "panelRadius", s.panelRadius, 0.f, 500.f);
    r.Number("sizes", "popupRadius", s.popupRadius, 0.f, 500.f);
    // At the upper bound of 0.5 the radius is half the smaller side, so a button ends in full
    // half-circles.
    r.Number("sizes", "buttonRadiusRatio", s.buttonRadiusRatio, 0.f, 0.5f);
    r.Number("sizes", "panelPadding", s.panelPadding, 0.f, 400.f);
    r.Number("sizes", "buttonHeight", s.buttonHeight, 40.f, 400.f);
    r.Number("sizes", "pressScale", s.pressScale, 0.5f, 1.f);
    r.Number("fonts", "title", s.titleFont, 8.f, 300.f);
    r.Number("fonts", "body", s.bodyFont, 8.f, 300.f);
    r.Number("fonts", "button", s.buttonFont, 8.f, 300.f);
    r.Number("fonts", "hud", s.hudFont, 8.f, 300.f);
    r.Number("fonts", "hudTitle", s.hudTitleFont, 8.f, 300.f);
    r.Number("fonts", "hint", s.hintFont, 8.f, 300.f);
    r.Number("fonts", "prompt", s.promptFont, 8.f, 300.f);
    return s;
}

namespace {
UiStyle& Current() {
    static UiStyle s = UiStyle::Load(eng::Files::Asset(kStyleFile));
    return s;
}
}  // namespace

const UiStyle& UiStyle::Get() { return Current(); }

const UiStyle& UiStyle::Reload() {
    UiStyle& s = Current();
    // Load starts from the defaults again, so a field since removed from the file returns to its
    // default, not to its last loaded value.
    s = Load(eng::Files::Asset(kStyleFile));
    return s;
}
