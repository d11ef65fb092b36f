/*
 * Plays sounds in a world stepped by 0.1 s frames and checks source state, positions and the audio
 * system's list of plays. Without an opened device the backend is silent and playback still
 * advances with the frames, so clip length and pitch decide in which frame a source stops. The
 * NullDevice tests open an OpenAL output and compare its voices with their sources. The clip tests
 * turn to samples and WAV files: synthesis, writing, loading and, as a yardstick, SDL's reading of
 * the same files.
 */
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

#include "ScopedEnv.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace engine;

namespace {

// A clip of exactly `seconds` at 1000 samples per second.
AudioClipRef Clip(const std::string& name, double seconds) {
    // One sample stands for one millisecond, so 0.5 s gives 500 samples; the cast drops any
    // fraction of a sample.
    return AudioClip::FromSamples(name, std::vector<std::int16_t>(static_cast<size_t>(seconds * 1000), 100), 1000);
}

// Builds sources in a world whose audio device is never opened. Source assigns the clip after
// AddComponent, so playing on awake finds no clip and nothing is heard or recorded until the test
// calls Play or enables the source again.
class AudioTest : public ::testing::Test {
public:
    AudioSource* Source(const std::string& name, AudioClipRef clip) {
        GameObject* g = world.CreateGameObject(name);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Frames of 0.1 s until the source stops; the number of frames it was heard in.
    int FramesUntilStopped(AudioSource* s) {
        // A frame counts only if the source still plays after it, so the frame in which the clip
        // ends is left out: a 0.3 s clip gives 2. The limit of 1000 ends the loop for a source
        // that never stops.
        int frames = 0;
        while (s->isPlaying() && frames < 1000) {
            world.Frame(0.1f);
            if (s->isPlaying()) ++frames;
        }
        return frames;
    }
    AudioSystem& audio() { return world.Get<AudioSystem>(); }
    World world;
};

}  // namespace

TEST_F(AudioTest, APlayRunsForTheClipLengthOnUnscaledTimeAndIsRecorded) {
    AudioSource* door = Source("doorOpen", Clip("door_open", 0.5));
    EXPECT_EQ(audio().backend(), AudioSystem::Backend::Silent);
    world.Frame(0.1f);
    EXPECT_FALSE(door->isPlaying()) << "no play on awake without a clip at the time";
    Time::SetTimeScale(0.0f);  // the pause page: sounds go on
    door->Play();
    EXPECT_TRUE(door->isPlaying());
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_NEAR(door->time(), 0.2, 1e-6);
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_TRUE(door->isPlaying());
    // The fifth frame since Play brings the position to the full 0.5 s; the source stops and its
    // time returns to 0.
    world.Frame(0.1f);
    EXPECT_FALSE(door->isPlaying());
    EXPECT_EQ(door->time(), 0.0);
    ASSERT_EQ(audio().plays().size(), 1u);
    const AudioPlay& p = audio().plays()[0];
    EXPECT_EQ(p.clip, "door_open");
    EXPECT_EQ(p.object, "doorOpen");
    // The play is stamped with the clock at the Play call, when a single 0.1 s frame had run.
    EXPECT_NEAR(p.time, 0.1, 1e-6);
    EXPECT_FALSE(p.muted);
    EXPECT_EQ(audio().PlayCount("door_open"), 1);
}

TEST_F(AudioTest, PitchScalesHowLongAPlayLasts) {
    struct Case {
        float pitch;
        int frames;
    };
    // Pitch 2 shortens 0.6 s to 0.3 s, so two frames are heard; pitch 0.5 stretches it to 1.2 s,
    // so eleven are. A pitch of -2 lasts as long as 2: only its size affects the length.
    for (Case c : {Case{1.0f, 5}, Case{2.0f, 2}, Case{0.5f, 11}, Case{-2.0f, 2}}) {
        AudioSource* s = Source("brake", Clip("squeal", 0.6));
        s->pitch = c.pitch;
        s->Play();
        // 0.6 s at pitch p ends after 0.6/p seconds: the last frame heard is the one before that.
        EXPECT_EQ(FramesUntilStopped(s), c.frames) << "pitch " << c.pitch;
    }
}

TEST_F(AudioTest, ALoopingSourceWrapsAroundUntilStopped) {
    AudioSource* s = Source("music", Clip("menu", 0.5));
    s->loop = true;
    s->Play();
    for (int i = 0; i < 7; ++i) world.Frame(0.1f);
    EXPECT_TRUE(s->isPlaying());
    // Seven frames make 0.7 s; one round of 0.5 s is taken off, which leaves 0.2 s.
    EXPECT_NEAR(s->time(), 0.2, 1e-5);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    world.Frame(0.1f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().PlayCount("menu"), 1) << "a loop is one play";
}

TEST_F(AudioTest, MuteKeepsPlayingSilently) {
    AudioSource* s = Source("crashSound", Clip("crash", 0.3));
    s->mute = true;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // A muted source keeps the timing of an audible one: 0.3 s ends in the third frame, so two are
    // counted.
    EXPECT_EQ(FramesUntilStopped(s), 2);
    ASSERT_EQ(audio().plays().size(), 1u);
    EXPECT_TRUE(audio().plays()[0].muted);
}

TEST_F(AudioTest, PauseHoldsThePositionAndRestartingBeginsAgain) {
    AudioSource* s = Source("a", Clip("long", 1.0));
    s->Play();
    world.Frame(0.1f);
    world.Frame(0.1f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    // These 2 s are longer than the 1 s clip, so a position that kept moving during the pause
    // would have reached the end. After UnPause one frame takes it from 0.2 s to 0.3 s.
    for (int i = 0; i < 20; ++i) world.Frame(0.1f);
    s->UnPause();
    world.Frame(0.1f);
    EXPECT_NEAR(s->time(), 0.3, 1e-5);
    // Play on a source that is already playing starts over from 0 and counts as a second play,
    // whereas UnPause added none.
    s->Play();
    EXPECT_EQ(s->time(), 0.0);
    EXPECT_EQ(audio().PlayCount("long"), 2);
}

TEST_F(AudioTest, DisabledSourcesDoNotPlayAndDisablingStops) {
    ScopedLogCapture log;
    AudioSource* s = Source("btn", Clip("click", 1.0));
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // A refused Play leaves a warning but no entry in the list, which is why the count at the end
    // is 2: the first Play and the one on enabling.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log->Contains("cannot play a disabled audio source"));
    // Play on awake: enabling again with a clip starts it.
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    // With playOnAwake off, activating the object again starts nothing, although the clip is still
    // set.
    s->playOnAwake = false;
    s->gameObject()->SetActive(true);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().PlayCount("click"), 2);
}

TEST_F(AudioTest, OneShotsOverlapTheClipAndStopWithTheSource) {
    AudioSource* s = Source("menu", Clip("music", 2.0));
    s->Play();
    s->PlayOneShot(Clip("click", 0.2));
    s->PlayOneShot(Clip("click", 0.2), 0.0f);
    EXPECT_EQ(s->oneShotsPlaying(), 2);
    // Both one-shots last 0.2 s and so are gone after two frames, while the 2 s clip has only
    // reached 0.2 s.
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    EXPECT_TRUE(s->isPlaying()) << "the clip goes on under its one-shots";
    s->PlayOneShot(Clip("click", 0.2));
    s->Stop();
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    // The list holds the music first and then the three clicks in call order. The silent click and
    // the one cut off by Stop count like the others.
    ASSERT_EQ(audio().plays().size(), 4u);
    EXPECT_TRUE(audio().plays()[1].oneShot);
    EXPECT_TRUE(audio().plays()[2].muted) << "zero volume counts as silent";
    EXPECT_EQ(audio().PlayCount("click"), 3);
}

TEST(AudioClipTest, SynthesisedClipsAreReproducibleAndRoundTripThroughWav) {
    ToneRecipe recipe;
    recipe.frequency = 1800;
    recipe.endFrequency = 900;
    recipe.noise = 0.3f;
    recipe.seconds = 0.25f;
    recipe.volume = 0.5f;
    AudioClipRef a = SynthesizeClip("squeal", recipe);
    AudioClipRef b = SynthesizeClip("squeal", recipe);
    EXPECT_EQ(a->samples, b->samples);
    EXPECT_NEAR(a->length, 0.25, 1e-3);
    EXPECT_EQ(a->samples.front(), 0) << "the attack starts from silence";
    int peak = 0;
    for (std::int16_t v : a->samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // Volume 0.5 limits samples to half of the 16-bit maximum, 16383, plus 1 for rounding. The
    // lower bound catches a clip that is nearly silent.
    EXPECT_LE(peak, static_cast<int>(0.5f * 32767) + 1);
    EXPECT_GT(peak, 4000);
    // The recipe mixes in noise, so another seed must change the samples even though all other
    // settings stay the same.
    recipe.seed = 7;
    EXPECT_NE(SynthesizeClip("squeal", recipe)->samples, a->samples);

    std::string path = (std::filesystem::temp_directory_path() / "tramline-audio-roundtrip.wav").string();
    std::string error;
    ASSERT_TRUE(a->WriteWav(path, &error)) << error;
    std::shared_ptr<AudioClip> read = AudioClip::Load(path, &error);
    ASSERT_TRUE(read) << error;
    // A loaded clip takes its name from the file name without folder and extension; play records
    // and PlayCount use that name.
    EXPECT_EQ(read->name, "tramline-audio-roundtrip");
    EXPECT_EQ(read->frequency, a->frequency);
    EXPECT_EQ(read->channels, 1);
    EXPECT_NEAR(read->length, a->length, 1e-6);
    std::filesystem::remove(path);

    EXPECT_FALSE(AudioClip::Load("/nonexistent/door.wav", &error));
    EXPECT_NE(error.find("/nonexistent/door.wav"), std::string::npos);
    // This file exists but holds no WAV data, so the error must speak of the format, where the one
    // before names the missing path.
    EXPECT_FALSE(AudioClip::Load(std::string(TRAMLINE_SOURCE_DIR) + "/CMakeLists.txt", &error));
    EXPECT_NE(error.find("unsupported"), std::string::npos);
}

TEST(AudioSceneTest, ScenesNameClipsByAssetPathAndSourcesPlayOnAwake) {
    World world;
    world.scenes().RegisterSource("Sounds", [](std::string*) {
        return nlohmann::json::parse(R"({"objects": [
            {"name": "doorClose", "components": [{"type": "AudioSource",
              "fields": {"clip": "sounds/door_close.wav", "volume": 0.5, "loop": false, "playOnAwake": true}}]},
            {"name": "brakeSound", "components": [{"type": "AudioSource",
              "fields": {"clip": "sounds/brake_squeal.wav", "loop": true, "playOnAwake": false}}]}]})");
    });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Sounds"));
    auto* door = world.Find("doorClose")->GetComponent<AudioSource>();
    auto* brake = world.Find("brakeSound")->GetComponent<AudioSource>();
    ASSERT_TRUE(door->clip && brake->clip);
    EXPECT_GT(door->clip->length, 0.05);
    EXPECT_TRUE(door->isPlaying());
    EXPECT_FALSE(brake->isPlaying());
    EXPECT_FLOAT_EQ(door->volume, 0.5f);
    // The single play comes from loading the scene: door has playOnAwake set, and no frame has run
    // yet.
    EXPECT_EQ(world.Get<AudioSystem>().PlayCount("door_close"), 1);

    ScopedLogCapture log;
    world.scenes().RegisterSource("Bad", [](std::string*) {
        return nlohmann::json::parse(R"({"objects": [{"name": "s", "components": [
            {"type": "AudioSource", "fields": {"clip": "sounds/nope.wav"}}]}]})");
    });
    // A clip that cannot be found fails the whole scene load, and the log names its path.
    EXPECT_FALSE(world.scenes().LoadSceneNow("Bad"));
    EXPECT_TRUE(log->Contains("sounds/nope.wav"));
}

TEST(AudioDeviceTest, AnUnknownDriverFallsBackToSilenceInOneLine) {
    // The variable has to be set before OpenDevice, since OpenAL picks its driver when the first
    // device is opened.
    ScopedEnv driver("ALSOFT_DRIVERS", "no-such-driver");
    ScopedLogCapture log;
    World world;
    AudioSystem& audio = world.Get<AudioSystem>();
    EXPECT_FALSE(audio.OpenDevice());
    EXPECT_EQ(audio.backend(), AudioSystem::Backend::Silent);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].text.find("silently"), std::string::npos);
    auto* s = world.CreateGameObject("x")->AddComponent<AudioSource>();
    s->clip = Clip("click", 0.1);
    // Failing to open a device doesn't disable sources: the silent backend still plays and keeps
    // track of them.
    s->Play();
    EXPECT_TRUE(s->isPlaying());
}

// OpenAL's null backend mixes into nothing: the device still keeps every
// voice's state, volume and pitch. OpenAL reads ALSOFT_DRIVERS once per
// process, at its first device; CTest runs every test in a process of its own.
class NullDevice : public ::testing::Test {
protected:
    // Skips rather than fails where the device can't be opened, so the tests below may use
    // audio.output() without a check.
    void SetUp() override {
        if (!audio.OpenDevice()) GTEST_SKIP() << "OpenAL has no null backend here";
        ASSERT_EQ(audio.backend(), AudioSystem::Backend::OpenAL);
    }
    // Asks the device, not the source, for the voice's state; the result is empty once the voice
    // no longer exists.
    std::optional<AudioVoiceState> Device(const AudioSource* s) { return audio.output()->Query(s->outputVoice()); }
    // Members are built in this order: the driver variable is set before the world exists and
    // outlasts it, and audio refers into world, so it must come after it.
    ScopedEnv driver{"ALSOFT_DRIVERS", "null"};
    World world;
    AudioSystem& audio = world.Get<AudioSystem>();
};

TEST_F(NullDevice, VoicesStartStopAndFollowVolumeAndPitch) {
    auto* s = world.CreateGameObject("x")->AddComponent<AudioSource>();
    ToneRecipe recipe;
    recipe.seconds = 2.0f;
    s->clip = SynthesizeClip("tone", recipe);
    s->loop = true;
    s->volume = 0.5f;
    s->pitch = 1.25f;
    s->Play();
    auto v = Device(s);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->playing);
    EXPECT_FLOAT_EQ(v->volume, 0.5f);
    EXPECT_FLOAT_EQ(v->pitch, 1.25f);
    // Changes made during playback reach the device with the next frame, hence the Frame call
    // before asking again. Pause and UnPause below take effect without one.
    s->volume = 0.2f;
    s->pitch = 0.5f;
    world.Frame(0.1f);
    v = Device(s);
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(v->volume, 0.2f);
    EXPECT_FLOAT_EQ(v->pitch, 0.5f);
    s->Pause();
    EXPECT_FALSE(Device(s)->playing);
    s->UnPause();
    EXPECT_TRUE(Device(s)->playing);
    // The voice number is saved before Stop, so the query afterwards asks for the voice that was
    // playing, whatever the source reports by then.
    const int voice = s->outputVoice();
    s->Stop();
    EXPECT_FALSE(audio.output()->Query(voice));
    audio.CloseDevice();
    EXPECT_EQ(audio.backend(), AudioSystem::Backend::Silent);
}

TEST_F(NullDevice, TheGamesSoundFilesDecode) {
    ScopedLogCapture log;
    world.scenes().RegisterSource("Sounds", [](std::string*) {
        return nlohmann::json::parse(R"({"objects": [{"name": "s", "components": [
            {"type": "AudioSource", "fields": {"clip": "sounds/door_open.wav", "playOnAwake": false}}]}]})");
    });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Sounds"));
    auto* s = world.FindObjectOfType<AudioSource>();
    s->Play();
    auto v = Device(s);
    ASSERT_TRUE(v) << "the device took the clip";
    EXPECT_TRUE(v->playing);
    EXPECT_FALSE(log->Contains("cannot decode"));
}

namespace {

// A RIFF/WAVE file: "fmt " (PCM unless `tag` says otherwise), optional
// chunks before "data", and optional bytes after it.
std::string WavFile(int tag, int channels, int rate, int bits, std::size_t dataBytes, const std::string& before = "",
                    const std::string& after = "") {
    // Appends the lowest byte first, as RIFF files store numbers: 16 in four bytes becomes 10 00
    // 00 00 in hex.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    std::string body = "WAVEfmt ";
    le(body, 16, 4);
    le(body, static_cast<std::uint32_t>(tag), 2);
    le(body, static_cast<std::uint32_t>(channels), 2);
    le(body, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 16-bit mono at 16000 gives 32000 and 2.
    le(body, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    le(body, static_cast<std::uint32_t>(channels * bits / 8), 2);
    le(body, static_cast<std::uint32_t>(bits), 2);
    body += before;
    body += "data";
    le(body, static_cast<std::uint32_t>(dataBytes), 4);
    for (std::size_t i = 0; i < dataBytes; ++i) body.push_back(static_cast<char>(i * 7));
    // RIFF chunks start at even offsets, so odd data gets a padding byte that the chunk's own size
    // doesn't count.
    if (dataBytes % 2) body.push_back('\0');
    body += after;
    std::string file = "RIFF";
    // The RIFF size covers everything after the size field itself, so it can be written only when
    // the body is complete, with its \"WAVE\" mark included.
    le(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

// What SDL's reader makes of the file, computed as clips did before they
// read plain files themselves.
struct SdlView {
    int frequency = 0, channels = 0;
    double length = 0;
};
std::optional<SdlView> ReadWithSdl(const std::string& path) {
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &bytes)) return std::nullopt;
    // Only the byte count and the format are needed, so the samples are freed at once.
    SDL_FreeWAV(buffer);
    // The sample size comes from the format SDL reports, since SDL widens 24-bit samples while
    // loading and bytes counts the widened data.
    const double frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8.0 * format.channels;
    return SdlView{format.freq, format.channels, bytes / frameBytes / format.freq};
}

}  // namespace

TEST(AudioClipTest, WavFilesReadTheSameFormatAndLengthAsSdlReadsThem) {
    // A chunk of 4 bytes that a reader must step over by its size. The explicit length keeps the
    // zero bytes, which would otherwise end the string.
    const std::string list = std::string("LIST") + std::string("\x04\0\0\0", 4) + "INFO";
    const struct {
        const char* name;
        std::string bytes;
    } made[] = {
        {"mono16", WavFile(1, 1, 16000, 16, 32000)},
        {"stereo8", WavFile(1, 2, 8000, 8, 8000)},
        {"stereo16_odd_rate", WavFile(1, 2, 11025, 16, 44100 * 2 + 4)},
        {"list_before_data", WavFile(1, 1, 22050, 16, 2000, list)},
        // Read by SDL itself: 24 bits, a partial last frame, bytes after the data.
        {"pcm24", WavFile(1, 1, 16000, 24, 4800)},
        {"partial_frame", WavFile(1, 2, 16000, 16, 4002)},
        {"trailing", WavFile(1, 1, 16000, 16, 3200, "", list)},
    };
    const auto dir = std::filesystem::temp_directory_path() / "tramline-wav-headers";
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (const auto& m : made) {
        paths.push_back((dir / (std::string(m.name) + ".wav")).string());
        // The temporary stream is closed at the end of the statement, so each file is complete
        // before it's read.
        std::ofstream(paths.back(), std::ios::binary) << m.bytes;
    }
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TRAMLINE_SOURCE_DIR) + "/assets/sounds"))
        if (entry.path().extension() == ".wav") paths.push_back(entry.path().string());
    // Seven made files plus more than five of the game's own; an empty sounds folder can't let the
    // test pass unnoticed.
    ASSERT_GT(paths.size(), std::size(made) + 5);

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto sdl = ReadWithSdl(path);
        ASSERT_TRUE(sdl) << SDL_GetError();
        std::string error;
        auto clip = AudioClip::Load(path, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->frequency, sdl->frequency);
        EXPECT_EQ(clip->channels, sdl->channels);
        // Exact equality also fixes the order of the divisions. The odd-rate case has 22051 frames
        // at 11025 per second, a length no double holds exactly, so rounding differences can show.
        EXPECT_EQ(clip->length, sdl->length) << "to the last bit: game logic waits on clip lengths";
    }
    std::filesystem::remove_all(dir);
}
