#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The longest note: past it the recording ends by itself.
inline constexpr double kMaxRecordingSeconds = 180;

inline constexpr const char* kAudioLevelEvent = "audio-level";
inline constexpr const char* kAudioRecordingEndedEvent = "audio-recording-ended";
inline constexpr const char* kNoMicrophoneText = "Aucun micro n'est disponible.";

struct StartRecordingArgs {
    std::string folder;
    // The window that asked, which receives the level events.
    std::string window;

    static StartRecordingArgs read(ArgReader& reader);
};

// Delivers an event from the window `sender`; called from the recording's
// own thread.
using RecordingEvents =
    std::function<void(const std::string& event, const Json& payload, const std::string& sender)>;

class Recording;

// The microphone, recorded into one Ogg/Opus note at a time. The pipeline's
// messages are read by a thread of its own, so that it works alike in the
// windowed program and in a runner without a GLib main loop. Every method
// may be called from any thread.
class AudioRecorder {
  public:
    // `max_seconds` is the length at which a note ends by itself.
    explicit AudioRecorder(RecordingEvents events, double max_seconds = kMaxRecordingSeconds);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Starts recording into "<folder>/sons/.tamarel-rec-<uuid>.ogg"; answers
    // {} once sound flows. The environment's TAMAREL_AUDIO_SOURCE=test
    // records a test tone instead of the microphone.
    Outcome start(const StartRecordingArgs& args);
    // Ends the note so that its file is whole and gives it its final name:
    // {"path": "sons/<uuid>.ogg", "seconds"}. After a note ended by itself,
    // answers that note once.
    Outcome stop();
    // Ends the recording and removes its file.
    Outcome cancel();

  private:
    RecordingEvents events_;
    double max_seconds_;
    std::mutex mutex_;
    std::unique_ptr<Recording> current_;
};

}  // namespace tamarel
