// The game binary against the loopback server: the values the server sent reach the game, a played
// race fills the event log, and every failure of the server leaves a game whose menu opens.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ServicesFixture.h"

using namespace servicestest;

namespace {
// Runs the real binary as a separate process, so the tests can judge it only by its exit code, its
// output, the files it writes and the requests that reach the server.
class Game : public ServicesTest {
protected:
    // The arguments are taken by value, so the common flags added here stay out of the caller's
    // list. The return value is the exit code of the process, and the tests expect 0 for a
    // completed run.
    int Run(std::vector<std::string> args, std::string* out) {
        args.insert(args.end(), {"--no-render", "--fixed-dt", "--api", server->Url(), "--data-dir", data.path()});
        return ridge::test::RunGame(args, out,
                                    {"RIDGE_LOCATION_URL=" + server->Url() + "/v1/location", "RIDGE_SERVICES_LOG=1"});
    }
    // Lives as long as the fixture, so the log can be read after the process has ended. Several
    // runs inside one test share the directory and find what the earlier runs left in it.
    ridge::test::TempDir data;
};
}  // namespace

TEST_F(Game, ShowsTheServersValuesAndLogsTheRacesEvents) {
    server->SetScenario("abtest");
    std::string out;
    ASSERT_EQ(Run({"--autoplay", "--races", "1", "--seed", "1", "--remote", "FakeMulti=0"}, &out), 0) << out;
    EXPECT_NE(out.find("[Remote Config] Fetch OK"), std::string::npos) << out;
    EXPECT_NE(out.find("Leaderboard=0"), std::string::npos) << "the A/B test switched the leaderboard off";
    EXPECT_NE(out.find("race 1 level 0"), std::string::npos) << out;
    EXPECT_EQ(out.find(SharedKey()), std::string::npos) << "the key is never logged";

    // The log holds one JSON value per line and is read once the game has exited, so no
    // half-written line is met.
    std::ifstream in(data.path() + "/analytics.jsonl");
    std::string line;
    std::vector<std::string> firebase;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        // j is const, and operator[] on a const JSON object requires the key to exist. Each line
        // therefore needs a provider, and the other two keys are needed only as far as the
        // condition gets.
        if (j["provider"] == "FireBase" && j["call"] == "LogEvent") firebase.push_back(j["name"]);
    }
    auto has = [&](const char* name) { return std::find(firebase.begin(), firebase.end(), name) != firebase.end(); };
    EXPECT_TRUE(has("Start"));
    // Either event will do, because the automatic player may win or lose the race.
    EXPECT_TRUE(has("Complete") || has("Fail")) << "the race's end";
    EXPECT_TRUE(has("DesignEvent:RemoteConfigCohort:101:T1"));
    EXPECT_TRUE(has("DesignEvent:RemoteConfigResponseRecived"));
    int signedPosts = 0;
    // A request that is not authorized adds 0, so unsigned posts do not help to reach the bound.
    // It is a lower bound, as further events may be posted too.
    for (const auto& r : Requests(*server, "/v1/tracking")) signedPosts += r.authorized;
    EXPECT_GE(signedPosts, 4) << "ga_user, Start, Complete and the design events";
}

TEST_F(Game, EveryServerFailureLeavesAPlayableGame) {
    for (const char* scenario : {"error500", "malformed", "expired-abtest", "unknown-keys", "stall"}) {
        server->SetScenario(scenario);
        // Longer than the 3 seconds that the shipped request timeout may take at most, and the
        // same 8 seconds as the limit below: a game that waited for the stalled answer could not
        // pass.
        server->stallSeconds = 8.0;
        std::string out;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(Run({"--autoplay", "--races", "1", "--seed", "1", "--remote", "FakeMulti=0"}, &out), 0) << scenario << "\n" << out;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_NE(out.find("MainScene ready"), std::string::npos) << scenario << "\n" << out;
        EXPECT_NE(out.find("race 1 level "), std::string::npos) << scenario << ": the race is played\n" << out;
        EXPECT_LT(s, 8.0) << scenario << ": a stalled server costs at most the request timeout";
    }
}

TEST_F(Game, WithoutItsNetworkModuleTheGameSaysSoOnceAndPlaysOnItsDefaults) {
    // A copy of the binary alone in a folder: the module beside the real one is not there.
    ridge::test::TempDir alone;
    // Run is not used here because it starts the regular binary, which has its module beside it.
    const std::string binary = alone.path() + "/ridgerun";
    std::filesystem::copy_file(ridge::test::GameBinary(), binary);
    // Makes sure that the copy can be executed by its owner.
    std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
    std::string out;
    // The assets directory is named explicitly because the copy stands alone and has no data next
    // to it either.
    ASSERT_EQ(ridge::test::RunBinary(binary,
                                     {"--no-render", "--fixed-dt", "--api", server->Url(), "--data-dir", data.path(),
                                      "--assets-dir", RIDGE_SOURCE_DATA_DIR, "--autoplay", "--races", "1", "--seed", "1"},
                                     &out, {"RIDGE_LOCATION_URL=" + server->Url() + "/v1/location"}),
              0)
        << out;
    size_t lines = 0;
    // Each search starts one character after the last hit, which counts the occurrences. A count
    // is needed because the message must appear once and not again for each failed request.
    for (size_t at = out.find("The network module could not be loaded"); at != std::string::npos;
         at = out.find("The network module could not be loaded", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_NE(out.find("[Remote Config] Fetch KO"), std::string::npos) << out;
    EXPECT_NE(out.find("race 1 level "), std::string::npos) << "the race is played\n" << out;
    EXPECT_TRUE(Requests(*server, "/v1/tracking").empty()) << "nothing can have been sent";
}

TEST(GameApiFlag, NeedsAUrl) {
    struct Case { std::vector<std::string> args; };
    // The three rows are a flag with no value, a host without a scheme and an empty value. All
    // must stop the program with exit code 2 and the same message.
    const Case cases[] = {{{"--api"}}, {{"--api", "127.0.0.1:80"}}, {{"--api", ""}}};
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(ridge::test::RunGame(c.args, &out), 2) << out;
        EXPECT_NE(out.find("--api needs a URL"), std::string::npos) << out;
    }
    std::string help;
    ridge::test::RunGame({"--help"}, &help);
    EXPECT_NE(help.find("--api URL"), std::string::npos);
}
