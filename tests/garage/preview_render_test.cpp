// The car preview drawn off-screen: every car, paint, wheel and flag of the catalog gives its own
// picture, so a player can tell them apart.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include <engine/render/Display.h>

#include "core/catalog/ContentOps.h"
#include "garage/CarPreview.h"
#include "uistack/StackFixture.h"

using namespace stacktest;

namespace {

class PreviewPictures : public StackTest {
protected:
    // Runs two frames so that a change just equipped is in the picture, then reduces all the pixel
    // bytes to one hash, which is cheap to keep and compare. The read is checked with EXPECT
    // because a fatal ASSERT can't be used in a function that returns a value.
    std::size_t Picture() {
        Frames(2);
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(display->ReadPixels(px));
        return std::hash<std::string>()(std::string(px.begin(), px.end()));
    }
    eng::Display* display = nullptr;
};

TEST_F(PreviewPictures, EveryItemOfEveryKindLooksDifferent) {
    display = eng::Display::Create(*engine, {eng::DisplayMode::Headless, 480, 270, "preview"});
    ASSERT_NE(display, nullptr);
    ContentOps* ops = ApplicationManager::datas().content();
    ASSERT_NE(ops, nullptr);
    CarPreview* preview = CarPreview::Create();
    preview->turnSpeed = 0.f;  // a still car: pictures differ by the item alone
    Frames(1);
    preview->ShowPreview(CarPreview::MenuType::GARAGE);
    // The preview fades in, and a half-faded picture would differ from the next one by its alpha
    // alone. The wait lets alpha reach 1 before the first picture is taken.
    Frames(30);
    ASSERT_FLOAT_EQ(preview->alpha(), 1.f);
    for (UnlockableContentType kind : {UnlockableContentType::CAR, UnlockableContentType::BODY, UnlockableContentType::WHEEL,
                                       UnlockableContentType::FLAG}) {
        const auto& entries = ops->GetUnlockableContentArray(kind);
        // A new set for each kind: an item is compared only with others of its kind, and insert
        // reports false for a hash already there.
        std::set<std::size_t> seen;
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            ops->SetCurrentUnlockableContent(kind, i);
            preview->EquipUnlockableContent(entries[static_cast<std::size_t>(i)]);
            EXPECT_TRUE(seen.insert(Picture()).second) << ToString(kind) << " " << entries[static_cast<std::size_t>(i)].id
                                                        << " looks like an earlier one";
        }
        // Back to the first entry, so the next kind is varied on the same base car and not on the
        // last item tried here.
        ops->SetCurrentUnlockableContent(kind, 0);
        preview->EquipUnlockableContent(entries[0]);
    }
    // A dressed-up car for the eye.
    for (auto [kind, index] : {std::pair{UnlockableContentType::CAR, 3}, std::pair{UnlockableContentType::BODY, 6},
                               std::pair{UnlockableContentType::WHEEL, 2}, std::pair{UnlockableContentType::FLAG, 1}}) {
        ops->SetCurrentUnlockableContent(kind, index);
        preview->EquipUnlockableContent(*ops->GetUnlockableContent(kind, index));
    }
    Frames(2);
    EXPECT_TRUE(display->SaveScreenshot(dir.File("preview.png")));
    display->SaveScreenshot("/tmp/ridgerun_preview.png");
}

}  // namespace
