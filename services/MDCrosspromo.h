#pragma once
// Cross-promotion: short looping clips of the publisher's other games, shipped with this one
// (data/services/crosspromo/clips.json: each clip is a few frames of a procedural animation), played
// in a spot of the menus. Tapping the clip or its play button opens the game's store page and
// reports the click to the attribution service. The downloadable catalogue is off in this build.
#include <functional>
#include <string>
#include <vector>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/render/Color.h>

#include "services/MDModule.h"

class CrossPromoPlayer;
class PushButton;
namespace eng {
class Image;
class Text;
}  // namespace eng

class MDCrosspromo {
public:
    static inline eng::Event<> initialization;
    static inline eng::Event<> &Initialisation = initialization;
    static inline eng::Event<bool> initialized;
    static inline eng::Event<> playCrosspromo;
    static inline eng::Event<CrossPromoPlayer*> playCrosspromoCustomPlayer;
    static inline eng::Event<bool> crosspromoCompleted;

    static void Initialize() { initialization.Raise(); }
    static void Init() { Initialize(); }
    static void InitializationEnded(bool success) { initialized.Raise(success); }
    static void Play() { playCrosspromo.Raise(); }
    static void Play(CrossPromoPlayer* player) { playCrosspromoCustomPlayer.Raise(player); }
    static void Completed(bool success) { crosspromoCompleted.Raise(success); }

    // The menus' spot: a player under `parent` (made on first use) asked for a clip. False when the
    // family is not running, so the menu can say there is nothing to show.
    static bool PlayInMenu(eng::Object* parent);
    static void Reset();  // subscribers (tests)
};

// One shipped clip: its frames are colour bands with a caption, shown at `fps`.
struct CrosspromoClip {
    std::string name;  // the creative name
    float fps = 4.f;
    struct Frame {
        eng::Color sky, ground;
        std::string caption;
    };
    std::vector<Frame> frames;
    float Seconds() const { return frames.empty() ? 0.f : static_cast<float>(frames.size()) / fps; }
};

// The catalogue shipped with the game: five parallel lists, entry i describing clip i.
class CrosspromoLocalController : public eng::Component {
public:
    std::vector<CrosspromoClip> clips;
    std::vector<std::string> titles, promotedUrls, promotedStoreIds, Ids;
    std::string _promotedUrl, _promotedId;
    int index = -1;

    static CrosspromoLocalController* instance();
    // Reads the shipped list; a damaged or missing file leaves the catalogue empty (logged).
    bool LoadFrom(const std::string& assetPath);
    // The clip to play: the preferred creative when it promotes another game, else a uniform pick;
    // a pick of this game itself moves by a uniform offset in [1, count). `draw(n)` is in [0, n).
    static int ChooseIndex(const std::vector<CrosspromoClip>& clips, const std::vector<std::string>& packages,
                           const std::string& preferredName, const std::string& ownPackage,
                           const std::function<int(int)>& draw);
};

// The menus' widget: the clip, its title and a play button.
class CrossPromoPlayer : public eng::Component {
public:
    eng::Image* video = nullptr;
    eng::Image* ground = nullptr;
    eng::Text* title = nullptr;
    eng::Text* description = nullptr;
    PushButton* videoButton = nullptr;
    PushButton* playButton = nullptr;
    eng::Object* car = nullptr;

    void ActiveCP() { MDCrosspromo::Play(this); }
    void PlayVideo(std::function<void()> redirect, const std::string& titleText, const CrosspromoClip& clip);
    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return !m_playing; }
    void Update() override;
    // Its view under `parent` (hidden until a clip plays).
    static CrossPromoPlayer* Build(eng::Object* parent);

private:
    void ShowFrame(int i);
    CrosspromoClip m_clip;
    bool m_playing = false;
    float m_time = 0.f;
};

// The downloadable catalogue: switched off in this build. Should it be turned on, a video is fetched
// over https only, stored in the cache folder as "cpvideo" + index + an allowed extension (never a
// name from the answer), and refused beyond kMaxVideoBytes.
class CrosspromoRemoteController {
public:
    bool fetchAtInit = true, cacheVideo = true;
    int maxNumCachedVideos = 3;
    std::vector<std::string> videoUrls, promotedUrls, promotedStoreIds, titles, descriptions;
    static constexpr std::size_t kMaxVideoBytes = 8u * 1024u * 1024u;
    static inline bool enabled = false;

    // The cache file name of video `index`, or "" when the URL or the index is not acceptable.
    static std::string CacheFileName(int index, const std::string& url, int maxNumCachedVideos);
    static bool AcceptsDownload(const std::string& url, std::size_t bytes);
};

class MDCrosspromoManager : public MDModuleMain<MDCrosspromoManager> {
public:
    std::string ModuleName() const override { return "Crosspromo"; }
    eng::Color LogColor() const override;
    void InitializeCallbacks() override;
    void Initialize() override { MDCrosspromo::Initialize(); }
};

class MDVLCrosspromoManager : public MDModuleChild<MDVLCrosspromoManager> {
public:
    std::string ModuleName() const override { return "VL Crosspromo"; }
    eng::Color LogColor() const override;

    static inline bool _playLocalVideos = false, _playRemoteVideos = false;
    bool CrossPromoThumbnail = false;  // shown while a provider-owned clip plays

    // Store page, attribution click endpoint and advertising id: deployment data and platform hooks.
    static inline std::string clickEndpoint = "https://s2s.attribution.invalid/";
    static inline std::function<void(std::function<void(const std::string&)>)> advertisingId;
    static inline std::function<int(int)> draw;  // null: a uniform draw of its own
    // The click reports sent (tests read them; the advertising id stays out of the log).
    static inline std::vector<std::string> sentClickUrls;

    void InitializeCallbacks() override;
    void Initialize() override;
    void Play();
    void PlayWithCustomPlayer(CrossPromoPlayer* player);
    void OnClick(int clipIndex);
    void RequestPreferredCreative();
    static void openAppInStore(const std::string& packageId);
    static std::string StorePage(const std::string& packageId);
    // The server-to-server click report of clip `i` with every query value percent-encoded.
    static std::string ClickUrl(const CrosspromoLocalController& c, int i, const std::string& advertisingId);
    static std::string PercentEncode(const std::string& s);
    std::string lastPreferredCreative;
};
