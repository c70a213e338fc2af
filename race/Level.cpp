/*
 * Builds and runs one race. Setup() loads the track data, Start() builds the track unless
 * GenerateRandom() already has, and the environment is then announced; the ground's ready event
 * comes back to OnEnviroReady(), which spawns the player, any opponents and their effects. From
 * then on Update() publishes progress and ranks, checkpoints store a place to respawn, and the won
 * and failed paths drop the race camera and hand the result to the manager. The cars list, ordered
 * from rear to front, is shared by spawning, ranking and respawning, so Setup() has to come before
 * Start().
 */
#include "race/Level.h"

#include <algorithm>
#include <cmath>

#include <engine/Files.h>
#include <engine/render/Material.h>
#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Camera.h>
#include <engine/render/Font.h>
#include <engine/render/VirtualCamera.h>
#include <engine/tween/Tween.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "race/GameManager.h"
#include "race/ContactEffects.h"
#include "race/camera/CameraResizer.h"
#include "race/camera/EndOfRaceCamera.h"
#include "race/camera/Podium.h"
#include "race/car/CarController.h"
#include "race/car/CarFactory.h"
#include "race/car/CarLayers.h"
#include "track/obstacles/ObstacleSO.h"
#include "race/opponents/FakeId.h"
#include "race/opponents/OpponentSpawner.h"
#include "track/parallax/Background.h"
#include "track/parallax/Parallax.h"
#include "track/pickups/Checkpoint.h"
#include "track/pickups/EndLevelTrigger.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackEnviro.h"

namespace {

constexpr int kEnviroCount = 7;
constexpr int kOpponentOnlyLayer = 15;  // helper colliders (ramps, walls) only the opponents use
constexpr int kRaceCameraPriority = 10;
// The race's side view: behind, above and in front of the car, looking slightly ahead of it.
constexpr glm::vec3 kCameraOffset{-12.37f, 4.37f, -15.52f};  // when the configuration's is unusable

// The race camera's offset from the car, from the configuration. It must look at the track from the
// camera's side (negative z); anything else keeps the default and says so.
glm::vec3 RaceCameraOffset() {
    const glm::vec3 o = TrackConfig().game.cameraOffset;
    if (std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && o.z < 0.f) return o;
    static bool warned = false;
    if (!warned) eng::LogWarning("Level: cameraOffset must be finite with z < 0; the default offset is used");
    warned = true;
    return kCameraOffset;
}

// Keeps the race camera's target on the car, smoothing the vertical bounce and leading a little with
// speed so more of the way ahead shows.
class RaceCameraTarget : public eng::Component {
public:
    eng::Ref<CarController> car;
    // A snap drops the smoothing speeds as well as the position; left over from the old car, they
    // would swing the view after a respawn. A null car just stops the following.
    void Follow(CarController* c, bool snap) {
        car = c;
        if (snap && c) {
            const glm::vec2 p = c->position();
            m_x = p.x;
            m_y = p.y;
            m_vx = m_vy = 0.f;
            transform().SetPosition({m_x, m_y, 0.f});
        }
    }
    void LateUpdate() override {
        CarController* c = car.get();
        if (!c) return;
        const float dt = eng::Time::DeltaTime();
        const glm::vec2 p = c->position();
        const float vx = c->rigidBody ? c->rigidBody->velocity().x : 0.f;
        // At 20 units per second the lead is 1.6 units, from 37.5 on it stays at 3, and a car
        // rolling backwards gets none.
        const float lead = std::clamp(vx * 0.08f, 0.f, 3.f);
        m_x = eng::Mathf::SmoothDamp(m_x, p.x + lead, m_vx, 0.2f, dt);
        m_y = eng::Mathf::SmoothDamp(m_y, p.y, m_vy, 0.4f, dt);
        transform().SetPosition({m_x, m_y, 0.f});
    }

private:
    float m_x = 0.f, m_y = 0.f, m_vx = 0.f, m_vy = 0.f;
};

}  // namespace

// Four races in a row share an environment and the seventh is followed by the first: 13 races done
// give 13 / 4 = 3, and 30 give 7 % 7 = 0. A negative count is treated as 0.
EnviroType Level::ChooseEnviro(int totalLevelDoneCount) {
    const int n = std::max(0, totalLevelDoneCount);
    return static_cast<EnviroType>((n / 4) % kEnviroCount);
}

// Maps the way from start to finish to 0..1: from 10 to 210, a car at 60 is at 50 / 200 = 0.25.
// Positions before the start or past the finish are clamped.
float Level::Progress(float x, float baseX, float finishX) {
    const float span = finishX - baseX;
    // Written as a negated test so that a span that is not a number also lands here instead of
    // reaching the division.
    if (!(std::fabs(span) > 1e-4f)) return x >= finishX ? 1.f : 0.f;  // no track between start and finish
    const float p = (x - baseX) / span;
    // A position that is not a number fails the comparison with itself; std::clamp would let it
    // through.
    if (!(p == p)) return 0.f;
    return std::clamp(p, 0.f, 1.f);
}

void Level::Awake() {
    m_IOActive = TrackConfig().game.cohortFakeMulti != 0;
    // The opponents are ghosts of other players, driven in a lane of their own: no car touches
    // another, and the opponents' helper colliders are theirs alone.
    eng::Physics2D::IgnoreLayerCollision(car_layers::kPlayerCar, car_layers::kOpponentCar);
    eng::Physics2D::IgnoreLayerCollision(car_layers::kOpponentCar, car_layers::kOpponentCar);
    eng::Physics2D::IgnoreLayerCollision(car_layers::kPlayerCar, kOpponentOnlyLayer);
    eng::Physics2D::IgnoreLayerCollision(car_layers::kPlayerCar, kLayerPiecesOnly);
    eng::Physics2D::IgnoreLayerCollision(car_layers::kOpponentCar, kLayerPiecesOnly);
    // These events are static and outlive the level while the callbacks hold this, so the ids are
    // kept for OnDestroy() to remove them.
    m_enviroReadyListener = EnviroSpawner::OnEnviroReady.Add([this] { OnEnviroReady(); });
    m_checkpointListener = Checkpoint::OnCheckpointTrigger.Add([this](Checkpoint* c) { OnCheckpoint(c); });
    m_captionListener = Checkpoint::OnCheckpointShowTxt.Add([this] { ShowCheckpointCaption(); });
    m_stuckListener = CarController::onStuckFailed.Add([this](CarController& car) {
        if (&car == vehicle.get()) OnLevelFailed();
    });
    ITrackLevel::current = this;
    CreateRaceCamera();
    CreateLabelCanvas();
}

void Level::CreateLabelCanvas() {
    // A screen canvas of its own (canvases are roots), destroyed with the level.
    eng::Object* root = eng::Object::Create("FakeIdContainer");
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = eng::ScreenMatchMode::MatchWidthOrHeight;
    canvas->matchWidthOrHeight = 1.f;
    canvas->sortingOrder = 2;
    auto* group = root->AddComponent<eng::CanvasGroup>();
    group->alpha = 0.f;  // the labels fade in when the race starts
    group->blocksRaycasts = false;
    m_fakeIdContainer = root;
    m_fakeIdCanvasGroup = group;
}

void Level::OnDestroy() {
    // The next race is lit as usual.
    if (m_lightTurned) eng::Lighting().direction = m_lightBase;
    m_lightTurned = false;
    EnviroSpawner::OnEnviroReady.Remove(m_enviroReadyListener);
    Checkpoint::OnCheckpointTrigger.Remove(m_checkpointListener);
    Checkpoint::OnCheckpointShowTxt.Remove(m_captionListener);
    CarController::onStuckFailed.Remove(m_stuckListener);
    m_enviroReadyListener = m_checkpointListener = m_captionListener = m_stuckListener = 0;
    // A newer level may have taken this place already, and its registration must stay.
    if (ITrackLevel::current == this) ITrackLevel::current = nullptr;
    // The canvas is no child of the level, so it would stay behind if it were not destroyed here.
    if (auto* c = m_fakeIdContainer.get()) eng::Object::Destroy(c);
}

// Just reads the data; the track is built later. On failure m_hasDatas stays false and
// BuildTrackNow() refuses, so Start() ends without announcing an environment. A tournament turns
// the opponents on whatever the configuration says.
bool Level::Setup(const std::string& levelFile, LevelType type) {
    m_levelType = type;
    if (type == LevelType::Tournament) m_IOActive = true;
    std::string error;
    m_hasDatas = LoadTrackLevel(eng::Files::AssetsPath(), levelFile, m_datas, &error);
    if (!m_hasDatas) eng::LogError("Level: cannot load ", levelFile, ": ", error);
    return m_hasDatas;
}

bool Level::BuildTrackNow(bool generated) {
    if (m_track) return true;
    if (!m_hasDatas) return false;
    TrackBuildOptions opts;
    opts.level = this;
    opts.buildGround = false;  // the environment announcement builds it
    m_track = generated || m_datas.generated ? BuildRandomTrack(m_datas, opts) : BuildTrack(m_datas, opts);
    if (!m_track) {
        eng::LogError("Level: the track of ", m_datas.file, " could not be built");
        return false;
    }
    m_track.root->transform().SetParent(&transform(), true);
    const EnviroSpawner& sp = *m_track.spawner;
    // Two units into the ground and three above Height(0); the ground is searched for below such a
    // point, so it has to lie above the road.
    m_vehicleSpawner = {sp.m_xOffset + 2.f, sp.Height(0.f) + 3.f};
    return true;
}

void Level::GenerateRandom(bool inEditor) {
    (void)inEditor;  // the builder places the generated pieces itself
    if (m_track) {
        eng::LogWarning("Level: GenerateRandom after the track was built; ignored");
        return;
    }
    // finishX() reads this position, so it also sets where Progress() reaches 1 and where the
    // opponents arrive.
    if (BuildTrackNow(true) && m_track.finish && m_track.spawner)
        m_track.finish->transform().SetPosition(m_track.spawner->GetFinalPosition());
}

void Level::Start() {
    m_started = true;
    if (!BuildTrackNow(false)) return;
    ChooseEnviroAndAnnounce();
}

void Level::ChooseEnviroAndAnnounce() {
    if (m_levelType != LevelType::Tournament) m_enviroType = ChooseEnviro(TrackLevelDoneCount());
    else m_enviroType = m_datas.hasEnviro ? m_datas.enviro : EnviroType::Green;
    BuildBackground();
    const GameAssets* assets = TrackAssets();
    if (ApplicationManager::isInitialized() && assets && !assets->listEnviroRealist.empty())
        Singleton<SoundManager>::Instance()->PlayAmbiance(assets->GetEnviro(m_enviroType).ambianceName, 0.8f);
    // Raised last, since it sets off the ground build and through it OnEnviroReady(), which spawns
    // the cars; the background and the type are settled by then.
    LevelEnviroTypeUpdate().Raise(m_enviroType);
}

void Level::BuildBackground() {
    eng::Camera* brain = m_gameManager ? m_gameManager->cameraBrain.get() : nullptr;
    const GameAssets* assets = TrackAssets();
    if (!brain || !assets || assets->listEnviroRealist.empty() || !m_track.spawner) return;
    eng::Transform& bt = brain->transform();
    if (bt.childCount() > 0) eng::Object::Destroy(&bt.GetChild(0)->object());
    const EnviroSpawner& sp = *m_track.spawner;
    BackgroundFrame frame;
    frame.trackLength = sp.m_xScale;
    frame.groundY = sp.m_yOffset;
    frame.cameraDistance = -RaceCameraOffset().z;
    // The leading :: picks the free function; without it the name would mean this method.
    eng::Object* bg = ::BuildBackground(assets->GetEnviro(m_enviroType).backgroundGO, *brain, frame);
    for (auto* pe : bg->GetComponentsInChildren<ParallaxElement>()) {
        if (m_levelType == LevelType::Tournament) pe->MultiplySpeed(0.7f);
        pe->SetupParallax();
    }
}

// The camera follows a separate target instead of the car, so a respawn can replace the car
// without a change to the camera. Target and camera are children of the level and go with it.
void Level::CreateRaceCamera() {
    eng::Object* target = eng::Object::Create("CameraTarget", &transform());
    target->AddComponent<RaceCameraTarget>();
    m_cameraTarget = target;
    eng::Object* camObj = eng::Object::Create("RaceCamera", &transform());
    auto* vcam = camObj->AddComponent<eng::VirtualCamera>();
    vcam->SetFollow(&target->transform());
    vcam->SetLookAt(&target->transform());
    vcam->followOffset = RaceCameraOffset();
    vcam->fieldOfView = 40.f;
    ConfigureRaceCameraResizer(*camObj->AddComponent<CameraResizer>());
    vcam->SetPriority(kRaceCameraPriority);
    m_gameCamera = vcam;
    // At the end of a race the race camera drops to priority 0. The end camera must lie between
    // that and the race priority of 10 to take over then and stay behind during the race.
    static_assert(EndOfRaceCamera::kPriority > 0 && EndOfRaceCamera::kPriority < kRaceCameraPriority);
    m_endCamera = EndOfRaceCamera::Create(&transform(), vcam, &target->transform());
}

void Level::ConfigureRaceCameraResizer(CameraResizer& r) {
    // Framed for 16:9. A narrower screen (4:3) widens the view so as much track ahead stays in sight;
    // a wider one (19.5:9) keeps the view and simply shows more of the track.
    r.targetAspect = {16.f, 9.f};
    r.targetView = 40.f;
    r.widerMode = ResizeMode::None;
    r.narrowerMode = ResizeMode::Zoom;
    r.MarkDirty();
}

float Level::finishX() const {
    if (m_track.finish) return m_track.finish->transform().position().x;
    if (m_track.spawner) return m_track.spawner->m_xOffset + m_track.spawner->m_xScale;
    return 0.f;
}

bool Level::InGame() const { return !m_gameManager || m_gameManager->gameState == GameState::InGame; }

void Level::OnEnviroReady() {
    if (vehicle) return;  // the ground was rebuilt under a running race: keep the cars where they are
    if (!m_IOActive) {
        m_vehicleSpawner.x += 1.f;
        if (CarController* car = SpawnVehicle(m_vehicleSpawner)) car->UpdateRank(2);
    } else {
        const GameSettings& g = TrackConfig().game;
        // The spawn point moves back by the start zone's size less 51: a size of 61 moves it 10
        // units back, and 51 leaves it in place.
        const glm::vec2 origin = m_vehicleSpawner - glm::vec2{g.iOStartZoneSize - 51.f, 0.f};
        const car_factory::GroundPose pose = car_factory::FindGroundBelow(origin);
        if (pose.found) {
            // The start zone of the wider grid: the camera moves with the spawn point.
            const glm::vec2 delta = pose.position - m_vehicleSpawner;
            m_vehicleSpawner = pose.position;
            if (auto* t = m_cameraTarget.get()) t->transform().Translate({delta.x, delta.y, 0.f});
        }
        // Opponents are set up against the player's car, so none are spawned without it.
        // SpawnVehicle() has put the player first in cars and the opponents are appended, which
        // gives the rear to front order that ApplyRanks() relies on.
        if (CarController* player = SpawnVehicle(m_vehicleSpawner)) {
            OpponentSpawnContext ctx;
            ctx.parent = &transform();
            ctx.labels = m_fakeIdContainer ? &m_fakeIdContainer->transform() : nullptr;
            ctx.content = m_content;
            ctx.player = player;
            ctx.arrival = {finishX(), 0.f};
            ctx.tournament = m_levelType == LevelType::Tournament;
            for (CarController* c : SpawnOpponents(ctx)) {
                cars.push_back(c);
                m_automatedCars.push_back(c);
            }
        }
        // Every car is ranked by its place on the grid, the player (spawned rearmost) last.
        ApplyRanks();
        if (m_levelType == LevelType::Tournament && m_track.finish && !podium)
            podium = Podium::Create(&transform(), m_track.finish->transform().position() + glm::vec3(25.f, 1.5f, 2.5f));
    }
    // Taken after the spawn, where the car really stands, so progress begins at 0. A respawn
    // leaves it alone, and progress then goes on from the checkpoint.
    if (CarController* car = vehicle.get()) m_baseXPos = car->position().x;
    if (const GameAssets* assets = TrackAssets(); assets && !assets->listEnviroRealist.empty() && m_track.root)
        contact_effects::AttachToPieces(*m_track.root, assets->GetEnviro(m_enviroType).psDust);
    for (CarController* c : cars) FitCarEffects(*c);
    // The first grid is fitted by the loop above; from here on SpawnVehicle() fits a new car
    // itself.
    m_carsFitted = true;
}

void Level::FitCarEffects(CarController& car) {
    // The wheel dust takes the environment's look; the body sounds a crash on the ground.
    if (const GameAssets* assets = TrackAssets(); assets && !assets->listEnviroRealist.empty())
        car.SetEnviroDust(assets->GetEnviro(m_enviroType).psDust);
    const eng::Object* ground = m_track.spawner ? m_track.spawner->m_enviroGO.get() : nullptr;
    contact_effects::AttachToCar(car, ground ? ground->tag() : std::string());
}

CarController* Level::SpawnVehicle(glm::vec2 at) {
    if (CarController* old = vehicle.get()) {
        // cars holds plain pointers that Update() follows, so the old car has to leave the list
        // before it is destroyed.
        cars.erase(std::remove(cars.begin(), cars.end(), old), cars.end());
        eng::Object::Destroy(&old->object());
        vehicle = nullptr;
    }
    // The factory's ground search skips cars and triggers, so the car being replaced or a checkpoint
    // gate above the road never becomes the spawn ground.
    CarController* car = car_factory::SpawnPlayerCar(m_content, &transform(), at);
    if (!car) return nullptr;
    vehicle = car;
    // The front of the list is the last place. After a respawn this order holds until the next
    // Rerank() in Update().
    cars.insert(cars.begin(), car);
    if (m_carsFitted) FitCarEffects(*car);  // a respawn at a checkpoint
    if (auto* t = m_cameraTarget.get())
        if (auto* follow = t->GetComponent<RaceCameraTarget>()) follow->Follow(car, true);
    if (m_IOActive) {
        // The player's own tag (stored name, chosen nation); it leaves with the car.
        if (auto* labels = m_fakeIdContainer.get())
            if (FakeId* tag = FakeId::Create(&labels->transform(), m_content)) tag->Init(car);
        // The opponents are handed the new car, because the one they were set up against has been
        // destroyed. On the first spawn their list is still empty.
        RetargetOpponents(m_automatedCars, car, {finishX(), 0.f});
    }
    return car;
}

// The position in the list decides the rank: of four cars, cars[0] gets rank 4 and cars[3] rank 1.
void Level::ApplyRanks() {
    const int n = static_cast<int>(cars.size());
    for (int i = 0; i < n; ++i) cars[static_cast<std::size_t>(i)]->UpdateRank(n - i);
}

void Level::OnLevelStart() {
    eng::CanvasGroup* group = m_fakeIdCanvasGroup.get();
    if (!group) return;
    eng::Ref<eng::CanvasGroup> g(group);
    eng::Tweens::Fade([g] { return g ? g->alpha : 1.f; },
                      [g](float a) {
                          if (auto* p = g.get()) p->alpha = a;
                      },
                      1.f, 0.4f)
        .SetEase(eng::Ease::Linear)
        .SetLink(group);
}

void Level::Update() {
    if (m_gameManager && m_gameManager->gameState == GameState::EndGame) return;
    CarController* player = vehicle.get();
    if (!player) return;
    const float fx = finishX();
    const float p = Progress(player->position().x, m_baseXPos, fx);
    if (m_IOActive) {
        CarController* leader = nullptr;
        // Searched from the front of the race, so the first car that is not the player is the best
        // opponent: with A, B, player from rear to front it is B. The order is the one left by the
        // last update, and -1 is sent when there is no opponent.
        for (auto it = cars.rbegin(); it != cars.rend(); ++it)
            if (*it != player) {
                leader = *it;
                break;
            }
        OnUpdateCarPos.Raise(p, leader ? Progress(leader->position().x, m_baseXPos, fx) : -1.f);
        if (Rerank(cars, [](CarController* c) { return c->position().x; })) ApplyRanks();
    } else {
        OnUpdateCarPos.Raise(p, -1.f);
    }
}

void Level::OnCheckpoint(Checkpoint* checkpoint) {
    if (!checkpoint) return;
    m_checkpoint = checkpoint;
    checkpointSet = true;
    // Saved during the race, before the end of it drops the priority to 0;
    // SpawnVehicleAtCheckpoint() puts it back.
    if (auto* cam = m_gameCamera.get()) m_cameraPrioritySave = cam->priority();
    eng::LogInfo("Checkpoint reached");
}

void Level::ShowCheckpointCaption() {
    eng::Object* canvas = m_fakeIdContainer.get();
    if (!canvas) return;
    eng::Object* caption = eng::Object::Create("CheckPointText", &canvas->transform());
    auto* rt = caption->AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.72f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {1200.f, 160.f};
    auto* text = caption->AddComponent<eng::Text>();
    text->text = "CHECKPOINT";
    text->fontSize = 100.f;
    text->color = eng::ColorFromHex("#FFD23F");
    text->font = eng::Font::DefaultBold();
    auto* group = caption->AddComponent<eng::CanvasGroup>();
    caption->transform().SetLocalScale(glm::vec3(0.f));
    eng::Tweens::Scale(caption->transform(), 1.f, 0.5f).SetEase(eng::Ease::OutBack);
    eng::Ref<eng::CanvasGroup> g(group);
    eng::Ref<eng::Object> o(caption);
    // The caption grows for 0.5 s, stays for 0.7 s and fades for 0.5 s, so it is destroyed about
    // 1.7 s after it appeared.
    eng::Tweens::Fade([g] { return g ? g->alpha : 0.f; },
                      [g](float a) {
                          if (auto* p = g.get()) p->alpha = a;
                      },
                      0.f, 0.5f)
        .SetDelay(0.5f + 0.7f)
        .SetEase(eng::Ease::OutSine)
        .SetLink(caption)
        .OnComplete([o] {
            if (auto* c = o.get()) eng::Object::Destroy(c);
        });
}

void Level::SpawnVehicleAtCheckpoint() {
    Checkpoint* cp = m_checkpoint.get();
    if (!cp) {
        eng::LogWarning("Level: no checkpoint to respawn at");
        return;
    }
    // Back to the race view (the end of the race had dropped the race camera's priority).
    if (auto* cam = m_gameCamera.get()) cam->SetPriority(m_cameraPrioritySave);
    if (m_IOActive)
        if (auto* finish = m_track.finish) finish->Retry();
    const glm::vec3 p = cp->transform().position();
    const glm::vec2 point{p.x, p.y + 3.f};
    if (m_IOActive && !m_automatedCars.empty())
        if (!MoveOpponentsTo(m_automatedCars, point, TrackConfig().game.opponentsOffset.z))
            eng::LogWarning("Level: no ground below the checkpoint for the opponents");
    SpawnVehicle(point);
    // The new car stands at the front of the list, so the player restarts in last place until
    // Update() sorts by position.
    if (m_IOActive) ApplyRanks();
    onRetry.Raise();
    if (!m_IOActive)
        if (CarController* car = vehicle.get()) car->UpdateRank(2);
}

void Level::AddLevelCurrency(int amount) {
    currencyCount += amount;
    OnCurrencyUpdate.Raise(currencyCount);
}

void Level::OnLevelWon() {
    // Read before LevelWon() leaves InGame, so with a manager a second trigger stops here and the
    // sound and events come once.
    if (!InGame()) return;
    if (auto* cam = m_gameCamera.get()) cam->SetPriority(0);
    if (m_gameManager) m_gameManager->LevelWon();
    if (auto* sp = m_track.spawner) sp->DisableBounds();
    OnEndLevel.Raise();
    if (m_levelType == LevelType::Tournament) TurnTheLight();
    if (ApplicationManager::isInitialized()) Singleton<SoundManager>::Instance()->PlaySfx("Level Won");
}

// The right factor acts first: a light pointing straight down, (0, -1, 0), is tipped about x to
// (0, -0.87, -0.5) and then turned about y to (0, -0.87, 0.5). Swapping the factors would give
// another direction.
glm::quat Level::WinLightTurn() {
    return glm::angleAxis(glm::radians(180.f), glm::vec3(0.f, 1.f, 0.f)) *
           glm::angleAxis(glm::radians(30.f), glm::vec3(1.f, 0.f, 0.f));
}

void Level::TurnTheLight() {
    // The podium is lit from the other side: +30 degrees about x and +180 about y over 1 s.
    if (!m_lightTurned) m_lightBase = eng::Lighting().direction;
    // The base direction is taken on the first turn alone, so a second win on the same level turns
    // from the usual light again, and OnDestroy() can put it back.
    m_lightTurned = true;
    const glm::vec3 base = m_lightBase;
    const glm::quat turn = WinLightTurn();
    eng::Tweens::Value(0.f, 1.f, 1.f, [base, turn](float t) {
        // Each step turns the stored base, not the current direction, so the steps do not add up:
        // t = 0 gives the base and t = 1 the full turn.
        eng::Lighting().direction = glm::slerp(glm::quat(1.f, 0.f, 0.f, 0.f), turn, t) * base;
    }).SetEase(eng::Ease::OutSine).SetLink(this);
}

void Level::OnLevelFailed(float finishX) {
    if (!InGame()) return;
    m_lostAtFinish = finishX != 0.f;  // the finish trigger passes its x: an opponent got there first
    if (auto* cam = m_gameCamera.get()) cam->SetPriority(0);
    // Comes before OnEndLevel, as in OnLevelWon(), so that event's listeners find the manager
    // already in EndGame.
    if (m_gameManager) m_gameManager->LevelFailed();
    OnEndLevel.Raise();
    if (ApplicationManager::isInitialized()) Singleton<SoundManager>::Instance()->PlaySfx("Level Failed");
}
