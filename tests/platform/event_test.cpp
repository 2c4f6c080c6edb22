/*
 * Checks which handlers an event calls, and in what order, when handlers are added, removed or
 * cleared before or during a raise. Handlers append to a log or bump a counter local to the test,
 * and the expected contents prove both who ran and who was skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event.h"

using namespace engine;

namespace {
struct Listener {
    // Not owned: listeners share one log, so the order between them shows.
    std::vector<std::string>* log;
    std::string name;
    void On(int v) { log->push_back(name + std::to_string(v)); }
};
} // namespace

TEST(Event, RaisingWithNoHandlerDoesNothing) {
    Event<int> e;
    EXPECT_FALSE(e);
    e.Invoke(1);
    EXPECT_EQ(e.Count(), 0);
}

TEST(Event, HandlersRunInTheOrderAdded) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
}

TEST(Event, RemoveByObjectAndMethodTakesOnlyThatHandler) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Remove(&a, &Listener::On);
    e.Remove(&a, &Listener::On); // a second removal finds nothing
    e.Invoke(2);
    EXPECT_EQ(log, std::vector<std::string>{"b2"});
}

TEST(Event, HandlerRemovingItselfAndAnotherDuringARaise) {
    Event<> e;
    std::vector<std::string> log;
    // Declared before the first handler so its lambda can capture it by reference; both ids are
    // filled in by the time Invoke runs.
    HandlerId second = 0;
    HandlerId first = e.Add([&] {
        log.push_back("first");
        e.Remove(first);
        e.Remove(second);
    });
    second = e.Add([&] { log.push_back("second"); });
    e.Add([&] { log.push_back("third"); });
    e.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    log.clear();
    e.Invoke();
    EXPECT_EQ(log, std::vector<std::string>{"third"});
    EXPECT_EQ(e.Count(), 1);
}

TEST(Event, HandlerAddedDuringARaiseRunsFromTheNextRaise) {
    Event<> e;
    int late = 0;
    e.Add([&] {
        for (int i = 0; i < 20; ++i) // enough to move the handler list
            e.Add([&] { ++late; });
    });
    e.Invoke();
    EXPECT_EQ(late, 0);
    // This raise adds 20 more handlers, yet late ends at 20, not 40, because those wait too.
    e.Invoke();
    EXPECT_EQ(late, 20);
}

TEST(Event, NestedRaiseAndClearInsideAHandler) {
    Event<int> e;
    std::vector<int> seen;
    e.Add([&](int v) {
        seen.push_back(v);
        if (v == 0)
            e.Invoke(1);
        else
            e.Clear();
    });
    // Never reached: the nested raise clears the event first, so neither 101 nor 100 is recorded,
    // even though the outer raise is still under way.
    e.Add([&](int v) { seen.push_back(100 + v); });
    e.Invoke(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_FALSE(e);
}

TEST(Event, CopyStartsWithoutHandlers) {
    Event<> e;
    int n = 0;
    e.Add([&] { ++n; });
    Event<> copy = e;
    copy.Invoke();
    EXPECT_EQ(n, 0);
    e.Invoke();
    EXPECT_EQ(n, 1);
}
