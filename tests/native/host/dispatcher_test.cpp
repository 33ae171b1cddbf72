// Where the dispatcher runs each kind of command, shown with commands that
// block until the test lets them go, never with timing.
#include "dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "command_table.h"

namespace tamarel {
namespace {

// A reply that can be waited for, from whichever thread gives it.
struct Answer {
    // The promise must stay declared before the future: members are initialised in declaration
    // order, and the future is taken from the promise.
    std::promise<Outcome> promise;
    std::future<Outcome> future = promise.get_future();
    // The callback captures this, so the Answer must outlive the command. It may run once: a
    // second set_value on the same promise throws.
    Reply reply() {
        return [this](Outcome o) { promise.set_value(std::move(o)); };
    }
    bool arrives() {
        return future.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    // A wait of zero seconds only polls, so checking for a missing answer never blocks the test.
    bool pending() { return future.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }
};

TEST(Dispatcher, AStoreCallIsAnsweredWhileAPictureIsStillBeingDecoded) {
    Dispatcher dispatcher(2);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dispatcher.add("decode", RunMode::pictures, [&started, released](const NoArgs&) {
        started.set_value();
        released.wait();
        return Outcome::success("decoded");
    });
    dispatcher.add("select", RunMode::serial,
                   [](const NoArgs&) { return Outcome::success("rows"); });

    Answer decode, select;
    dispatcher.dispatch("decode", Json::object(), CallContext{}, decode.reply());
    // Waiting until the decode handler has started proves that it holds its worker. Without this,
    // select could be answered before decoding began and the test would pass for the wrong reason.
    started.get_future().wait();
    dispatcher.dispatch("select", Json::object(), CallContext{}, select.reply());
    ASSERT_TRUE(select.arrives());
    EXPECT_EQ(select.future.get().value(), "rows");
    EXPECT_TRUE(decode.pending());

    // The decode handler sits in released.wait() until here, so its answer could not have come
    // before the check above.
    release.set_value();
    ASSERT_TRUE(decode.arrives());
    EXPECT_EQ(decode.future.get().value(), "decoded");
}

struct Which {
    std::string which;
    static Which read(ArgReader& r) { return {r.text("which")}; }
};

TEST(Dispatcher, TwoPhotosOfABatchAreWorkedOnAtTheSameTime) {
    Dispatcher dispatcher(2);
    // Each job waits until the other has started: they finish only if both run at once.
    std::promise<void> first_started, second_started;
    std::shared_future<void> first = first_started.get_future().share();
    std::shared_future<void> second = second_started.get_future().share();
    dispatcher.add("photo", RunMode::photos, [&, first, second](const Which& w) {
        // Each name may be dispatched once, because a repeated name would set the same started
        // promise twice.
        const bool is_first = w.which == "first";
        (is_first ? first_started : second_started).set_value();
        // The wait is bounded so that running the jobs one after the other ends in a false answer
        // instead of a hang.
        const bool other = (is_first ? second : first).wait_for(std::chrono::seconds(60)) ==
                           std::future_status::ready;
        return Outcome::success(other);
    });

    Answer a, b;
    dispatcher.dispatch("photo", Json{{"which", "first"}}, CallContext{}, a.reply());
    dispatcher.dispatch("photo", Json{{"which", "second"}}, CallContext{}, b.reply());
    ASSERT_TRUE(a.arrives());
    ASSERT_TRUE(b.arrives());
    EXPECT_EQ(a.future.get().value(), true);
    EXPECT_EQ(b.future.get().value(), true);
}

TEST(Dispatcher, PictureImportsRunOnTheirOwnWorker) {
    Dispatcher dispatcher(2);
    // Only the registered modes are looked at here; no command is dispatched.
    register_native_commands(dispatcher);
    ASSERT_TRUE(dispatcher.has("copy_picture"));
    EXPECT_EQ(dispatcher.mode("copy_picture"), RunMode::pictures);
    EXPECT_EQ(dispatcher.mode("import_photo"), RunMode::photos);
    EXPECT_EQ(dispatcher.mode("photo_thumbnail"), RunMode::photos);
}

}  // namespace
}  // namespace tamarel
