// The remote-config facade: registration, the built-in answer, overrides and value texts.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <cmath>

#include "services/MDRemoteConfig.h"

namespace {

// Takes the static MDRemoteConfig facade from registering defaults through fetching to reading
// values back as text. Its state is shared across the process, so the fixture resets it before and
// after each test. Defaults are registered first, overrides are added next and a fetch follows,
// because an override shows in the values only once the fetch completes. The final test needs no
// fixture, as it only formats single values.
class RemoteConfigFacadeTest : public ::testing::Test {
protected:
    void SetUp() override { MDRemoteConfig::Reset(); }
    void TearDown() override { MDRemoteConfig::Reset(); }
};

TEST_F(RemoteConfigFacadeTest, NothingIsReadableBeforeRegistration) {
    EXPECT_EQ(MDRemoteConfig::GetValuesDictionary(), nullptr);
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("Leaderboard"), nullptr);
}

TEST_F(RemoteConfigFacadeTest, AKeyRegisteredTwiceKeepsItsFirstValue) {
    MDRemoteConfig::SetDefaultValues({{"A", MDRemoteValue::Integer(1)}});
    // A second registration still adds new keys such as B; only keys already present are left
    // alone.
    MDRemoteConfig::SetDefaultValues({{"A", MDRemoteValue::Integer(2)}, {"B", MDRemoteValue::Integer(3)}});
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("A")->ToString(), "1");
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("B")->ToString(), "3");
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("C"), nullptr);
}

TEST_F(RemoteConfigFacadeTest, BuiltInFetchAnswersOnceAtOnce) {
    MDRemoteConfig::SetDefaultValues({{"A", MDRemoteValue::Integer(1)}});
    int calls = 0;
    MDRemoteConfig::FetchValue([&] { ++calls; });
    // No frame or wait comes between the two lines, so the callback must have run before
    // FetchValue returned.
    EXPECT_EQ(calls, 1);
}

TEST_F(RemoteConfigFacadeTest, OverridesActLikeServerTextForRegisteredKeysOnly) {
    MDRemoteConfig::SetDefaultValues({{"Leaderboard", MDRemoteValue::Integer(1)}});
    ASSERT_TRUE(MDRemoteConfig::AddOverride("Leaderboard=1.0"));
    // An unregistered key is accepted here, since only the syntax is checked; the fetch later
    // creates no value for it.
    ASSERT_TRUE(MDRemoteConfig::AddOverride("Typo=5"));
    // Before the fetch the defaults stand.
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("Leaderboard")->ToString(), "1");
    MDRemoteConfig::FetchValue([] {});
    // The integer 1 is replaced by text kept character for character. Had the override been parsed
    // as a number, its text would be "1" instead of "1.0".
    EXPECT_EQ(*MDRemoteConfig::GetValueByKey("Leaderboard"), MDRemoteValue::Text("1.0"));
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("Typo"), nullptr);
}

TEST_F(RemoteConfigFacadeTest, OverridesApplyOverAProviderAnswerToo) {
    // A provider that answers later with its own value.
    MDRemoteConfig::FetchCallback pending;
    MDRemoteConfig::SetDefaultValuesHook() = [](const MDRemoteValues& d) {
        for (auto& [k, v] : d) MDRemoteConfig::ValuesDictionary().emplace(k, v);
    };
    // The callback is stored, not called, so the test decides when the answer arrives.
    MDRemoteConfig::FetchVariablesHook() = [&](MDRemoteConfig::FetchCallback cb) { pending = std::move(cb); };
    MDRemoteConfig::SetDefaultValues({{"NewAI", MDRemoteValue::Integer(0)}});
    MDRemoteConfig::SetOverride("NewAI", "1");
    std::string seen;
    MDRemoteConfig::FetchValue([&] { seen = MDRemoteConfig::GetValueByKey("NewAI")->ToString(); });
    EXPECT_TRUE(seen.empty());
    // The provider writes its value before it calls back. The overrides must then be applied
    // before the caller's function runs, or seen would be "0".
    MDRemoteConfig::ValuesDictionary()["NewAI"] = MDRemoteValue::Number(0);  // the server's answer
    ASSERT_TRUE(pending);
    pending();
    EXPECT_EQ(seen, "1");
}

struct OverrideArgCase {
    const char* arg;
    bool ok;
    const char* key;
    const char* value;
};

class OverrideArgTest : public RemoteConfigFacadeTest, public ::testing::WithParamInterface<OverrideArgCase> {};

TEST_P(OverrideArgTest, ParsesKeyEqualsValue) {
    const auto& c = GetParam();
    std::string error;
    EXPECT_EQ(MDRemoteConfig::AddOverride(c.arg, &error), c.ok) << c.arg;
    if (c.ok) {
        ASSERT_EQ(MDRemoteConfig::Overrides().count(c.key), 1u);
        EXPECT_EQ(MDRemoteConfig::Overrides().at(c.key), c.value);
    } else {
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(MDRemoteConfig::Overrides().empty());
    }
}

// The text is split at the first equals sign, so "A=b=c" gives key A and value "b=c". An empty
// value is allowed, but an empty key or a missing sign is refused with an error and stores
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, OverrideArgTest,
                         ::testing::Values(OverrideArgCase{"FakeMulti=0", true, "FakeMulti", "0"},
                                           OverrideArgCase{"Leaderboard=", true, "Leaderboard", ""},
                                           OverrideArgCase{"A=b=c", true, "A", "b=c"},
                                           OverrideArgCase{"=1", false, "", ""},
                                           OverrideArgCase{"FakeMulti", false, "", ""}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, c.arg); });

struct TextFormCase {
    MDRemoteValue value;
    const char* text;
};

TEST(RemoteValueText, TextFormsOfEveryKind) {
    // Whole numbers lose their fraction, so Number(1.0) reads "1", while Text("1.0") stays as
    // written. Booleans are capitalised and a default-constructed value gives empty text.
    const TextFormCase cases[] = {
        {MDRemoteValue::Integer(96), "96"},      {MDRemoteValue::Integer(-4), "-4"},
        {MDRemoteValue::Number(1.0), "1"},       {MDRemoteValue::Number(0.5), "0.5"},
        {MDRemoteValue::Number(1e21), "1e+21"},  {MDRemoteValue::Boolean(true), "True"},
        {MDRemoteValue::Boolean(false), "False"}, {MDRemoteValue::Text("1.0"), "1.0"},
        {MDRemoteValue(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
}

}  // namespace
