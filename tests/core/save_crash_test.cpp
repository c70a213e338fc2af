// A save killed at any moment must leave a whole product.sav behind: old or new, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string>

#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "save_support.h"

namespace {

class SaveCrash : public savetest::DataFolderTest {};

// Saves forever with a growing record; tells the parent through `ready` after its first save.
[[noreturn]] void SaveInALoop(int ready) {
    alarm(20);  // never outlive a parent that died
    GameDatas datas;
    datas.SetCarCount(3);
    datas.LoadDatas();
    for (std::uint32_t i = 0;; ++i) {
        datas.SetSessionCount(datas.sessionCount() + 1);
        datas.SetPlayerName(std::string(datas.sessionCount() % 900, static_cast<char>('a' + i % 26)));
        datas.MutableNationsDefeated().push_back(static_cast<std::int32_t>(i));
        if (!datas.SaveDatas()) _exit(3);
        if (i == 0) {
            const char byte = 1;
            if (write(ready, &byte, 1) != 1) _exit(4);
        }
    }
}

TEST_F(SaveCrash, KilledWhileSavingLeavesAWholeFile) {
    std::mt19937 rng(20240611);
    std::uint32_t lastCount = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveInALoop(fds[1]);
        }
        close(fds[1]);
        char byte = 0;
        const bool started = read(fds[0], &byte, 1) == 1;
        close(fds[0]);
        usleep(std::uniform_int_distribution<useconds_t>(0, 15000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the saving child failed before its first save";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself: " << status;

        const auto bytes = eng::Files::ReadAll(SavePath());
        ASSERT_TRUE(bytes);
        const auto stream = NrbfStream::Read(*bytes);
        ASSERT_TRUE(stream) << stream.error;
        SavedDatas record;
        const auto overlay = OverlaySavedDatasJson(stream.data, record);
        ASSERT_TRUE(overlay.ok) << overlay.error;
        EXPECT_TRUE(overlay.rejected.empty());
        // Each run starts from the file the previous one left and saves at least once.
        EXPECT_GT(record.sessionCount, lastCount);
        EXPECT_EQ(record.nationsDefeated.size(), record.sessionCount);
        lastCount = record.sessionCount;
    }
}

}  // namespace
