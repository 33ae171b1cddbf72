/*
 * Shared GStreamer groundwork for the code that makes sound notes: one-time library start,
 * building a pipeline from text, finding its elements, and measuring the sound that passes
 * through. GStreamer has to be started before a pipeline is parsed. The measuring probe is
 * attached to an element of the parsed pipeline, then fills two atomics from the streaming thread
 * while another thread may ask for the length. Failures come back as values carrying a text, and
 * GLib allocations are released here.
 */
#include "audio_pipeline.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <mutex>

#include "system_error.h"

namespace tamarel {

Status ensure_gstreamer() {
    static std::once_flag once;
    static std::string failure;
    // A failed start is not retried: the text stored here answers later calls too, and call_once
    // makes it visible to whichever thread asks.
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            write_diagnostic(std::string("GStreamer not started: ") +
                             (error ? error->message : "unknown error"));
            failure = "Les sons ne peuvent pas être traités sur cet ordinateur.";
            g_clear_error(&error);
        }
    });
    return failure.empty() ? Status::success() : Status::failure(failure);
}

Result<ElementPtr> parse_pipeline(const char* description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    // The parser may hand back a pipeline and a warning about a missing
    // element: either way the pipeline cannot do its work.
    if (error) {
        // Copied first, because clearing the error frees its message.
        std::string text = error->message;
        g_clear_error(&error);
        if (pipeline) gst_object_unref(pipeline);
        return Result<ElementPtr>::failure(text);
    }
    if (!pipeline) return Result<ElementPtr>::failure("no pipeline");
    // A new element's reference is floating; sinking it gives the ElementPtr a reference of its
    // own to release.
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(pipeline)));
}

GstElement* element_named(GstElement* bin, const char* name) {
    GstElement* element = gst_bin_get_by_name(GST_BIN(bin), name);
    // The bin holds its own reference for as long as the pipeline lives.
    if (element) gst_object_unref(element);
    return element;
}

std::string random_uuid() {
    gchar* uuid = g_uuid_string_random();
    std::string text = uuid;
    g_free(uuid);
    return text;
}

Result<std::string> sounds_folder(const std::string& data_folder) {
    std::string folder = data_folder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += kSoundsFolder;
    // EEXIST also covers a plain file of that name, hence the stat below. A folder already there
    // keeps its permissions.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Result<std::string>::failure(system_error_text(errno));
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        return Result<std::string>::failure(system_error_text(errno));
    if (!S_ISDIR(info.st_mode)) return Result<std::string>::failure(system_error_text(ENOTDIR));
    return folder;
}

double rounded_seconds(GstClockTime time) {
    if (!GST_CLOCK_TIME_IS_VALID(time)) return 0;
    // Counts hundredths of 10,000,000 ns: 1,234,567,890 ns gives 123.46, rounded to 123, so 1.23
    // s.
    return std::round(static_cast<double>(time) / (GST_SECOND / 100)) / 100;
}

GstPadProbeReturn SoundSpan::on_buffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* span = static_cast<SoundSpan*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        GstClockTime until = GST_BUFFER_PTS(buffer);
        // Set by the first timestamped buffer only, while the end moves with each one. A buffer
        // without a duration counts up to its start.
        if (!span->started()) span->first_.store(until);
        if (GST_BUFFER_DURATION_IS_VALID(buffer)) until += GST_BUFFER_DURATION(buffer);
        span->end_.store(until);
    }
    return GST_PAD_PROBE_OK;
}

void SoundSpan::watch(GstElement* element) {
    GstPad* pad = gst_element_get_static_pad(element, "src");
    if (!pad) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, on_buffer, this, nullptr);
    gst_object_unref(pad);
}

GstClockTime SoundSpan::length() const {
    const GstClockTime first = first_.load();
    const GstClockTime end = end_.load();
    // A reader may come between the two stores and find no end yet. The times are unsigned, so an
    // end before the start would wrap to a huge length.
    if (!GST_CLOCK_TIME_IS_VALID(first) || !GST_CLOCK_TIME_IS_VALID(end) || end < first) return 0;
    return end - first;
}

std::string error_detail(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    // Takes error messages only; both results are allocated for the caller.
    gst_message_parse_error(message, &error, &debug);
    std::string text = error ? error->message : "unknown error";
    if (debug) text += std::string(" (") + debug + ")";
    g_clear_error(&error);
    g_free(debug);
    return text;
}

}  // namespace tamarel
