/*
 * Runs import_audio on real files and checks its answer, the "sons" folder and the untouched
 * source. Sound fixtures are encoded through GStreamer by write_sound_file, and the resulting note
 * is decoded again by decode_ogg_opus, so the checks concern the sound itself and not just the
 * file name. The refusals compare the whole French message and require that no file is left
 * behind.
 */
#include "audio_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "audio_support.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Two seconds of a stereo tone at 44.1 kHz, as a phone or a computer would
// hand it over, before the encoder of each format.
constexpr const char* kTwoSecondsOfTone =
    "audiotestsrc num-buffers=20 samplesperbuffer=4410 wave=sine"
    " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! ";

// GoogleTest builds a new fixture for each test, so both folders start afresh. Keeping sources
// apart from the data folder lets notes() list what the import wrote and nothing else.
class AudioImportTest : public ::testing::Test {
  protected:
    TempDir sources;
    TempDir data;

    Outcome import(const std::string& src) {
        return import_audio(ImportAudioArgs{src, data.path().string()});
    }
    std::vector<std::string> notes() const { return folder_entries(data.path() / "sons"); }
};

TEST_F(AudioImportTest, EverySoundFormatBecomesOneMonoOggOpusNoteOfTheSameLength) {
    struct Case {
        const char* name;
        const char* encoder;  // the factory that must be there
        const char* tail;
    };
    const Case cases[] = {
        {"tone.wav", "wavenc", "wavenc ! filesink name=sink"},
        {"tone.mp3", "lamemp3enc", "lamemp3enc ! id3v2mux ! filesink name=sink"},
        {"tone.ogg", "vorbisenc", "vorbisenc ! oggmux ! filesink name=sink"},
        {"tone.opus", "opusenc", "audioresample ! opusenc ! oggmux ! filesink name=sink"},
        // A phone's voice memo: AAC in MP4, its index written at the end.
        {"tone.m4a", "avenc_aac", "avenc_aac ! mp4mux ! filesink name=sink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!has_element(c.encoder)) {
            // Only the fixture needs the encoder; the import needs the decoder.
            ADD_FAILURE() << c.encoder << " is missing: the setup script installs it";
            // A missing encoder fails the test but lets the other formats still be tried.
            continue;
        }
        const std::string src = sources / c.name;
        // The description makes 20 buffers of 4410 samples, so 88200 samples at 44.1 kHz, which is
        // the two seconds expected below.
        ASSERT_TRUE(write_sound_file(std::string(kTwoSecondsOfTone) + c.tail, src));
        const Bytes original = read_bytes(src);

        Outcome outcome = import(src);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        const std::string path = outcome.value().at("path");
        EXPECT_TRUE(path.starts_with("sons/") && path.ends_with(".ogg")) << path;
        // substr(5) drops "sons/", leaving the bare file name that the folder listing gives.
        EXPECT_EQ(notes(), std::vector<std::string>{path.substr(5)}) << "nothing but the note";
        const DecodedSound note = decode_ogg_opus(data / path);
        EXPECT_EQ(note.error, "");
        EXPECT_EQ(note.codec, "audio/x-opus");
        EXPECT_EQ(note.channels, 1);
        // Encoders pad the start or the end by a few milliseconds.
        EXPECT_NEAR(note.seconds, 2.0, 0.08);
        EXPECT_NEAR(outcome.value().at("seconds").get<double>(), 2.0, 0.08);
        EXPECT_EQ(read_bytes(src), original) << "the source is only read";
        // The next format expects to find a single note, so this one has to go first.
        fs::remove(data / path);
    }
}

TEST_F(AudioImportTest, WhatIsNoSoundIsRefusedWithoutWritingAnything) {
    struct Case {
        const char* name;
        Bytes content;
    };
    const std::string text = "Ceci est une liste de courses, pas une chanson.\n";
    // The endings all promise a sound while the contents are text, nothing and a JPEG picture: the
    // name must not decide.
    const Case cases[] = {
        {"texte.mp3", Bytes(text.begin(), text.end())},
        {"vide.m4a", Bytes{}},
        {"image.wav", jpeg_file(quarters_picture({64, 48}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = sources / c.name;
        write_bytes(src, c.content);
        Outcome outcome = import(src);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "Ce fichier n'est pas un son.");
        EXPECT_TRUE(notes().empty()) << "no note and no temporary file";
        EXPECT_EQ(read_bytes(src), c.content);
    }
}

TEST_F(AudioImportTest, BoundsInSizeAndLengthAreToldInFrench) {
    const std::string big = sources / "gros.wav";
    write_bytes(big, {});
    // truncate lengthens the empty file to 104857601 bytes, one more than 100 MiB, without writing
    // them out. The content is no sound either, so the message expected below requires the size to
    // be judged before the content.
    ASSERT_EQ(::truncate(big.c_str(), (100 << 20) + 1), 0);
    Outcome too_large = import(big);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error(), "Ce son est trop gros : 100 Mo au plus.");

    // Ten minutes and one second, kept small by a telephone's sample rate.
    const std::string tale = sources / "conte.wav";
    // Each buffer holds 8000 samples, one second at 8 kHz, so 601 of them pass the ten-minute
    // limit by a single second.
    ASSERT_TRUE(write_sound_file(
        "audiotestsrc num-buffers=601 samplesperbuffer=8000 ! audio/x-raw,rate=8000,channels=1"
        " ! wavenc ! filesink name=sink",
        tale));
    Outcome too_long = import(tale);
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error(), "Ce son est trop long : 10 minutes au plus.");
    // Looks at the folder after both refusals, so it covers the file that was too large as well as
    // the one that was too long.
    EXPECT_TRUE(notes().empty());
}

}  // namespace
}  // namespace tamarel
