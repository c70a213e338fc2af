#pragma once
// Catalog entries: everything the player can own or equip, and how each one looks.
// Looks are data, drawn flat-shaded by the renderer: car bodies and wheels as 2D side outlines that
// it extrudes, paints as colour sets, flags as procedural patterns, effects as trail colours and
// widths. Coordinates are in world units with x forward (towards the finish) and y up.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/catalog/CarDatas.h"

enum class UnlockableContentType : int { BODY = 0, WHEEL = 1, FLAG = 2, FX = 3, CAR = 4 };
inline constexpr int kUnlockableContentTypeCount = 5;

// How an entry is obtained. RV, Premium and VIP entries count as owned at all times.
enum class ClaimType : int { Shop = 0, RV = 1, Tournament = 2, Mission = 3, Premium = 4, VIP = 5 };

const char* ToString(UnlockableContentType kind);  // "BODY", ...
const char* ToString(ClaimType claim);             // "Shop", ...
// Names as written in the data files, in enum order.
const std::vector<std::string_view>& UnlockableContentTypeNames();
const std::vector<std::string_view>& ClaimTypeNames();

// CAR: the car's body seen from the side.
struct CarModelDatas {
    std::vector<glm::vec2> bodyOutline;   // closed outline, counter-clockwise, car space
    std::vector<glm::vec2> cabinOutline;  // window glass drawn over the body (may be empty)
    float bodyDepth = 1.6f;               // extrusion along z
    glm::vec2 wheelFront{1.2f, -0.5f};    // wheel centres in car space
    glm::vec2 wheelBack{-1.2f, -0.5f};
    float wheelRadius = 0.55f;
    glm::vec2 flagAnchor{-1.3f, 0.5f};    // foot of the flag pole
    std::vector<glm::vec2> collider;      // convex, 3 to 8 points: the body's physics shape
};

// BODY: the paint the car body is drawn with.
enum class PaintStyle : int { Solid, TwoTone, Stripe, Racing, Camo, Checker, Flames };
const std::vector<std::string_view>& PaintStyleNames();  // "solid", "twoTone", ...

struct PaintDatas {
    glm::vec4 primary{0.8f, 0.1f, 0.1f, 1.f};
    glm::vec4 secondary{0.1f, 0.1f, 0.1f, 1.f};  // second tone, stripes, pattern
    glm::vec4 trim{0.15f, 0.2f, 0.25f, 1.f};     // windows, bumpers
    PaintStyle style = PaintStyle::Solid;
    float gloss = 0.3f;  // 0 matte .. 1 glossy
};

// WHEEL: a low-poly tire, described at outer radius 1 (the car's wheel radius scales it).
struct WheelModelDatas {
    int sides = 16;          // polygon sides of the tire
    int treadCount = 0;      // lugs around the tire, 0 for a slick
    float treadDepth = 0.f;  // lug height as a fraction of the radius
    float rimRadius = 0.6f;  // fraction of the radius
    int spokeCount = 5;      // 0 for a disc rim
    float width = 0.7f;      // extrusion along z, fraction of the radius
    glm::vec4 tireColor{0.12f, 0.12f, 0.12f, 1.f};
    glm::vec4 rimColor{0.75f, 0.75f, 0.78f, 1.f};
    glm::vec4 hubColor{0.3f, 0.3f, 0.32f, 1.f};
};
// Outer outline of the tire at radius 1, counter-clockwise from the top: sides points, or with
// lugs three points per lug.
std::vector<glm::vec2> BuildWheelOutline(const WheelModelDatas& wheel);

// FLAG: a cloth drawn from a procedural pattern.
enum class FlagPattern : int {
    Solid, HorizontalStripes, VerticalStripes, Cross, NordicCross, Saltire, Disc, Triangle,
    Checker, Diagonal, Chevron, Star
};
const std::vector<std::string_view>& FlagPatternNames();  // "solid", "horizontalStripes", ...

struct FlagModelDatas {
    FlagPattern pattern = FlagPattern::Solid;
    std::vector<glm::vec4> colors{glm::vec4(1.f)};  // field colours in pattern order; the last one
                                                    // is the emblem colour of cross/disc/star/...
    float aspect = 1.5f;                            // width / height
    glm::vec4 poleColor{0.35f, 0.3f, 0.25f, 1.f};
};

// FX: the trail left behind the rear wheel.
struct TrailDatas {
    glm::vec4 startColor{1.f, 1.f, 1.f, 0.8f};
    glm::vec4 endColor{1.f, 1.f, 1.f, 0.f};
    float startWidth = 0.4f;
    float endWidth = 0.05f;
    float lifetime = 0.5f;  // seconds a point of the trail lives
};

// One catalog entry. Only the look matching `contentType` is meaningful.
struct UnlockableContentScriptable {
    std::string id;     // stable name in the data files; nations refer to entries by it
    std::string name;   // display name
    std::string icon;   // id of the menu picture (the renderer draws it from the look)
    UnlockableContentType contentType = UnlockableContentType::BODY;
    ClaimType claimType = ClaimType::Shop;
    std::string contentToLoad;  // id of the asset the entry stands for
    int index = -1;             // position in its kind's array, set when loaded

    // CAR only.
    CarDatas carDatas;
    int carPrice = 0;
    CarModelDatas carModel;

    PaintDatas paint;       // BODY
    WheelModelDatas wheel;  // WHEEL
    FlagModelDatas flag;    // FLAG
    TrailDatas trail;       // FX

    // The paint when this entry is one, else null.
    const PaintDatas* contentToLoadMat() const {
        return contentType == UnlockableContentType::BODY ? &paint : nullptr;
    }
};
