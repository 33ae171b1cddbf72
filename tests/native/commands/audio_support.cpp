/*
 * Builds and inspects sound files for the audio tests with short GStreamer pipelines. Both
 * directions work alike: parse a description, set the file location on a named element, then let
 * run_to_end play it until the end, an error or a minute has passed. Failures come back as an
 * error text or as false, so the calling test decides what they mean.
 */
#include "audio_support.h"

#include <functional>

#include "audio_pipeline.h"

namespace tamarel::testing {

namespace {

std::string caps_name(GstElement* element, const char* pad_name) {
    GstPad* pad = gst_element_get_static_pad(element, pad_name);
    if (!pad) return {};
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    // A pad has no current caps until data has been negotiated through it, so a stream that never
    // reached the decoder gives an empty name.
    if (!caps) return {};
    std::string name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    gst_caps_unref(caps);
    return name;
}

int channels_of(GstElement* element) {
    GstPad* pad = gst_element_get_static_pad(element, "src");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad) gst_object_unref(pad);
    // Stays 0 when the pad, its caps or the "channels" field is absent.
    int channels = 0;
    if (caps) {
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels);
        gst_caps_unref(caps);
    }
    return channels;
}

// Runs the pipeline to its end; the error text, empty when it ended well.
std::string run_to_end(GstElement* pipeline, const std::function<void()>& before_null = {}) {
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    BusPtr bus(gst_element_get_bus(pipeline));
    MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), 60 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    std::string error;
    if (!message)
        error = "no end within a minute";
    else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        error = error_detail(message.get());
    // Has to run before the NULL state, because pads lose their negotiated caps when the pipeline
    // shuts down.
    if (before_null) before_null();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return error;
}

}  // namespace

DecodedSound decode_ogg_opus(const std::string& path) {
    DecodedSound sound;
    if (!ensure_gstreamer().ok()) {
        sound.error = "no GStreamer";
        return sound;
    }
    auto pipeline = parse_pipeline(
        "filesrc name=file ! oggdemux"
        " ! opusdec name=decoder ! fakesink sync=false");
    if (!pipeline.ok()) {
        sound.error = pipeline.error();
        return sound;
    }
    GstElement* bin = pipeline.value().get();
    g_object_set(element_named(bin, "file"), "location", path.c_str(), nullptr);
    SoundSpan decoded;
    // The watch is set before the pipeline plays, so that the first decoded buffers count too.
    decoded.watch(element_named(bin, "decoder"));
    sound.error = run_to_end(bin, [&] {
        // The decoder's sink pad shows the compressed type it was fed, whereas channels_of reads
        // its src pad, the decoded sound.
        sound.codec = caps_name(element_named(bin, "decoder"), "sink");
        sound.channels = channels_of(element_named(bin, "decoder"));
    });
    sound.seconds = rounded_seconds(decoded.length());
    return sound;
}

bool write_sound_file(const std::string& description, const std::string& path) {
    if (!ensure_gstreamer().ok()) return false;
    auto pipeline = parse_pipeline(description.c_str());
    if (!pipeline.ok()) return false;
    g_object_set(element_named(pipeline.value().get(), "sink"), "location", path.c_str(), nullptr);
    // An error or a timeout while running gives false as well.
    return run_to_end(pipeline.value().get()).empty();
}

bool has_element(const char* factory) {
    if (!ensure_gstreamer().ok()) return false;
    GstElementFactory* found = gst_element_factory_find(factory);
    // The lookup hands over a reference that must be released; afterwards the pointer is merely
    // compared with null.
    if (found) gst_object_unref(found);
    return found != nullptr;
}

}  // namespace tamarel::testing
