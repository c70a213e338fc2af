#include "services/MDCrosspromo.h"

#include <chrono>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Platform.h>
#include <engine/Time.h>
#include <engine/Transform.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "services/MDAnalytics.h"
#include "services/MDHttp.h"
#include "services/MDSettings.h"
#include "services/MDSignature.h"
#include "services/MDTrackingAutorization.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UrlOpener.h"

namespace {
constexpr const char* kCatalogue = "services/crosspromo/clips.json";

int UniformDraw(int n) {
    static std::mt19937 rng(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng);
}
}  // namespace

// --- facade --------------------------------------------------------------------------------------

bool MDCrosspromo::PlayInMenu(eng::Object* parent) {
    if (!parent || playCrosspromoCustomPlayer.Empty() || !CrosspromoLocalController::instance()) return false;
    CrossPromoPlayer* player = parent->GetComponentInChildren<CrossPromoPlayer>(true);
    if (!player) player = CrossPromoPlayer::Build(parent);
    player->ActiveCP();
    return player->IsPlaying();
}

void MDCrosspromo::Reset() {
    initialization.Clear();
    initialized.Clear();
    playCrosspromo.Clear();
    playCrosspromoCustomPlayer.Clear();
    crosspromoCompleted.Clear();
    MDVLCrosspromoManager::sentClickUrls.clear();
    MDVLCrosspromoManager::draw = nullptr;
    MDVLCrosspromoManager::advertisingId = nullptr;
}

// --- catalogue -----------------------------------------------------------------------------------

CrosspromoLocalController* CrosspromoLocalController::instance() {
    if (!eng::Engine::Current()) return nullptr;
    for (auto* c : eng::Object::FindObjectsOfType<CrosspromoLocalController>(true))
        if (!c->IsDestroyed()) return c;
    return nullptr;
}

bool CrosspromoLocalController::LoadFrom(const std::string& assetPath) {
    clips.clear();
    titles.clear();
    promotedUrls.clear();
    promotedStoreIds.clear();
    Ids.clear();
    auto text = eng::Files::ReadAll(eng::Files::Asset(assetPath));
    if (!text) {
        eng::LogWarning("Crosspromo: no shipped clips at ", assetPath);
        return false;
    }
    try {
        const auto j = nlohmann::json::parse(*text);
        for (const auto& c : j.at("clips")) {
            CrosspromoClip clip;
            clip.name = c.at("name").get<std::string>();
            clip.fps = std::max(0.5f, c.value("fps", 4.f));
            for (const auto& f : c.at("frames"))
                clip.frames.push_back({eng::ColorFromHex(f.at("sky").get<std::string>().c_str()),
                                       eng::ColorFromHex(f.at("ground").get<std::string>().c_str()), f.value("caption", "")});
            if (clip.frames.empty()) continue;
            clips.push_back(std::move(clip));
            titles.push_back(c.at("title").get<std::string>());
            promotedUrls.push_back(c.at("promotedUrl").get<std::string>());
            promotedStoreIds.push_back(c.value("promotedStoreId", ""));
            Ids.push_back(c.value("id", ""));
        }
    } catch (const std::exception& e) {
        eng::LogWarning("Crosspromo: damaged clip list ", assetPath, " (", e.what(), "): no clip shown");
        clips.clear();
        titles.clear();
        promotedUrls.clear();
        promotedStoreIds.clear();
        Ids.clear();
        return false;
    }
    return true;
}

int CrosspromoLocalController::ChooseIndex(const std::vector<CrosspromoClip>& clips, const std::vector<std::string>& packages,
                                           const std::string& preferredName, const std::string& ownPackage,
                                           const std::function<int(int)>& draw) {
    const int n = static_cast<int>(std::min(clips.size(), packages.size()));
    if (n == 0) return -1;
    if (!preferredName.empty())
        for (int i = 0; i < n; ++i)
            if (clips[i].name == preferredName && packages[i] != ownPackage) return i;
    int i = draw(n) % n;
    if (packages[i] == ownPackage && n > 1) i = (i + 1 + draw(n - 1) % (n - 1)) % n;  // offset in [1, n)
    return i;
}

// --- widget --------------------------------------------------------------------------------------

CrossPromoPlayer* CrossPromoPlayer::Build(eng::Object* parent) {
    using namespace UiFactory;
    // Bottom-right spot of the menu, under the right column and clear of the start button.
    eng::Object* holder = MakeRect("CrossPromoPlayer", parent, {1, 0}, {1, 0}, {440, 330}, {-250, 195});
    eng::Object* root = MakeRect("Root", holder, {0, 0}, {1, 1}, {0, 0});
    eng::Object* frame = MakeRect("Frame", root, {0.5f, 1.f}, {0.5f, 1.f}, {420, 236}, {0, -128});
    eng::Image* sky = AddImage(frame, eng::ColorFromHex("#9AD0F5"), 18.f);
    eng::Object* groundObj = MakeRect("Ground", frame, {0, 0}, {1, 0}, {0, 70}, {0, 35});
    eng::Image* ground = AddImage(groundObj, eng::ColorFromHex("#6BA83A"), 18.f);
    eng::Object* car = MakeRect("Car", frame, {0, 0}, {0, 0}, {70, 34}, {40, 82});
    AddImage(car, eng::ColorFromHex("#E84A3A"), 10.f);
    eng::Object* captionObj = MakeRect("Description", frame, {0.5f, 1.f}, {0.5f, 1.f}, {400, 60}, {0, -40});
    eng::Text* caption = AddText(captionObj, "", 36.f, eng::Colors::White, true);
    PushButton* videoBtn = MakeButton("Video", root, {0.5f, 1.f}, {420, 236}, {0, -128}, "", eng::Colors::Clear);
    eng::Object* titleObj = MakeRect("Title", root, {0, 0}, {0, 0}, {280, 70}, {150, 40});
    eng::Text* title = AddText(titleObj, "", 34.f, eng::Colors::White, true);
    PushButton* play = MakeButton("PlayButton", root, {1, 0}, {130, 70}, {-70, 40}, eng::Cat(eng::Icons::Play, " Play"),
                                  eng::ColorFromHex("#F2B33D"));
    auto* p = holder->AddComponent<CrossPromoPlayer>();
    p->video = sky;
    p->ground = ground;
    p->car = car;
    p->title = title;
    p->description = caption;
    p->videoButton = videoBtn;
    p->playButton = play;
    holder->SetActive(false);
    return p;
}

void CrossPromoPlayer::PlayVideo(std::function<void()> redirect, const std::string& titleText, const CrosspromoClip& clip) {
    object().SetActive(true);
    for (PushButton* b : {videoButton, playButton}) {
        if (!b) continue;
        b->ResetOnClick();
        b->onClick.Add(redirect);
    }
    if (title) title->text = titleText;
    m_clip = clip;
    m_time = 0.f;
    m_playing = !clip.frames.empty();
    ShowFrame(0);
}

void CrossPromoPlayer::ShowFrame(int i) {
    if (m_clip.frames.empty()) return;
    const auto& f = m_clip.frames[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(m_clip.frames.size()) - 1))];
    if (video) video->color = f.sky;
    if (ground) ground->color = f.ground;
    if (description) description->text = f.caption;
}

void CrossPromoPlayer::Update() {
    if (!m_playing) return;
    m_time += eng::Time::UnscaledDeltaTime();
    const float length = m_clip.Seconds();
    ShowFrame(static_cast<int>(m_time * m_clip.fps));
    if (car) {
        if (auto* rt = car->GetComponent<eng::RectTransform>()) {
            const float t = std::clamp(m_time / std::max(0.1f, length), 0.f, 1.f);
            rt->anchoredPosition = {40.f + 340.f * t, 82.f + 18.f * std::abs(std::sin(t * 12.f))};
        }
    }
    if (m_time >= length) {
        // The clip has ended: the player reports paused.
        m_playing = false;
        MDCrosspromo::Completed(true);
        object().SetActive(false);
    }
}

// --- downloadable catalogue (off) --------------------------------------------------------------

std::string CrosspromoRemoteController::CacheFileName(int index, const std::string& url, int maxNumCachedVideos) {
    if (index < 0 || index >= maxNumCachedVideos || url.rfind("https://", 0) != 0) return "";
    std::string path = url.substr(8);
    path = path.substr(0, path.find_first_of("?#"));
    const auto slash = path.find('/');
    if (slash == std::string::npos) return "";
    const std::string file = path.substr(path.rfind('/') + 1);
    const auto dot = file.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = file.substr(dot);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".mp4" && ext != ".webm") return "";
    return "cpvideo" + std::to_string(index) + ext;
}

bool CrosspromoRemoteController::AcceptsDownload(const std::string& url, std::size_t bytes) {
    return url.rfind("https://", 0) == 0 && bytes > 0 && bytes <= kMaxVideoBytes;
}

// --- manager and provider ------------------------------------------------------------------------

eng::Color MDCrosspromoManager::LogColor() const { return MDDebugSettings::Colour("CrossPromo"); }
void MDCrosspromoManager::InitializeCallbacks() {
    Subscribe(MDCrosspromo::initialization, [this] { Log("Initialization started"); });
    Subscribe(MDTrackingAutorization::onInitialized, [this] { Initialize(); });
}

eng::Color MDVLCrosspromoManager::LogColor() const { return MDDebugSettings::Colour("VLCrossPromo"); }

void MDVLCrosspromoManager::InitializeCallbacks() {
    Subscribe(MDCrosspromo::initialization, [this] {
        Log("Initialization started");
        Initialize();
    });
    Subscribe(MDCrosspromo::initialized, [this](bool ok) {
        if (ok) Log("Initialization succeeded !");
        else LogError("Initialization failed !");
    });
    Subscribe(MDCrosspromo::playCrosspromo, [this] { Play(); });
    Subscribe(MDCrosspromo::playCrosspromoCustomPlayer, [this](CrossPromoPlayer* p) { PlayWithCustomPlayer(p); });
    Subscribe(MDCrosspromo::crosspromoCompleted, [this](bool ok) {
        CrossPromoThumbnail = false;
        if (ok) Log("Video completed successfully !");
        else LogWarning("Video not completed!");
    });
}

void MDVLCrosspromoManager::Initialize() {
    CrossPromoThumbnail = false;
    _playLocalVideos = true;
    _playRemoteVideos = false;  // the downloadable catalogue stays off in this build
    if (!CrosspromoLocalController::instance()) {
        eng::Object* o = eng::Object::Create("CrosspromoController");
        eng::Object::DontDestroyOnLoad(o);
        o->AddComponent<CrosspromoLocalController>()->LoadFrom(kCatalogue);
    }
    MDCrosspromo::InitializationEnded(true);
}

void MDVLCrosspromoManager::Play() {
    CrossPromoThumbnail = true;
    CrosspromoLocalController* c = CrosspromoLocalController::instance();
    if (!c) return LogError("CrosspromoController.instance == null");
    // The catalogue has no view of its own in this game: the menus' widgets are the players.
    LogError("videoPlayer == null");
}

void MDVLCrosspromoManager::PlayWithCustomPlayer(CrossPromoPlayer* player) {
    if (!_playLocalVideos || !player) return;
    CrosspromoLocalController* c = CrosspromoLocalController::instance();
    if (!c) return LogError("CrosspromoController.instance == null");
    if (c->clips.empty()) return LogError("NOTHING to play");
    RequestPreferredCreative();  // answers later: this pick sees no preferred name
    const std::string own = MDPublisherSettings::settings().applicationId;
    const int i = CrosspromoLocalController::ChooseIndex(c->clips, c->promotedUrls, "", own, draw ? draw : UniformDraw);
    if (i < 0) return LogError("NOTHING to play");
    c->index = i;
    MDAnalytics::NewDesignEvent("crossPromo", {{"show", "true"}}, 0.f);
    MDAnalytics::NewDesignEvent("CrosspromoPlay", {{"name", c->clips[i].name}}, 0.f);
    c->_promotedUrl = c->promotedUrls[i];
    c->_promotedId = c->promotedStoreIds[i];
    eng::Ref<MDVLCrosspromoManager> self(this);
    player->PlayVideo([self, i] {
        if (MDVLCrosspromoManager* m = self.get()) m->OnClick(i);
    }, c->titles[i], c->clips[i]);
}

std::string MDVLCrosspromoManager::PercentEncode(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            out += buf;
        }
    }
    return out;
}

std::string MDVLCrosspromoManager::ClickUrl(const CrosspromoLocalController& c, int i, const std::string& adId) {
    std::string adgroup;
    for (char ch : c.titles[i])
        if (ch != ' ') adgroup += ch;
    return clickEndpoint + PercentEncode(c.Ids[i]) + "?campaign=" + PercentEncode(MDPublisherSettings::settings().applicationId) +
           "&adgroup=" + PercentEncode(adgroup) + "&creative=" + PercentEncode(c.clips[i].name) +
           "&idfa=&idfv=&gps_adid=" + PercentEncode(adId) + "&s2s=1";
}

std::string MDVLCrosspromoManager::StorePage(const std::string& packageId) {
    return "https://play.google.com/store/apps/details?id=" + PercentEncode(packageId);
}

void MDVLCrosspromoManager::openAppInStore(const std::string& packageId) {
    // The desktop build has no native store: the store page opens through the URL opener.
    url_opener::Open(StorePage(packageId));
}

void MDVLCrosspromoManager::OnClick(int i) {
    CrosspromoLocalController* c = CrosspromoLocalController::instance();
    if (!c || i < 0 || i >= static_cast<int>(c->clips.size())) return;
    const std::string package = c->promotedUrls[i];
    MDAnalytics::NewDesignEvent("crossPromo", {{"click", "click:" + package}}, 0.f);
    openAppInStore(package);
    auto report = [self = eng::Ref<MDVLCrosspromoManager>(this), i, package](const std::string& adId) {
        MDVLCrosspromoManager* m = self.get();
        CrosspromoLocalController* cat = CrosspromoLocalController::instance();
        if (!m || !cat || i >= static_cast<int>(cat->clips.size())) return;
        const std::string url = ClickUrl(*cat, i, adId);
        openAppInStore(package);
        MDAnalytics::NewDesignEvent("CrosspromoPlayClick", {{"name", cat->clips[i].name}}, 0.f);
        // Logged without the advertising id.
        m->Log(ClickUrl(*cat, i, adId.empty() ? "" : "<masked>"));
        sentClickUrls.push_back(url);
        MDHttpRequest req;
        req.url = url;
        req.timeoutSeconds = MDPublisherSettings::settings().requestTimeoutSeconds;
        MDHttp::Send(std::move(req), [self](const MDHttpResponse& res) {
            if (MDVLCrosspromoManager* mm = self.get(); mm && !res.ok) mm->LogWarning("Click report failed: " + res.error);
        });
    };
    if (advertisingId) advertisingId(report);
    else report(MDSignature::Masked(eng::Platform::DeviceUniqueId()).empty() ? "" : eng::Platform::DeviceUniqueId());
}

void MDVLCrosspromoManager::RequestPreferredCreative() {
    const MDPublisherSettings& ps = MDPublisherSettings::settings();
    if (ps.apiUrl.empty()) return;
    const std::string url = ps.apiUrl + "/v1/crosspromo/ml/" + ps.applicationId;
    MDHttpRequest req;
    req.url = url;
    req.timeoutSeconds = ps.requestTimeoutSeconds;
    req.headers = {{"Authorization", "HMAC " + MDSignature::KeyId(ps.sharedKey) + " " + MDSignature::Sign(url, ps.sharedKey)},
                   {"x-app-build", ps.appVersion},
                   {"User-Agent", "Desktop"}};
    MDHttp::Send(std::move(req), [self = eng::Ref<MDVLCrosspromoManager>(this)](const MDHttpResponse& res) {
        MDVLCrosspromoManager* m = self.get();
        if (!m) return;
        if (!res.ok) return m->Log("[Remote Config] Fetch KO");
        try {
            const auto j = nlohmann::json::parse(res.body);
            m->lastPreferredCreative = j.value("creative", "");
            m->Log("[Remote Config] Fetch OK " + j.dump());
        } catch (const std::exception&) {
            m->Log("[Remote Config] Fetch KO");
        }
    });
}
