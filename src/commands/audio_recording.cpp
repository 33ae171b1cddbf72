#include "audio_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "audio_pipeline.h"
#include "system_error.h"

namespace tamarel {

namespace {

using Clock = std::chrono::steady_clock;

// How long a source may take to hand its first sound over: a sound server
// that is there answers within a fraction of a second.
constexpr auto kFirstSoundWait = std::chrono::seconds(5);
// How long the end of the stream may take to reach the file once asked for:
// the encoder holds at most a few tenths of a second.
constexpr auto kEndWait = std::chrono::seconds(5);
// Messages are read in steps this long, so that a request is noticed soon.
constexpr GstClockTime kBusStep = 100 * GST_MSECOND;
// A recording broken off by the device is still kept past this length.
constexpr double kShortestKeptSeconds = 1;

const char* const kAlreadyRecordingText = "Un enregistrement est déjà en cours.";
const char* const kNotRecordingText = "Aucun enregistrement n'est en cours.";
const char* const kNotWrittenText =
    "Le son ne peut pas être enregistré dans le dossier des données.";
const char* const kUnfinishedText = "L'enregistrement ne s'est pas terminé correctement.";

bool test_source_wanted() {
    const char* source = std::getenv("TAMAREL_AUDIO_SOURCE");
    return source && std::strcmp(source, "test") == 0;
}

// The converter, the mono 48 kHz the encoder works at, the meter ten times a
// second, and Opus at a rate that keeps a voice clear in a small file.
std::string pipeline_description(bool test_source) {
    const char* source = test_source ? "audiotestsrc is-live=true wave=sine freq=440 volume=0.3"
                                     : "autoaudiosrc name=source";
    return std::string(source) +
           " ! audioconvert ! audioresample ! audio/x-raw,channels=1,rate=48000"
           " ! level name=level interval=100000000 post-messages=true"
           " ! opusenc bitrate=32000 ! oggmux ! filesink name=sink";
}

// autoaudiosrc never fails for want of a device: when no source opens it
// quietly stands a silent fake one in. That must read as no microphone,
// not as a note of silence.
bool has_real_source(GstElement* automatic) {
    bool real = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(automatic));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElementFactory* factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
        if (std::strcmp(name, "fakesrc") != 0 && std::strcmp(name, "audiotestsrc") != 0)
            real = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return real;
}

// The loudest channel's peak of a `level` message, from decibels to 0..1.
double peak_level(const GstStructure* structure) {
    const GValue* peaks = gst_structure_get_value(structure, "peak");
    if (!peaks) return 0;
    double loudest = -INFINITY;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (G_VALUE_HOLDS(peaks, g_value_array_get_type())) {
        const GValueArray* array = static_cast<const GValueArray*>(g_value_get_boxed(peaks));
        for (guint i = 0; array && i < array->n_values; ++i)
            loudest = std::max(loudest, g_value_get_double(&array->values[i]));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!std::isfinite(loudest)) return 0;
    return std::clamp(std::pow(10.0, loudest / 20), 0.0, 1.0);
}

// The note's bytes on the disk before its final name is given.
void sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// One note being recorded: its pipeline, its files and the thread that reads
// the pipeline's messages. That thread alone ends the pipeline and settles
// the file, so that an end asked by the page, by the length limit or by a
// failing device all go the same way.
class Recording {
  public:
    Recording(std::string folder, std::string uuid, std::string window, RecordingEvents events,
              double max_seconds)
        : temporary_(folder + "/.tamarel-rec-" + uuid + ".ogg"),
          final_(folder + "/" + uuid + ".ogg"),
          relative_(std::string(kSoundsFolder) + "/" + uuid + ".ogg"),
          window_(std::move(window)),
          events_(std::move(events)),
          max_seconds_(max_seconds) {}

    ~Recording() {
        request_end(true);
        if (thread_.joinable()) thread_.join();
    }

    Status begin() {
        const bool test_source = test_source_wanted();
        auto pipeline = parse_pipeline(pipeline_description(test_source).c_str());
        if (!pipeline.ok()) {
            write_diagnostic("recording pipeline not made: " + pipeline.error());
            return Status::failure(kNoMicrophoneText);
        }
        pipeline_ = std::move(pipeline.value());
        g_object_set(element_named(pipeline_.get(), "sink"), "location", temporary_.c_str(),
                     nullptr);
        recorded_.watch(element_named(pipeline_.get(), "level"));

        // The automatic source picks its device on the way to READY.
        if (gst_element_set_state(pipeline_.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE ||
            (!test_source && !has_real_source(element_named(pipeline_.get(), "source")))) {
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            ::unlink(temporary_.c_str());
            return Status::failure(kNoMicrophoneText);
        }
        thread_ = std::thread([this] { read_messages(); });
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            request_end(true);

        // Answer only once sound flows, so that a device that opens and then
        // gives nothing is told at once and not as an empty note later.
        std::unique_lock lock(mutex_);
        const auto deadline = Clock::now() + kFirstSoundWait;
        changed_.wait_until(lock, deadline, [this] { return done_ || flowing_; });
        if (flowing_ && !done_) return Status::success();
        const bool device_failed = done_ && !outcome_.ok() && outcome_.error() != kNoMicrophoneText;
        lock.unlock();
        request_end(true);
        thread_.join();
        return Status::failure(device_failed ? outcome_.error() : kNoMicrophoneText);
    }

    // Asks for the end of the note; `discard` removes its file.
    void request_end(bool discard) {
        std::lock_guard lock(mutex_);
        if (discard) discard_ = true;
        if (done_ || end_deadline_) return;
        end_deadline_ = Clock::now() + kEndWait;
        // Live sources turn this into the end of their stream, which then
        // flows through the encoder and the muxer down to the file.
        if (!discard) gst_element_send_event(pipeline_.get(), gst_event_new_eos());
    }

    // Waits for the message thread and answers what it settled.
    Outcome finish() {
        if (thread_.joinable()) thread_.join();
        return outcome_;
    }

    bool done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

  private:
    enum class End { none, stream, failure, late };

    void read_messages() {
        BusPtr bus(gst_element_get_bus(pipeline_.get()));
        const auto wanted =
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT);
        End end = End::none;
        bool by_itself = false;
        std::string failure;
        while (end == End::none) {
            MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kBusStep, wanted));
            const double seconds = rounded_seconds(recorded_.length());
            if (recorded_.started()) note_flowing();
            if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
                end = End::stream;
            } else if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
                write_diagnostic("recording stopped: " + error_detail(message.get()));
                failure = GST_MESSAGE_SRC(message.get()) ==
                                  GST_OBJECT(element_named(pipeline_.get(), "sink"))
                              ? kNotWrittenText
                              : kNoMicrophoneText;
                end = End::failure;
            } else if (message && events_ && gst_message_has_name(message.get(), "level")) {
                events_(kAudioLevelEvent,
                        Json{{"level", peak_level(gst_message_get_structure(message.get()))},
                             {"seconds", seconds}},
                        window_);
            }
            std::lock_guard lock(mutex_);
            if (end != End::none) break;
            if (discard_) break;
            if (end_deadline_ && Clock::now() > *end_deadline_) end = End::late;
            if (!end_deadline_ && seconds >= max_seconds_) {
                by_itself = true;
                end_deadline_ = Clock::now() + kEndWait;
                gst_element_send_event(pipeline_.get(), gst_event_new_eos());
            }
        }
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        settle(end, failure, by_itself);
    }

    void note_flowing() {
        std::lock_guard lock(mutex_);
        if (flowing_) return;
        flowing_ = true;
        changed_.notify_all();
    }

    // The pipeline is stopped and its file closed: keep the note or remove it.
    void settle(End end, const std::string& failure, bool by_itself) {
        const double seconds = rounded_seconds(recorded_.length());
        bool discard;
        {
            std::lock_guard lock(mutex_);
            discard = discard_;
        }
        // A device that goes away mid-note leaves whole Ogg pages up to
        // there: a child's words already said are kept.
        const bool broken_off = end != End::stream && !discard && flowing_ && end == End::failure &&
                                seconds >= kShortestKeptSeconds;
        Outcome outcome = Outcome::success(Json::object());
        if (discard) {
            ::unlink(temporary_.c_str());
        } else if (end == End::stream || broken_off) {
            sync_file(temporary_);
            if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
                outcome = Outcome::failure(system_error_text(errno));
                ::unlink(temporary_.c_str());
            } else {
                outcome = Outcome::success(Json{{"path", relative_}, {"seconds", seconds}});
            }
        } else {
            ::unlink(temporary_.c_str());
            outcome = Outcome::failure(end == End::late ? kUnfinishedText : failure);
        }
        if (outcome.ok() && !discard && (by_itself || broken_off) && events_)
            events_(kAudioRecordingEndedEvent, outcome.value(), window_);
        std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
        changed_.notify_all();
    }

    const std::string temporary_;
    const std::string final_;
    const std::string relative_;
    const std::string window_;
    const RecordingEvents events_;
    const double max_seconds_;

    ElementPtr pipeline_;
    SoundSpan recorded_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool flowing_ = false;
    bool discard_ = false;
    bool done_ = false;
    std::optional<Clock::time_point> end_deadline_;
    Outcome outcome_ = Outcome::failure(kUnfinishedText);
};

AudioRecorder::AudioRecorder(RecordingEvents events, double max_seconds)
    : events_(std::move(events)), max_seconds_(max_seconds) {}

AudioRecorder::~AudioRecorder() = default;

Outcome AudioRecorder::start(const StartRecordingArgs& args) {
    if (Status started = ensure_gstreamer(); !started.ok())
        return Outcome::failure(started.error());
    std::lock_guard lock(mutex_);
    if (current_ && !current_->done()) return Outcome::failure(kAlreadyRecordingText);
    // A note that ended by itself and was never asked for is the page's
    // already, through the end event.
    current_.reset();
    auto folder = sounds_folder(args.folder);
    if (!folder.ok()) return Outcome::failure(folder.error());
    auto recording = std::make_unique<Recording>(folder.value(), random_uuid(), args.window,
                                                 events_, max_seconds_);
    if (Status begun = recording->begin(); !begun.ok()) return Outcome::failure(begun.error());
    current_ = std::move(recording);
    return Outcome::success(Json::object());
}

Outcome AudioRecorder::stop() {
    std::lock_guard lock(mutex_);
    if (!current_) return Outcome::failure(kNotRecordingText);
    current_->request_end(false);
    Outcome outcome = current_->finish();
    current_.reset();
    return outcome;
}

Outcome AudioRecorder::cancel() {
    std::lock_guard lock(mutex_);
    // A note already ended by itself belongs to the page: it is not removed here.
    if (current_ && !current_->done()) current_->request_end(true);
    if (current_) current_->finish();
    current_.reset();
    return Outcome::success(Json::object());
}

StartRecordingArgs StartRecordingArgs::read(ArgReader& r) {
    return {r.absolute_path("folder"), r.window()};
}

}  // namespace tamarel
