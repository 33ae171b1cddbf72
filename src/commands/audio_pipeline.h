#pragma once

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <string>

#include "result.h"

namespace tamarel {

// The data folder's directory of sound notes, beside "pictures".
inline constexpr const char* kSoundsFolder = "sons";

// Starts GStreamer once for the whole process; later calls answer the first
// one's verdict.
Status ensure_gstreamer();

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
struct GstMessageUnref {
    void operator()(GstMessage* message) const {
        if (message) gst_message_unref(message);
    }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

// A pipeline from a launch description, or the parser's own words.
Result<ElementPtr> parse_pipeline(const char* description);

// The element of `bin` named `name`; the bin keeps it alive.
GstElement* element_named(GstElement* bin, const char* name);

// A new random UUID, in lower case.
std::string random_uuid();

// "<data folder>/sons", made private to the user when it has to be created.
Result<std::string> sounds_folder(const std::string& data_folder);

// A length in seconds, to the hundredth: what the pages show and store.
double rounded_seconds(GstClockTime time);

// The time the sound leaving an element spans, from the start of its first
// buffer to the end of its last: how much sound went through, exactly,
// whatever the messages, and whatever time the stream's clock starts at (a
// live source counts from the pipeline's clock, an MP4 may start late).
class SoundSpan {
  public:
    // Follows the buffers of `element`'s source pad; the span must outlive it.
    void watch(GstElement* element);
    bool started() const { return GST_CLOCK_TIME_IS_VALID(first_.load()); }
    GstClockTime length() const;

  private:
    static GstPadProbeReturn on_buffer(GstPad* pad, GstPadProbeInfo* info, gpointer span);

    std::atomic<GstClockTime> first_{GST_CLOCK_TIME_NONE};
    std::atomic<GstClockTime> end_{GST_CLOCK_TIME_NONE};
};

// The error of an error message, for the log: the text and the debug detail.
std::string error_detail(GstMessage* message);

}  // namespace tamarel
