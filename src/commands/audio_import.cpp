#include "audio_import.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "audio_pipeline.h"
#include "file_io.h"
#include "regular_file.h"
#include "system_error.h"

namespace tamarel {

namespace {

using Clock = std::chrono::steady_clock;

// Decoding and encoding ten minutes takes seconds: far past that, something
// is stuck.
constexpr auto kLongestConversion = std::chrono::minutes(5);
constexpr GstClockTime kBusStep = 100 * GST_MSECOND;

const char* const kTooLargeText = "Ce son est trop gros : 100 Mo au plus.";
const char* const kTooLongText = "Ce son est trop long : 10 minutes au plus.";
const char* const kUnsupportedText = "Ce format de son ne peut pas être lu sur cet ordinateur.";
const char* const kDamagedText = "Ce son est abîmé : il ne peut pas être converti.";
const char* const kStuckText = "La conversion du son a pris trop de temps.";

// The decoder's sound goes through the same chain as a recording; the file
// is read through the descriptor opened and checked here, never by name.
constexpr const char* kDescription =
    "fdsrc name=source ! decodebin name=decoder"
    "  audioconvert name=convert ! audioresample ! audio/x-raw,channels=1,rate=48000"
    "  ! opusenc name=encoder bitrate=32000 ! oggmux ! fdsink name=sink sync=false";

struct Conversion {
    GstElement* convert = nullptr;
    std::atomic<bool> linked{false};
    // The decoder has shown every stream it found.
    std::atomic<bool> all_shown{false};
    // The caps of a stream the platform has no decoder for.
    std::string missing;
};

// The first sound stream the decoder finds goes to the converter; pictures
// (an album cover) and further streams are left unlinked.
void link_sound(GstElement*, GstPad* pad, gpointer data) {
    auto* conversion = static_cast<Conversion*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool sound =
        caps && gst_caps_get_size(caps) > 0 &&
        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/x-raw");
    if (caps) gst_caps_unref(caps);
    if (!sound || conversion->linked) return;
    GstPad* sink = gst_element_get_static_pad(conversion->convert, "sink");
    if (gst_pad_link(pad, sink) == GST_PAD_LINK_OK) conversion->linked = true;
    gst_object_unref(sink);
}

// A picture or a video without sound gives streams, none of them sound:
// nothing would ever reach the encoder, and no error would say so.
void note_all_shown(GstElement*, gpointer data) {
    static_cast<Conversion*>(data)->all_shown = true;
}

// decodebin names in a message what it could not decode; a sound format
// without its decoder is not the same fault as a file that is no sound.
std::string missing_caps(GstMessage* message) {
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "missing-plugin")) return {};
    const GValue* detail = gst_structure_get_value(structure, "detail");
    if (!detail || !GST_VALUE_HOLDS_CAPS(detail)) return {};
    gchar* text = gst_caps_to_string(gst_value_get_caps(detail));
    std::string caps = text ? text : "";
    g_free(text);
    return caps;
}

Outcome convert(int source_fd, StagedFile& staged, const std::string& relative) {
    auto made = parse_pipeline(kDescription);
    if (!made.ok()) {
        write_diagnostic("import pipeline not made: " + made.error());
        return Outcome::failure(kUnsupportedText);
    }
    GstElement* pipeline = made.value().get();
    g_object_set(element_named(pipeline, "source"), "fd", source_fd, nullptr);
    g_object_set(element_named(pipeline, "sink"), "fd", staged.fd(), nullptr);
    Conversion conversion;
    conversion.convert = element_named(pipeline, "convert");
    GstElement* decoder = element_named(pipeline, "decoder");
    g_signal_connect(decoder, "pad-added", G_CALLBACK(link_sound), &conversion);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(note_all_shown), &conversion);
    SoundSpan converted;
    converted.watch(element_named(pipeline, "convert"));

    BusPtr bus(gst_element_get_bus(pipeline));
    const auto wanted =
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT);
    Outcome outcome = Outcome::failure(kNotAudioText);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        return outcome;
    }
    const auto deadline = Clock::now() + kLongestConversion;
    for (;;) {
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kBusStep, wanted));
        gint64 length = -1;
        // The container's own length, known early, or what was decoded so far.
        const bool too_long = (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) &&
                               length > static_cast<gint64>(kMaxImportedSeconds * GST_SECOND)) ||
                              converted.length() > kMaxImportedSeconds * GST_SECOND;
        if (too_long) {
            outcome = Outcome::failure(kTooLongText);
            break;
        }
        if (conversion.all_shown && !conversion.linked) {
            outcome = Outcome::failure(conversion.missing.rfind("audio/", 0) == 0 ? kUnsupportedText
                                                                                  : kNotAudioText);
            break;
        }
        if (Clock::now() > deadline) {
            outcome = Outcome::failure(kStuckText);
            break;
        }
        if (!message) continue;
        const GstMessageType type = GST_MESSAGE_TYPE(message.get());
        if (type == GST_MESSAGE_ELEMENT) {
            const std::string caps = missing_caps(message.get());
            if (!caps.empty() && conversion.missing.empty()) conversion.missing = caps;
            continue;
        }
        if (type == GST_MESSAGE_EOS) {
            if (conversion.linked && converted.started())
                outcome = Outcome::success(
                    Json{{"path", relative}, {"seconds", rounded_seconds(converted.length())}});
            break;
        }
        write_diagnostic("sound not converted: " + error_detail(message.get()));
        if (conversion.linked)
            outcome = Outcome::failure(kDamagedText);
        else if (conversion.missing.rfind("audio/", 0) == 0)
            outcome = Outcome::failure(kUnsupportedText);
        break;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return outcome;
}

}  // namespace

Outcome import_audio(const ImportAudioArgs& args) {
    if (Status started = ensure_gstreamer(); !started.ok())
        return Outcome::failure(started.error());
    auto source = open_regular_file(args.src, kMaxAudioSourceBytes);
    if (!source.ok())
        return Outcome::failure(source.error() == too_large_text(kMaxAudioSourceBytes)
                                    ? kTooLargeText
                                    : source.error());
    auto folder = sounds_folder(args.folder);
    if (!folder.ok()) return Outcome::failure(folder.error());
    const std::string uuid = random_uuid();
    auto staged = StagedFile::create(folder.value() + "/" + uuid + ".ogg");
    if (!staged.ok()) return Outcome::failure(staged.error());
    Outcome converted = convert(source.value().get(), staged.value(),
                                std::string(kSoundsFolder) + "/" + uuid + ".ogg");
    if (!converted.ok()) return converted;
    if (Status committed = staged.value().commit(); !committed.ok())
        return Outcome::failure(committed.error());
    return converted;
}

ImportAudioArgs ImportAudioArgs::read(ArgReader& r) {
    return {r.absolute_path("src"), r.absolute_path("folder")};
}

}  // namespace tamarel
