/*
 * Drives AudioRecorder through start, stop, cancel, its length limit and its destruction, with a
 * test tone in place of a microphone. The recorder reports through a callback that Events stores
 * under a lock, while the test thread sleeps or waits and then looks at what came. Finished notes
 * are decoded again to compare their real length with the one answered. The last test instead
 * points the sound server at a path that does not exist.
 */
#include "audio_recording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_support.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;
using namespace std::chrono_literals;

// The events a recorder sends, kept for the test to look at.
struct Events {
    // Guards `seen`, since the recorder may report from a thread other than the test's.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, Json>> seen;

    RecordingEvents sink() {
        // The callback keeps a pointer to this object, so Events must outlive the recorder. The
        // tests hold to that by making the recorder a local variable while Events belongs to the
        // fixture.
        return [this](const std::string& event, const Json& payload, const std::string& sender) {
            std::lock_guard lock(mutex);
            seen.emplace_back(event, Json{{"payload", payload}, {"sender", sender}});
            arrived.notify_all();
        };
    }

    std::vector<Json> of(const std::string& event) {
        std::lock_guard lock(mutex);
        std::vector<Json> found;
        for (const auto& [name, message] : seen)
            if (name == event) found.push_back(message);
        // Returns copies, so the caller can read them without the lock while further events
        // arrive.
        return found;
    }

    // The first event of that name; null when none came within a generous bound.
    Json wait_for(const std::string& event) {
        std::unique_lock lock(mutex);
        Json found;
        // The condition is tested before the first sleep, so an event that came before the call is
        // not missed. The lock is released while waiting, which lets the callback add to `seen`.
        arrived.wait_for(lock, 60s, [&] {
            for (const auto& [name, message] : seen)
                if (name == event) found = message;
            return !found.is_null();
        });
        return found;
    }
};

class AudioRecordingTest : public ::testing::Test {
  protected:
    TempDir data;
    // Set for the whole life of the fixture, hence before any recorder starts.
    ScopedEnv source{"TAMAREL_AUDIO_SOURCE", "test"};
    Events events;

    // "main" is the sender that the recorder's events are expected to carry back.
    StartRecordingArgs args() const { return {data.path().string(), "main"}; }
    fs::path sounds() const { return data.path() / "sons"; }
};

TEST_F(AudioRecordingTest, ANoteStoppedMidRecordingIsAWholeMonoOggOpusFileOfItsLength) {
    AudioRecorder recorder(events.sink());
    Outcome started = recorder.start(args());
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(started.value(), Json::object());
    std::this_thread::sleep_for(1500ms);
    Outcome stopped = recorder.stop();
    ASSERT_TRUE(stopped.ok()) << stopped.error();

    const std::string path = stopped.value().at("path");
    ASSERT_TRUE(path.starts_with("sons/") && path.ends_with(".ogg")) << path;
    // 5 characters for "sons/", 36 for the UUID and 4 for ".ogg" make 45.
    EXPECT_EQ(path.size(), std::string("sons/").size() + 36 + 4) << "a UUID name";
    // The temporary name is gone: only the note remains.
    EXPECT_EQ(folder_entries(sounds()), std::vector<std::string>{path.substr(5)});

    const DecodedSound note = decode_ogg_opus(data / path);
    EXPECT_EQ(note.error, "");
    EXPECT_EQ(note.codec, "audio/x-opus");
    EXPECT_EQ(note.channels, 1);
    // A live source gives sound as time passes: at least the time waited.
    const double seconds = stopped.value().at("seconds");
    // Slightly less than the 1.5 seconds slept, which leaves the pipeline 0.1 second to start.
    EXPECT_GE(seconds, 1.4);
    EXPECT_NEAR(note.seconds, seconds, 0.05) << "the answer says the file's own length";
}

TEST_F(AudioRecordingTest, TheLevelReachesTheWindowThatStartedAsALinearPeak) {
    AudioRecorder recorder(events.sink());
    ASSERT_TRUE(recorder.start(args()).ok());
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(recorder.stop().ok());

    const std::vector<Json> levels = events.of("audio-level");
    ASSERT_FALSE(levels.empty());
    // Below any real time, so a first event at 0 seconds passes; equal times in a row pass too.
    double previous = -1;
    for (const Json& message : levels) {
        EXPECT_EQ(message.at("sender"), "main");
        // The test tone is a sine at 0.3 of full scale (-10.5 dB).
        EXPECT_NEAR(message.at("payload").at("level").get<double>(), 0.3, 0.02) << message;
        const double seconds = message.at("payload").at("seconds");
        EXPECT_GE(seconds, previous);
        previous = seconds;
    }
    // A recording stopped by the caller gets its note from stop(), and no event announces the end
    // as well.
    EXPECT_TRUE(events.of("audio-recording-ended").empty());
}

TEST_F(AudioRecordingTest, AtItsLengthLimitANoteEndsByItselfAndStopAnswersItOnce) {
    // The second argument is the length limit, here one second, so the note ends without a call to
    // stop().
    AudioRecorder recorder(events.sink(), 1.0);
    ASSERT_TRUE(recorder.start(args()).ok());
    const Json ended = events.wait_for("audio-recording-ended");
    ASSERT_FALSE(ended.is_null());
    EXPECT_EQ(ended.at("sender"), "main");
    const Json note = ended.at("payload");
    EXPECT_GE(note.at("seconds").get<double>(), 1.0);
    const DecodedSound decoded = decode_ogg_opus(data / note.at("path").get<std::string>());
    EXPECT_EQ(decoded.error, "");
    EXPECT_NEAR(decoded.seconds, note.at("seconds").get<double>(), 0.05);

    Outcome stopped = recorder.stop();
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    // The note that ended by itself is kept until stop() fetches it, and is the same as in the
    // event. Fetching it uses it up, so the second stop() finds no recording.
    EXPECT_EQ(stopped.value(), note);
    Outcome again = recorder.stop();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "Aucun enregistrement n'est en cours.");
}

TEST_F(AudioRecordingTest, OneRecordingAtATimeAndACancelLeavesNothing) {
    AudioRecorder recorder(events.sink());
    ASSERT_TRUE(recorder.start(args()).ok());
    Outcome second = recorder.start(args());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Un enregistrement est déjà en cours.");
    // While recording, the folder holds one file under a temporary name. The count is asserted
    // first because the next line reads element 0.
    ASSERT_EQ(folder_entries(sounds()).size(), 1u);
    EXPECT_TRUE(folder_entries(sounds())[0].starts_with(".tamarel-rec-"));

    Outcome cancelled = recorder.cancel();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_TRUE(folder_entries(sounds()).empty());
    // The microphone is free again.
    ASSERT_TRUE(recorder.start(args()).ok());
    EXPECT_TRUE(recorder.stop().ok());
}

TEST_F(AudioRecordingTest, DroppingTheRecorderMidNoteRemovesItsFile) {
    {
        // The inner block ends the recorder's life before the folder is looked at, so its
        // destructor has to do the cleaning up.
        AudioRecorder recorder(events.sink());
        ASSERT_TRUE(recorder.start(args()).ok());
    }
    EXPECT_TRUE(folder_entries(sounds()).empty());
}

TEST(AudioRecordingWithoutDevice, NoSoundServerIsToldAsNoMicrophoneAndWritesNothing) {
    TempDir data;
    ScopedEnv real_source{"TAMAREL_AUDIO_SOURCE", ""};
    // A sound server that cannot be there, whatever this machine runs.
    ScopedEnv pulse{"PULSE_SERVER", "unix:/nonexistent/tamarel-test"};
    AudioRecorder recorder(nullptr);
    Outcome started = recorder.start({data.path().string(), "main"});
    // Without a failed start there is nothing to check, so the recording is cancelled and the test
    // is skipped rather than failed.
    if (started.ok()) {
        recorder.cancel();
        GTEST_SKIP() << "a sound device answers on this machine without a sound server";
    }
    EXPECT_EQ(started.error(), "Aucun micro n'est disponible.");
    EXPECT_TRUE(folder_entries(data.path() / "sons").empty());
}

}  // namespace
}  // namespace tamarel
