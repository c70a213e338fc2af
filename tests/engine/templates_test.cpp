/*
 * Loads object templates from JSON text, builds objects from them and checks the result and the
 * error messages. The fixture registers one component factory under the name used in the JSON;
 * LoadText checks and stores the templates, and Instantiate then builds the tree and calls the
 * factory. Errors therefore show up at two moments: a malformed template is refused at load, while
 * a bad component field is found only when an object is built.
 */
#include <gtest/gtest.h>

#include <engine/Component.h>
#include <engine/Engine.h>
#include <engine/Templates.h>
#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

using namespace eng;

namespace {

struct Spinner : Component {
    float speed = 0;
    // Stays -1 if Awake never runs, which keeps that case apart from an Awake that saw no
    // children.
    int childrenSeenInAwake = -1;
    void Awake() override { childrenSeenInAwake = transform().childCount(); }
};

class TemplatesTest : public ::testing::Test {
protected:
    TemplatesTest() {
        // The template store is static, so without this a template loaded by one test would still
        // be there for the next.
        Templates::Clear();
        Templates::RegisterComponent("Spinner", [](Object& o, const nlohmann::json& j, std::string& err) {
            // The comma expression fills in the message and then returns false, which tells the
            // builder to leave this component out.
            if (!j.contains("speed") || !j["speed"].is_number()) return err = "speed: must be a number", false;
            o.AddComponent<Spinner>()->speed = j["speed"].get<float>();
            return true;
        });
    }
    Engine engine;
};

TEST_F(TemplatesTest, InstantiatesTheTreeWithComponentsAfterItIsComplete) {
    ASSERT_TRUE(Templates::LoadText(R"({"templates": {"Crate": {
        "tag": "Prop", "layer": 8, "position": [1, 2, 3], "rotation": [0, 0, 90],
        "components": [{"type": "Spinner", "speed": 45}],
        "children": [{"name": "Lid", "scale": [1, 0.5, 1], "active": false}]}}})",
                                    "crates.json"));
    Object* o = Templates::Instantiate("Crate");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), "Crate");
    EXPECT_EQ(o->tag(), "Prop");
    EXPECT_EQ(o->layer(), 8);
    EXPECT_FLOAT_EQ(o->transform().position().y, 2.f);
    EXPECT_NEAR(o->transform().eulerAngles().z, 90.f, 1e-3);
    auto* s = o->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 45.f);
    // The JSON lists the components before the children, yet Awake must already see the lid in
    // place.
    EXPECT_EQ(s->childrenSeenInAwake, 1);
    Transform* lid = o->transform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_FALSE(lid->object().activeSelf());
    EXPECT_FLOAT_EQ(lid->localScale().y, 0.5f);
}

TEST_F(TemplatesTest, ErrorsNameTheFileAndTheField) {
    ridge::test::LogCapture log;
    struct Case { const char* text; const char* fragment; };
    // Each text holds one mistake, and the fragment is the path to it, with array positions in
    // brackets. Only part of the message is compared, so its remaining wording is free to change.
    const Case cases[] = {
        {"{", "bad.json: not valid JSON"},
        {R"({"x": 1})", "bad.json: templates: missing"},
        {R"({"templates": {"A": {"layer": 40}}})", "templates.A.layer"},
        {R"({"templates": {"A": {"components": [{"type": "Spiner"}]}}})", "templates.A.components[0].type: unknown component 'Spiner'"},
        {R"({"templates": {"A": {"children": [{"position": [1, 2]}]}}})", "templates.A.children[0].position"},
        {R"({"templates": {"A": {"colour": "red"}}})", "templates.A.colour: unknown field"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(Templates::LoadText(c.text, "bad.json", &err)) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    }
    EXPECT_FALSE(Templates::Has("A")) << "nothing is stored from a file with an error";
    EXPECT_EQ(Templates::Instantiate("A"), nullptr);
}

TEST_F(TemplatesTest, ComponentWithBadFieldsIsSkippedAndTheRestBuilt) {
    ridge::test::LogCapture log;
    // The load succeeds although speed is a string, because only the factory knows the component's
    // own fields.
    ASSERT_TRUE(Templates::LoadText(R"({"templates": {"B": {"components": [{"type": "Spinner", "speed": "fast"}],
        "children": [{"name": "Kid"}]}}})", "b.json"));
    Object* o = Templates::Instantiate("B");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Spinner>(), nullptr);
    EXPECT_NE(o->transform().Find("Kid"), nullptr);
    EXPECT_TRUE(log.Contains("speed: must be a number"));
}

}  // namespace
