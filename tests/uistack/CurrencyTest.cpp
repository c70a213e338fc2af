// The coin counter: pulses for small changes, counts larger ones, and follows the coin balance.
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "ui/CurrencyCounter.h"
#include "ui/TopCanvases.h"

using namespace stacktest;

namespace {
class Counter : public StackTest {
protected:
    // The counter is taken from the real money canvas of the main UI, so the tests also cover how
    // the two are wired together.
    void SetUp() override {
        StackTest::SetUp();
        ui = UiFactory::BuildMainSceneUI();
        money = ui->GetTopCanvas<MoneyTopCanvas>();
        counter = money->m_softCounter;
        text = counter->m_counterText;
        Frames(1);
    }
    MainSceneUIManager* ui = nullptr;
    MoneyTopCanvas* money = nullptr;
    CurrencyCounter* counter = nullptr;
    eng::Text* text = nullptr;
};
}  // namespace

TEST_F(Counter, SmallChangesPulseAndLargeOnesCount) {
    counter->SetCurrencyInstant(100);
    EXPECT_EQ(text->text, "100");
    counter->UpdateDisplay(100, 103);  // 3: pulse only
    EXPECT_FALSE(counter->counting());
    EXPECT_EQ(text->text, "103");

    counter->UpdateDisplay(103, 203);  // rise of 100: counts over 1.75 s
    EXPECT_TRUE(counter->counting());
    EXPECT_FLOAT_EQ(counter->countLength(), 1.75f);
    // 52 frames are 0.87 s of 1.75 s, so an even count would read about 152. The wide bounds leave
    // room for easing.
    Frames(52);  // about half way
    const int mid = std::stoi(text->text);
    EXPECT_GT(mid, 130);
    EXPECT_LT(mid, 180);
    // 112 frames in all, 1.87 s, which is past the end of the count.
    Frames(60);
    EXPECT_FALSE(counter->counting());
    EXPECT_EQ(text->text, "203");

    counter->UpdateDisplay(203, 103);  // fall: counts down over 1 s
    EXPECT_FLOAT_EQ(counter->countLength(), 1.f);
    Frames(30);
    EXPECT_LT(std::stoi(text->text), 203);
    EXPECT_GT(std::stoi(text->text), 103);
    // 65 frames in all, a little more than the one second.
    Frames(35);
    EXPECT_EQ(text->text, "103");
}

TEST_F(Counter, SmallChangeDuringACountEndsItOnTheNewValue) {
    counter->SetCurrencyInstant(0);
    counter->UpdateDisplay(0, 5000);
    Frames(20);
    EXPECT_TRUE(counter->counting());
    // A change of 2 is too small to count, yet it must stop the running count, or that would go on
    // writing older values over the new one.
    counter->UpdateDisplay(5000, 5002);
    Frames(2);
    EXPECT_FALSE(counter->counting());
    EXPECT_EQ(text->text, "5K");  // 5002 in short form
}

TEST_F(Counter, MoneyCanvasShowsTheBalanceAndCountsCoinChanges) {
    ApplicationManager::AddSoftCurrency(1234);
    Frames(1);
    ui->ShowTopCanvas<MoneyTopCanvas>();
    EXPECT_EQ(text->text, "1.23K") << "showing writes the balance at once";
    EXPECT_TRUE(money->Visible());
    Frames(40);  // the slide and fade are done
    EXPECT_NEAR(counter->m_canvasGroup->alpha, 1.f, 1e-3f);
    ApplicationManager::AddSoftCurrency(1000);
    // Nothing is called on the counter here: the change of balance alone starts the count.
    EXPECT_TRUE(counter->counting());
    Frames(120);
    // 1234 + 1000 = 2234, and the last digit is dropped.
    EXPECT_EQ(text->text, "2.23K");
    ui->HideTopCanvas<MoneyTopCanvas>();
    Frames(40);
    EXPECT_NEAR(counter->m_canvasGroup->alpha, 0.f, 1e-3f);
}
