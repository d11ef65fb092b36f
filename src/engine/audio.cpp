#include "engine/audio.h"

#include "engine/assetpath.h"
#include "engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace engine {

// --- clips ------------------------------------------------------------------

namespace {

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32); }

bool ReadWavInfo(const std::string& path, AudioClip& clip, std::string* error) {
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &bytes)) {
        if (error) *error = "cannot read " + path + ": " + SDL_GetError();
        return false;
    }
    SDL_FreeWAV(buffer);
    clip.frequency = format.freq;
    clip.channels = format.channels;
    const double frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8.0 * format.channels;
    clip.length = frameBytes > 0 && format.freq > 0 ? bytes / frameBytes / format.freq : 0.0;
    return true;
}

// The length of an Ogg Vorbis stream: the granule position of its last page
// over the rate of its identification header. Decoding is SDL_mixer's job.
bool ReadOggInfo(const std::string& path, AudioClip& clip, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const char* why) {
        if (error) *error = "cannot read " + path + ": " + why;
        return false;
    };
    if (!in && !in.eof()) return fail("unreadable");
    if (data.size() < 58 || std::memcmp(data.data(), "OggS", 4) != 0) return fail("not an Ogg file");
    const size_t segments = data[26];
    const size_t packet = 27 + segments;
    if (data.size() < packet + 16 || data[packet] != 1 || std::memcmp(&data[packet + 1], "vorbis", 6) != 0)
        return fail("not an Ogg Vorbis stream");
    clip.channels = data[packet + 11];
    clip.frequency = static_cast<int>(Le32(&data[packet + 12]));
    std::uint64_t granule = 0;
    for (size_t i = data.size() - 14; i > 0; --i)
        if (std::memcmp(&data[i], "OggS", 4) == 0) {
            granule = Le64(&data[i + 6]);
            break;
        }
    if (clip.frequency <= 0) return fail("bad sample rate");
    clip.length = static_cast<double>(granule) / clip.frequency;
    return true;
}

void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::vector<unsigned char> WavBytes(const AudioClip& clip) {
    std::vector<unsigned char> out;
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    const auto channels = static_cast<std::uint16_t>(clip.channels);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, static_cast<std::uint32_t>(clip.frequency));
    Put32(out, static_cast<std::uint32_t>(clip.frequency) * channels * 2);
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (std::int16_t s : clip.samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, std::string* error) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = Stem(path);
    clip->path = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = "no sound file " + path;
        return nullptr;
    }
    const std::string ext = Extension(path);
    bool ok = false;
    if (ext == ".wav")
        ok = ReadWavInfo(path, *clip, error);
    else if (ext == ".ogg")
        ok = ReadOggInfo(path, *clip, error);
    else if (error)
        *error = "unsupported sound format " + path + " (use .wav or .ogg)";
    return ok ? clip : nullptr;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<std::int16_t> samples, int frequency,
                                                  int channels) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->frequency = frequency;
    clip->channels = std::max(1, channels);
    clip->samples = std::move(samples);
    clip->length = frequency > 0 ? static_cast<double>(clip->samples.size()) / clip->channels / frequency : 0.0;
    return clip;
}

bool AudioClip::WriteWav(const std::string& path, std::string* error) const {
    if (samples.empty() || frequency <= 0) {
        if (error) *error = "clip " + name + " has no samples to write";
        return false;
    }
    std::vector<unsigned char> bytes = WavBytes(*this);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

AudioClipRef SynthesizeClip(std::string name, const ToneRecipe& recipe) {
    const int rate = std::max(1000, recipe.sampleRate);
    const auto count = static_cast<size_t>(std::max(0.0f, recipe.seconds) * static_cast<float>(rate));
    const float endFrequency = recipe.endFrequency < 0.0f ? recipe.frequency : recipe.endFrequency;
    std::vector<std::int16_t> samples(count);
    std::uint32_t noiseState = recipe.seed ? recipe.seed : 1;
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float along = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        phase += (recipe.frequency + (endFrequency - recipe.frequency) * along) / rate;
        phase -= std::floor(phase);
        float tone = 0;
        switch (recipe.wave) {
            case ToneRecipe::Wave::Sine: tone = std::sin(static_cast<float>(phase) * 2.0f * Scalar::PI); break;
            case ToneRecipe::Wave::Square: tone = phase < 0.5 ? 1.0f : -1.0f; break;
            case ToneRecipe::Wave::Saw: tone = static_cast<float>(phase) * 2.0f - 1.0f; break;
        }
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const float noise = static_cast<float>(noiseState) / 4294967295.0f * 2.0f - 1.0f;
        float envelope = 1.0f;
        if (recipe.attack > 0 && t < recipe.attack) envelope = t / recipe.attack;
        const float left = recipe.seconds - t;
        if (recipe.release > 0 && left < recipe.release) envelope = std::min(envelope, left / recipe.release);
        const float v = (tone * (1.0f - recipe.noise) + noise * recipe.noise) * envelope * recipe.volume;
        samples[i] = static_cast<std::int16_t>(std::lround(Scalar::Clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return AudioClip::FromSamples(std::move(name), std::move(samples), rate, 1);
}

std::string FieldCodec<AudioClipRef>::Read(const Json& j, AudioClipRef& out, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return {};
    if (!j.is_string()) return "expected a sound file path under the assets folder, or null";
    std::string error;
    auto path = ResolveAssetPath(ctx.assetRoot, j.get<std::string>(), &error);
    if (!path) return error;
    out = AudioClip::Load(*path, &error);
    return out ? std::string() : error;
}

// --- SDL_mixer output ----------------------------------------------------------

namespace {

class MixerOutput final : public AudioOutput {
public:
    static constexpr int kChannels = 32;

    MixerOutput() : owners_(kChannels, -1) { Mix_AllocateChannels(kChannels); }
    ~MixerOutput() override {
        Mix_HaltChannel(-1);
        for (auto& [clip, entry] : chunks_) Mix_FreeChunk(entry.second);
    }

    int Start(const AudioClipRef& clip, float volume, bool loop) override {
        Mix_Chunk* chunk = clip ? ChunkOf(clip) : nullptr;
        if (!chunk) return -1;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return -1;
        Mix_Volume(channel, ToMixer(volume));
        const int voice = nextVoice_++;
        owners_[static_cast<size_t>(channel)] = voice;
        voices_[voice] = channel;
        return voice;
    }
    void Stop(int voice) override {
        if (int channel = ChannelOf(voice); channel >= 0) Mix_HaltChannel(channel);
        voices_.erase(voice);
    }
    void SetVolume(int voice, float volume) override {
        if (int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, ToMixer(volume));
    }
    void SetPaused(int voice, bool paused) override {
        if (int channel = ChannelOf(voice); channel < 0)
            return;
        else if (paused)
            Mix_Pause(channel);
        else
            Mix_Resume(channel);
    }

private:
    static int ToMixer(float volume) { return static_cast<int>(std::lround(Scalar::Clamp01(volume) * MIX_MAX_VOLUME)); }

    // The channel still playing this voice; -1 once the channel went to another.
    int ChannelOf(int voice) const {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return -1;
        return owners_[static_cast<size_t>(it->second)] == voice ? it->second : -1;
    }

    // Decoded once per clip; an entry whose clip has gone is replaced, since
    // another clip may since live at the same address.
    Mix_Chunk* ChunkOf(const AudioClipRef& clip) {
        auto it = chunks_.find(clip.get());
        if (it != chunks_.end()) {
            if (it->second.first.lock() == clip) return it->second.second;
            Mix_FreeChunk(it->second.second);
            chunks_.erase(it);
        }
        Mix_Chunk* chunk = nullptr;
        if (!clip->samples.empty()) {
            std::vector<unsigned char> bytes = WavBytes(*clip);
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        } else if (!clip->path.empty()) {
            chunk = Mix_LoadWAV(clip->path.c_str());
        }
        if (!chunk) {
            Log::Error("audio: cannot decode {}: {}", clip->path.empty() ? clip->name : clip->path, Mix_GetError());
            return nullptr;
        }
        chunks_[clip.get()] = {clip, chunk};
        return chunk;
    }

    std::vector<int> owners_;
    std::map<int, int> voices_;
    std::map<const AudioClip*, std::pair<std::weak_ptr<const AudioClip>, Mix_Chunk*>> chunks_;
    int nextVoice_ = 1;
};

}  // namespace

// --- the service ----------------------------------------------------------------

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) s->output_ = -1;
    CloseDevice();
}

namespace {
// Whether this machine has anything to play sound on. Without a sound card or
// a sound server, SDL's ALSA attempt fails anyway, and the ALSA library prints
// its own errors on the way; asking first keeps the terminal quiet.
bool SoundOutputLikelyPresent() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (std::filesystem::exists(std::string(runtime) + socket, ec)) return true;
    return false;
}
}  // namespace

bool AudioSystem::OpenDevice() {
    if (backend_ == Backend::Mixer) return true;
    std::string why;
    if (!SoundOutputLikelyPresent()) {
        why = "no sound card or sound server found";
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        subsystemStarted_ = true;
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) why = Mix_GetError();
    }
    if (!why.empty()) {
        Log::Warning("audio: no sound device ({}); sounds play silently", why);
        CloseDevice();
        return false;
    }
    output_ = std::make_unique<MixerOutput>();
    backend_ = Backend::Mixer;
    Log::Info("audio: playing through SDL_mixer on the '{}' driver", SDL_GetCurrentAudioDriver());
    return true;
}

void AudioSystem::CloseDevice() {
    if (output_) {
        for (AudioSource* s : sources_) {
            s->output_ = -1;
            for (auto& v : s->oneShots_) v.output = -1;
        }
        output_.reset();
        Mix_CloseAudio();
    }
    backend_ = Backend::Silent;
    if (subsystemStarted_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

int AudioSystem::PlayCount(std::string_view clipName) const {
    return static_cast<int>(std::count_if(plays_.begin(), plays_.end(), [&](const AudioPlay& p) {
        return p.clip == clipName;
    }));
}

void AudioSystem::AfterLateUpdate(World& world) {
    const double now = world.clock().unscaledTime;
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->Tick(now);
}

void AudioSystem::Register(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) { std::erase(sources_, source); }

void AudioSystem::Record(const AudioSource& source, const AudioClip& clip, bool oneShot, bool muted) {
    plays_.push_back(AudioPlay{clip.name, source.name(), source.world().clock().unscaledTime, oneShot, muted});
}

// --- the source -------------------------------------------------------------------

namespace {
// Unscaled time sums float frame steps in double; a 0.3 s clip must end on the
// third 0.1 s frame.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

AudioSystem& AudioSource::system() const { return world().Get<AudioSystem>(); }

void AudioSource::Awake() { system().Register(this); }

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    system().Unregister(this);
}

float AudioSource::EffectiveVolume(float scale) const { return mute ? 0.0f : Scalar::Clamp01(volume * scale); }

void AudioSource::Play() {
    if (!gameObject()->activeInHierarchy() || !enabled()) {
        Log::Warning("AudioSource on '{}': cannot play a disabled audio source", name());
        return;
    }
    if (!clip) return;
    AudioSystem& sys = system();
    if (AudioOutput* out = sys.output()) {
        if (output_ >= 0) out->Stop(output_);
        output_ = out->Start(clip, EffectiveVolume(1.0f), loop);
    }
    playing_ = true;
    paused_ = false;
    position_ = 0;
    lastTick_ = world().clock().unscaledTime;
    sys.Record(*this, *clip, false, EffectiveVolume(1.0f) <= 0.0f);
}

void AudioSource::PlayOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!gameObject()->activeInHierarchy() || !enabled()) {
        Log::Warning("AudioSource on '{}': cannot play a disabled audio source", name());
        return;
    }
    AudioSystem& sys = system();
    Voice v{oneShot, 0.0, world().clock().unscaledTime, volumeScale, -1};
    if (AudioOutput* out = sys.output()) v.output = out->Start(oneShot, EffectiveVolume(volumeScale), false);
    sys.Record(*this, *oneShot, true, EffectiveVolume(volumeScale) <= 0.0f);
    oneShots_.push_back(std::move(v));
}

void AudioSource::Stop() {
    AudioOutput* out = world().FindService<AudioSystem>() ? system().output() : nullptr;
    if (out) {
        if (output_ >= 0) out->Stop(output_);
        for (Voice& v : oneShots_)
            if (v.output >= 0) out->Stop(v.output);
    }
    output_ = -1;
    oneShots_.clear();
    playing_ = false;
    paused_ = false;
    position_ = 0;
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (AudioOutput* out = system().output(); out && output_ >= 0) out->SetPaused(output_, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    lastTick_ = world().clock().unscaledTime;
    if (AudioOutput* out = system().output(); out && output_ >= 0) out->SetPaused(output_, false);
}

void AudioSource::Tick(double now) {
    AudioOutput* out = system().output();
    const double rate = std::abs(pitch);
    if (playing_ && !paused_) {
        position_ += (now - lastTick_) * rate;
        lastTick_ = now;
        const double length = clip ? clip->length : 0.0;
        if (position_ + kTimeTolerance >= length) {
            if (loop && length > 0) {
                position_ = std::fmod(position_ + kTimeTolerance, length);
            } else {
                if (out && output_ >= 0) out->Stop(output_);
                output_ = -1;
                playing_ = false;
                position_ = 0;
            }
        }
        if (out && output_ >= 0) out->SetVolume(output_, EffectiveVolume(1.0f));
    }
    for (Voice& v : oneShots_) {
        v.position += (now - v.lastTick) * rate;
        v.lastTick = now;
        if (out && v.output >= 0) out->SetVolume(v.output, EffectiveVolume(v.volumeScale));
    }
    std::erase_if(oneShots_, [&](Voice& v) {
        if (v.position + kTimeTolerance < v.clip->length) return false;
        if (out && v.output >= 0) out->Stop(v.output);
        return true;
    });
}

namespace {
const auto registration = RegisterComponent<AudioSource>("AudioSource")
                              .Field("clip", &AudioSource::clip)
                              .Field("volume", &AudioSource::volume)
                              .Field("pitch", &AudioSource::pitch)
                              .Field("loop", &AudioSource::loop)
                              .Field("mute", &AudioSource::mute)
                              .Field("playOnAwake", &AudioSource::playOnAwake);
}  // namespace

}  // namespace engine
