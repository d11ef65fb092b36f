#pragma once
// Sounds: clips (WAV/OGG files under the assets folder, or made in code), the
// AudioSource component that plays them, and the AudioSystem service that
// keeps time for every source and sends the sound to an OpenAL device when one
// is open. Without a device the same state runs silently, so headless runs
// and tests see exactly what a windowed run would play.

#include "engine/serialize.h"
#include "engine/world.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    std::string name;  // the file name without folder and extension, or the name given in code
    std::string path;  // the file it was read from; empty for clips made in code
    int frequency = 0;
    int channels = 0;
    double length = 0;                  // seconds
    std::vector<std::int16_t> samples;  // interleaved; only clips made in code carry them

    // Reads the format and length of a .wav or .ogg file; null with `error` set
    // when it cannot.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string* error);
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<std::int16_t> samples, int frequency,
                                                  int channels = 1);
    // 16-bit PCM; only for clips that carry samples.
    bool WriteWav(const std::string& path, std::string* error) const;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// A synthesised sound: a tone (optionally sweeping) mixed with noise, under an
// attack/release envelope. Enough for clicks, door thumps, squeals and crashes.
struct ToneRecipe {
    enum class Wave { Sine, Square, Saw };
    Wave wave = Wave::Sine;
    float frequency = 440.0f;
    float endFrequency = -1.0f;  // < 0: no sweep
    float seconds = 0.3f;
    float volume = 0.6f;
    float noise = 0.0f;  // 0 pure tone .. 1 pure noise
    float attack = 0.005f;
    float release = 0.05f;
    int sampleRate = 22050;
    std::uint32_t seed = 1;  // the noise is reproducible
};
AudioClipRef SynthesizeClip(std::string name, const ToneRecipe& recipe);

// Scene fields name a clip by its path under the assets folder, e.g.
// "sounds/door_open.wav"; null for none.
template <>
struct FieldCodec<AudioClipRef> {
    static std::string Read(const Json& j, AudioClipRef& out, LoadContext& ctx);
    static void Copy(AudioClipRef& dst, const AudioClipRef& src, const CloneMap&) { dst = src; }
};

class AudioSystem;

// Plays a clip on its object. A playing source runs for the clip's length
// divided by its pitch, on unscaled time, and then stops unless it loops.
// Muted sources keep playing, silently. Disabling the source stops it; with
// playOnAwake it starts whenever it becomes enabled.
class AudioSource final : public Behaviour {
public:
    AudioClipRef clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;

    // Starts the clip from the beginning (restarting it if it already plays).
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once over whatever this source plays; isPlaying ignores it.
    void PlayOneShot(AudioClipRef oneShot, float volumeScale = 1.0f);
    bool isPlaying() const { return playing_ && !paused_; }
    // The device's voice of this source's clip, -1 when silent.
    int outputVoice() const { return output_; }
    // Seconds into the clip.
    double time() const { return position_; }
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct Voice {
        AudioClipRef clip;
        double position = 0;
        double lastTick = 0;
        float volumeScale = 1.0f;
        int output = -1;  // the backend's voice, -1 when silent
    };
    AudioSystem& system() const;
    void Tick(double now);
    float EffectiveVolume(float scale) const;

    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0;
    double lastTick_ = 0;
    int output_ = -1;
    std::vector<Voice> oneShots_;
};

// One sound started, for tests and logs.
struct AudioPlay {
    std::string clip;
    std::string object;   // the source's object
    double time = 0;      // unscaled time
    bool oneShot = false;
    bool muted = false;   // muted source, or zero volume
    float volume = 0;     // at the start, mute included
    float pitch = 1;
};

// A sound playing now: what a source plays, or what the device says of a voice.
struct AudioVoiceState {
    std::string clip;
    std::string object;
    float volume = 0;  // mute included
    float pitch = 1;
    bool playing = false;
};

// Where the samples go. The silent output discards them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A voice handle, or -1 when the sound could not start.
    virtual int Start(const AudioClipRef& clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetPitch(int voice, float pitch) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    // What the device does with a voice (volume, pitch, playing); nothing for an unknown voice.
    virtual std::optional<AudioVoiceState> Query(int voice) const = 0;
};

class AudioSystem final : public Service {
public:
    enum class Backend { Silent, OpenAL };

    AudioSystem();
    ~AudioSystem() override;

    // Windowed runs: opens OpenAL's default device (ALSOFT_DRIVERS chooses the
    // backend: "null" plays into nothing, "wave" into a file). On failure stays
    // silent, saying so in one log line. Headless runs do not call it.
    bool OpenDevice();
    void CloseDevice();
    Backend backend() const { return backend_; }

    const std::vector<AudioPlay>& plays() const { return plays_; }
    int PlayCount(std::string_view clipName) const;
    void ClearPlays() { plays_.clear(); }
    // Every source playing now, with its volume and pitch.
    std::vector<AudioVoiceState> Voices() const;

    void AfterLateUpdate(World& world) override;

    // Used by AudioSource.
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    void Record(const AudioSource& source, const AudioClip& clip, bool oneShot, bool muted);
    AudioOutput* output() { return output_.get(); }

private:
    Backend backend_ = Backend::Silent;
    std::unique_ptr<AudioOutput> output_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioPlay> plays_;
};

}  // namespace engine
