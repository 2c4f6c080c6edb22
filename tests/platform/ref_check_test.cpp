// The check of a copy's references finds a reference its component did not pass to VisitRefs, whether it
// names an object, a component or an interface the component implements, and only those.
#include <gtest/gtest.h>

#include <string>

#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/ref_check.h"
#include "platform/world.h"

using namespace engine;

namespace {

// An interface a component implements beside its behaviour, so a pointer to it is not the component's start.
struct Greeter {
    virtual ~Greeter() = default;
    virtual int Greet() const = 0;
};

struct Target : Script<Target>, Greeter {
    int Greet() const override { return 1; }
};

// A behaviour whose references are each listed in VisitRefs unless its `forget` says otherwise.
struct Linker : Script<Linker> {
    enum class Forget { Nothing, Object, Component, Interface, SafeRef };
    Forget forget = Forget::Nothing;
    GameObject* child = nullptr;
    Target* target = nullptr;
    Greeter* greeter = nullptr;
    Ref<GameObject> safeChild;
    GameObject* outside = nullptr; // outside the template: kept as it is, never reported
    void VisitRefs(RefVisitor& v) override {
        if (forget != Forget::Object)
            v(child);
        if (forget != Forget::Component)
            v(target);
        if (forget != Forget::Interface)
            v(greeter);
        if (forget != Forget::SafeRef)
            v(safeChild);
        v(outside);
    }
};

TEST(RefCheckTest, FindsEachReferenceLeftPointingIntoTheOriginal) {
    struct Case {
        Linker::Forget forget;
        const char* points; // what the report names in the original; "" for no report
    };
    const Case cases[] = {
        {Linker::Forget::Nothing, ""},
        {Linker::Forget::Object, "the object child"},
        {Linker::Forget::Component, "on child"},
        {Linker::Forget::Interface, "on child"},
        {Linker::Forget::SafeRef, "the object child"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        World w;
        GameObject* scene = w.CreateObject("scene");
        GameObject* tmpl = w.CreateTemplate("root");
        GameObject* child = w.CreateObject("child", tmpl);
        auto* target = child->AddComponent<Target>();
        auto* linker = tmpl->AddComponent<Linker>();
        linker->forget = c.forget;
        linker->child = child;
        linker->target = target;
        linker->greeter = target;
        linker->safeChild = child;
        linker->outside = scene;

        GameObject* copy = w.Instantiate(*tmpl);
        const std::vector<std::string> found = RefsIntoOriginal(*tmpl, *copy);
        if (*c.points == '\0') {
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NE(found[0].find("root: "), std::string::npos) << found[0];
            EXPECT_NE(found[0].find(c.points), std::string::npos) << found[0];
        }
        EXPECT_EQ(copy->GetComponent<Linker>()->outside, scene);
    }
}

} // namespace
