// Sound notes: the microphone recorded by the host, and sound files converted.
#include <memory>
#include <mutex>

#include "audio_import.h"
#include "audio_recording.h"
#include "command_table.h"

namespace tamarel {

namespace {

// The recorder of the table last made, for the end of the program.
std::mutex recorder_mutex;
std::weak_ptr<AudioRecorder> table_recorder;

}  // namespace

void register_audio_commands(Dispatcher& d, const HostHooks& hooks) {
    // One microphone: one recorder for the table, which lives as long as it.
    auto recorder = std::make_shared<AudioRecorder>(hooks.emit);
    {
        std::lock_guard lock(recorder_mutex);
        table_recorder = recorder;
    }
    // Starting waits for the first sound and stopping for the end of the
    // file: both off the window's thread.
    d.add("start_audio_recording", RunMode::task,
          [recorder](const StartRecordingArgs& a) { return recorder->start(a); });
    d.add("stop_audio_recording", RunMode::task,
          [recorder](const NoArgs&) { return recorder->stop(); });
    d.add("cancel_audio_recording", RunMode::task,
          [recorder](const NoArgs&) { return recorder->cancel(); });
    // Decoding a whole sound file: on the pool, never on the store's queue.
    d.add("import_audio", RunMode::task, import_audio);
}

void end_audio_recording() {
    std::shared_ptr<AudioRecorder> recorder;
    {
        std::lock_guard lock(recorder_mutex);
        recorder = table_recorder.lock();
    }
    if (recorder) recorder->cancel();
}

}  // namespace tamarel
