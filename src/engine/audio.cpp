/*
 * Reads and synthesizes sound clips, and plays them through sources that keep their own time.
 * Loading a clip finds only its format and length; the samples are decoded when a device first
 * needs them. An AudioSource tracks position from the world's unscaled clock and, if a device is
 * open, mirrors each action to an OpenAL voice held by number, with -1 for none. Playback
 * therefore starts, loops and ends the same way with or without a device. AudioSystem ticks the
 * sources after late update, logs each play and owns the output.
 */
#include "engine/audio.h"

#include "engine/assetpath.h"
#include "engine/log.h"

#include <SDL.h>
#include <AL/al.h>
#include <AL/alc.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace engine {

// --- clips ------------------------------------------------------------------

namespace {

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Lower case, so that "A.WAV" and "a.wav" are treated alike. The cast matters because tolower is
// undefined for negative char values.
std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The top byte is widened before the shift, since shifting a value of 128 or more by 24 bits would
// overflow an int.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32); }

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The format and length of a plain PCM file (8 or 16 bits, one "fmt " chunk
// before a "data" chunk that lies whole inside the file, whole frames), read
// from its first bytes without opening SDL or reading the samples. Anything
// else goes to SDL's reader, which knows every variant; for these files both
// give the same numbers.
bool ReadPlainPcmInfo(const std::string& path, AudioClip& clip) {
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(path, ec);
    // RIFF sizes are 32-bit, so a larger file can't be described by its own header.
    if (ec || fileSize > 0xFFFFFFFFu) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(static_cast<size_t>(std::min<std::uintmax_t>(fileSize, 4096)));
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()))) return false;
    // The RIFF size leaves out the first 8 bytes: a 1044-byte file must state 1036. A mismatch
    // means a truncated or extended file, which is left to SDL.
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(&head[8], "WAVE", 4) != 0 ||
        std::uint64_t(Le32(&head[4])) + 8 != fileSize)
        return false;
    bool haveFormat = false;
    std::uint16_t channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    // Walks the chunks inside the bytes read. If no "data" header turns up within them, the
    // function gives up and SDL reads the file.
    for (size_t at = 12; at + 8 <= head.size();) {
        const std::uint32_t size = Le32(&head[at + 4]);
        const unsigned char* body = &head[at + 8];
        if (std::memcmp(&head[at], "fmt ", 4) == 0) {
            if (haveFormat || size != 16 || at + 8 + 16 > head.size()) return false;
            if (Le16(body) != 1) return false;  // not PCM
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            blockAlign = Le16(body + 12);
            bits = Le16(body + 14);
            // The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a
            // block of 4 bytes and 176400 bytes per second. The nonzero channel count also keeps
            // the later remainder by blockAlign from dividing by zero.
            if ((bits != 8 && bits != 16) || channels == 0 || rate == 0 || rate > 0x7FFFFFFFu ||
                blockAlign != channels * (bits / 8) || Le32(body + 8) != rate * blockAlign)
                return false;
            haveFormat = true;
        } else if (std::memcmp(&head[at], "data", 4) == 0) {
            if (!haveFormat || at + 8 + std::uint64_t(size) != fileSize || size % blockAlign != 0) return false;
            clip.frequency = static_cast<int>(rate);
            clip.channels = channels;
            const Uint32 bytes = size;
            const double frameBytes = bits / 8.0 * channels;
            // Bytes to frames to seconds: 176400 bytes of 16-bit stereo are 44100 frames, which at
            // 44100 Hz last 1 s.
            clip.length = bytes / frameBytes / clip.frequency;
            return true;
        }
        // Chunks are padded to an even size that the size field doesn't count: a 5-byte chunk
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return false;
}

bool ReadWavInfo(const std::string& path, AudioClip& clip, std::string* error) {
    if (ReadPlainPcmInfo(path, clip)) return true;
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &bytes)) {
        if (error) *error = "cannot read " + path + ": " + SDL_GetError();
        return false;
    }
    // Only the byte count and format are needed here; DecodeWav loads the samples again if a
    // device plays the clip.
    SDL_FreeWAV(buffer);
    clip.frequency = format.freq;
    clip.channels = format.channels;
    const double frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8.0 * format.channels;
    clip.length = frameBytes > 0 && format.freq > 0 ? bytes / frameBytes / format.freq : 0.0;
    return true;
}

// The length of an Ogg Vorbis stream: the granule position of its last page
// over the rate of its identification header; decoding waits for a device.
bool ReadOggInfo(const std::string& path, AudioClip& clip, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const char* why) {
        if (error) *error = "cannot read " + path + ": " + why;
        return false;
    };
    // A file that didn't open has failed without reaching its end; an ordinary read to the end
    // passes.
    if (!in && !in.eof()) return fail("unreadable");
    // 58 bytes are the least a first page can take: a 27-byte page header, one segment-table byte
    // and the 30-byte identification packet. This also keeps the backward scan's start from
    // wrapping below zero.
    if (data.size() < 58 || std::memcmp(data.data(), "OggS", 4) != 0) return fail("not an Ogg file");
    // Byte 26 counts the segment-table entries, one byte each, so the first packet starts right
    // after them.
    const size_t segments = data[26];
    const size_t packet = 27 + segments;
    if (data.size() < packet + 16 || data[packet] != 1 || std::memcmp(&data[packet + 1], "vorbis", 6) != 0)
        return fail("not an Ogg Vorbis stream");
    clip.channels = data[packet + 11];
    clip.frequency = static_cast<int>(Le32(&data[packet + 12]));
    std::uint64_t granule = 0;
    // Searches from the end for the last page header. Starting 14 bytes before the end keeps the
    // 8-byte granule position at offset 6 inside the data.
    for (size_t i = data.size() - 14; i > 0; --i)
        if (std::memcmp(&data[i], "OggS", 4) == 0) {
            granule = Le64(&data[i + 6]);
            break;
        }
    if (clip.frequency <= 0) return fail("bad sample rate");
    // The granule position counts frames, not single samples, so channels don't enter: 88200 at
    // 44100 Hz is 2 s.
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

// Builds the file byte by byte in little-endian order, so the result doesn't depend on the host.
// The clip's samples must already be interleaved by channel.
std::vector<unsigned char> WavBytes(const AudioClip& clip) {
    std::vector<unsigned char> out;
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    const auto channels = static_cast<std::uint16_t>(clip.channels);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The header is 44 bytes and this size leaves out the first 8, hence 36 plus the data.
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

// Returns null on failure, with the reason in `error` if the caller gave one. A loaded clip has a
// path but no samples, which is how BufferOf knows to decode the file.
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
    // `samples` counts all channels together: 88200 values in stereo at 44100 Hz last 1 s. The
    // channel count was raised to at least 1 above, so the division holds.
    clip->length = frequency > 0 ? static_cast<double>(clip->samples.size()) / clip->channels / frequency : 0.0;
    return clip;
}

bool AudioClip::WriteWav(const std::string& path, std::string* error) const {
    // A clip made by Load keeps no samples in memory, so it is refused here; this writes
    // synthesized or sample-built clips.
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

// Renders a mono clip from a recipe. The same recipe gives the same samples, because the noise
// comes from its seed and not from a global generator. A negative end frequency means no sweep,
// and negative seconds give an empty clip.
AudioClipRef SynthesizeClip(std::string name, const ToneRecipe& recipe) {
    const int rate = std::max(1000, recipe.sampleRate);
    const auto count = static_cast<size_t>(std::max(0.0f, recipe.seconds) * static_cast<float>(rate));
    const float endFrequency = recipe.endFrequency < 0.0f ? recipe.frequency : recipe.endFrequency;
    std::vector<std::int16_t> samples(count);
    // The shift-and-xor generator below would stay at 0 for good if it started there.
    std::uint32_t noiseState = recipe.seed ? recipe.seed : 1;
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float along = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        // Phase is summed in cycles rather than computed from t, so a sweep bends without jumps in
        // the wave. At 441 Hz and a rate of 44100 each sample adds 0.01; the next line keeps only
        // the fraction.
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
        // Maps the full 32-bit range onto -1 to 1, the same range as the tone, so the two can be
        // mixed by weight.
        const float noise = static_cast<float>(noiseState) / 4294967295.0f * 2.0f - 1.0f;
        float envelope = 1.0f;
        if (recipe.attack > 0 && t < recipe.attack) envelope = t / recipe.attack;
        const float left = recipe.seconds - t;
        // The lower of the two ramps wins where attack and release overlap. In a 1 s tone with a
        // 0.2 s release, 0.1 s before the end gives 0.5.
        if (recipe.release > 0 && left < recipe.release) envelope = std::min(envelope, left / recipe.release);
        const float v = (tone * (1.0f - recipe.noise) + noise * recipe.noise) * envelope * recipe.volume;
        // Clamping comes before scaling: a volume above 1 flattens the peaks instead of
        // overflowing 16 bits.
        samples[i] = static_cast<std::int16_t>(std::lround(Scalar::Clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return AudioClip::FromSamples(std::move(name), std::move(samples), rate, 1);
}

// Null is a valid way to say "no clip" and gives no error. `out` is emptied first, so a failed
// read never leaves the former clip in place.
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

// --- OpenAL output -------------------------------------------------------------

namespace {

// 16-bit samples of a clip, decoded once for the device.
struct Pcm {
    std::vector<std::int16_t> samples;
    int frequency = 0;
    int channels = 0;
};

std::optional<Pcm> DecodeWav(const std::string& path, std::string* error) {
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &bytes)) {
        *error = SDL_GetError();
        return std::nullopt;
    }
    // The upload knows only mono and stereo formats, so SDL mixes wider files down to two
    // channels. The sample rate is kept.
    const int channels = std::min<int>(format.channels, 2);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS,
                          static_cast<Uint8>(channels), format.freq) < 0) {
        *error = SDL_GetError();
        SDL_FreeWAV(buffer);
        return std::nullopt;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate result, len_mult
    // times the input.
    std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), buffer, bytes);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        *error = SDL_GetError();
        return std::nullopt;
    }
    // After a conversion the real size is in len_cvt, usually less than the room reserved. Without
    // one, the data is already 16-bit in host order.
    const int outBytes = cvt.needed ? cvt.len_cvt : static_cast<int>(bytes);
    Pcm pcm;
    pcm.frequency = format.freq;
    pcm.channels = channels;
    pcm.samples.resize(static_cast<size_t>(outBytes) / 2);
    std::memcpy(pcm.samples.data(), work.data(), pcm.samples.size() * 2);
    return pcm;
}

std::optional<Pcm> DecodeOgg(const std::string& path, std::string* error) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    const int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &out);
    if (frames < 0 || !out) {
        *error = "not a readable Ogg Vorbis stream";
        return std::nullopt;
    }
    Pcm pcm;
    pcm.frequency = rate;
    pcm.channels = std::min(channels, 2);
    pcm.samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(pcm.channels));
    // The decoder's output is interleaved by its own channel count. Beyond stereo, the first two
    // channels are kept and the others dropped, not mixed in.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < pcm.channels; ++c) pcm.samples.push_back(out[f * channels + c]);
    // The decoder allocates this array with malloc, so it must go back through free.
    std::free(out);
    return pcm;
}

// Plays voices through an OpenAL device: one source per voice, one buffer
// per clip. Sources are not placed in space: every sound plays as heard at
// the listener.
class OpenAlOutput final : public AudioOutput {
public:
    // Takes over both handles: the destructor destroys the context and closes the device.
    OpenAlOutput(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    // The order matters: OpenAL won't delete a buffer still attached to a source, so sources go
    // first. Both need the context current, so it is released only after them, and the device
    // last.
    ~OpenAlOutput() override {
        for (auto& [voice, source] : voices_) {
            alSourceStop(source);
            alDeleteSources(1, &source);
        }
        for (auto& [clip, entry] : buffers_) alDeleteBuffers(1, &entry.second);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    // Returns a voice number for the other calls, or -1 when the clip can't be decoded or the
    // device has no source left.
    int Start(const AudioClipRef& clip, float volume, float pitch, bool loop) override {
        ALuint buffer = clip ? BufferOf(clip) : 0;
        if (!buffer) return -1;
        ALuint source = 0;
        // Clears any older error, so that the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return -1;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // A position relative to the listener, set to zero, keeps the sound at the listener
        // wherever that is.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_GAIN, Scalar::Clamp01(volume));
        alSourcef(source, AL_PITCH, ToAl(pitch));
        alSourcePlay(source);
        // Numbers only count up, so one kept after its voice was stopped finds nothing instead of
        // another sound.
        const int voice = nextVoice_++;
        voices_[voice] = source;
        return voice;
    }
    void Stop(int voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        voices_.erase(it);
    }
    void SetVolume(int voice, float volume) override {
        if (ALuint s = SourceOf(voice)) alSourcef(s, AL_GAIN, Scalar::Clamp01(volume));
    }
    void SetPitch(int voice, float pitch) override {
        if (ALuint s = SourceOf(voice)) alSourcef(s, AL_PITCH, ToAl(pitch));
    }
    void SetPaused(int voice, bool paused) override {
        // Playing a paused source resumes it where it was; it doesn't start over.
        if (ALuint s = SourceOf(voice)) paused ? alSourcePause(s) : alSourcePlay(s);
    }
    // Empty for a voice that was stopped. One that ran to its end on the device is still known
    // here, with `playing` false, until Stop frees it.
    std::optional<AudioVoiceState> Query(int voice) const override {
        ALuint s = SourceOf(voice);
        if (!s) return std::nullopt;
        ALint state = 0;
        AudioVoiceState v;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        alGetSourcef(s, AL_GAIN, &v.volume);
        alGetSourcef(s, AL_PITCH, &v.pitch);
        v.playing = state == AL_PLAYING;
        return v;
    }

private:
    // OpenAL plays forwards only, at a rate above 0: the source's timing uses
    // |pitch| the same way.
    static float ToAl(float pitch) { return std::max(1e-4f, std::fabs(pitch)); }

    ALuint SourceOf(int voice) const {
        auto it = voices_.find(voice);
        return it == voices_.end() ? 0 : it->second;
    }

    // Decoded once per clip; an entry whose clip has gone is replaced, since
    // another clip may since live at the same address.
    ALuint BufferOf(const AudioClipRef& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) {
            // The address alone doesn't prove it is the same clip; the weak reference must still
            // lead to this one.
            if (it->second.first.lock() == clip) return it->second.second;
            alDeleteBuffers(1, &it->second.second);
            buffers_.erase(it);
        }
        std::optional<Pcm> pcm;
        std::string error = "no samples";
        if (!clip->samples.empty())
            pcm = Pcm{clip->samples, clip->frequency, clip->channels};
        else if (Extension(clip->path) == ".ogg")
            pcm = DecodeOgg(clip->path, &error);
        else if (!clip->path.empty())
            pcm = DecodeWav(clip->path, &error);
        // Also catches a clip with neither samples nor a path, which keeps the "no samples"
        // message from above.
        if (!pcm || pcm->samples.empty() || pcm->frequency <= 0 || pcm->channels < 1 || pcm->channels > 2) {
            Log::Error("audio: cannot decode {}: {}", clip->path.empty() ? clip->name : clip->path, error);
            return 0;
        }
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        // The size is in bytes, two per sample. OpenAL copies the data, so pcm may go when this
        // function returns.
        alBufferData(buffer, pcm->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm->samples.data(),
                     static_cast<ALsizei>(pcm->samples.size() * 2), pcm->frequency);
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("audio: the device refused the samples of {}", clip->name);
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        // Held weakly, so the cache doesn't keep a clip alive.
        buffers_[clip.get()] = {clip, buffer};
        return buffer;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::map<int, ALuint> voices_;
    std::map<const AudioClip*, std::pair<std::weak_ptr<const AudioClip>, ALuint>> buffers_;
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
// a sound server the device would fail anyway, after its libraries printed
// their own errors on the way; asking first keeps the terminal quiet.
bool SoundOutputLikelyPresent() {
    if (std::getenv("ALSOFT_DRIVERS") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (std::filesystem::exists(std::string(runtime) + socket, ec)) return true;
    return false;
}
}  // namespace

// Calling it again with the device open changes nothing. A failure leaves no output, and sources
// then run on their clock alone.
bool AudioSystem::OpenDevice() {
    if (backend_ == Backend::OpenAL) return true;
    std::string why;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (!SoundOutputLikelyPresent()) {
        why = "no sound card or sound server found";
    } else if (!(device = alcOpenDevice(nullptr))) {
        why = "OpenAL opened no device";
    } else if (!(context = alcCreateContext(device, nullptr)) || !alcMakeContextCurrent(context)) {
        why = "OpenAL made no context";
        // The context can exist here and still have failed to become current, so it is released
        // before the device it belongs to.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
    }
    if (!why.empty()) {
        Log::Warning("audio: no sound device ({}); sounds play silently", why);
        return false;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    output_ = std::make_unique<OpenAlOutput>(device, context);
    backend_ = Backend::OpenAL;
    Log::Info("audio: playing through OpenAL on '{}'", name ? name : "?");
    return true;
}

// Voice numbers mean something only to the output that gave them, and a new one counts from 1
// again. Each source must therefore forget its numbers before the output goes, or it could later
// steer a stranger's voice. Playing state and positions are kept, so sources go on silently.
void AudioSystem::CloseDevice() {
    if (output_) {
        for (AudioSource* s : sources_) {
            s->output_ = -1;
            for (auto& v : s->oneShots_) v.output = -1;
        }
        output_.reset();
    }
    backend_ = Backend::Silent;
}

// Lists each playing source's main clip as the sources see it, without asking the device.
// One-shots aren't included, and a muted source appears with volume 0.
std::vector<AudioVoiceState> AudioSystem::Voices() const {
    std::vector<AudioVoiceState> out;
    for (const AudioSource* s : sources_) {
        if (!s->isPlaying() || !s->clip) continue;
        AudioVoiceState v;
        v.clip = s->clip->name;
        v.object = s->name();
        v.volume = s->EffectiveVolume(1.0f);
        v.pitch = s->pitch;
        v.playing = true;
        out.push_back(std::move(v));
    }
    return out;
}

// Counts starts from the log, one-shots and muted plays included, whether or not a device was
// open.
int AudioSystem::PlayCount(std::string_view clipName) const {
    return static_cast<int>(std::count_if(plays_.begin(), plays_.end(), [&](const AudioPlay& p) {
        return p.clip == clipName;
    }));
}

// Runs after the frame's late updates, so volume and pitch set during them reach the device in the
// same frame.
void AudioSystem::AfterLateUpdate(World& world) {
    const double now = world.clock().unscaledTime;
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->Tick(now);
}

void AudioSystem::Register(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) { std::erase(sources_, source); }

void AudioSystem::Record(const AudioSource& source, const AudioClip& clip, bool oneShot, bool muted) {
    plays_.push_back(AudioPlay{clip.name, source.name(), source.world().clock().unscaledTime, oneShot, muted,
                               source.EffectiveVolume(1.0f), source.pitch});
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
    // Runs on each enabling, not just the first, so such a source starts from the beginning
    // whenever it is switched back on.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    system().Unregister(this);
}

// Mute overrides everything; otherwise the product is clamped: volume 0.8 with scale 0.5 gives
// 0.4, and 0.8 with 2 gives 1.
float AudioSource::EffectiveVolume(float scale) const { return mute ? 0.0f : Scalar::Clamp01(volume * scale); }

// Starts the clip from the beginning, even if it is already playing. One-shots under way are left
// alone.
void AudioSource::Play() {
    if (!gameObject()->activeInHierarchy() || !enabled()) {
        Log::Warning("AudioSource on '{}': cannot play a disabled audio source", name());
        return;
    }
    if (!clip) return;
    AudioSystem& sys = system();
    if (AudioOutput* out = sys.output()) {
        // The old voice must be stopped while its number is still known; overwriting output_ first
        // would leave it sounding with no way to reach it.
        if (output_ >= 0) out->Stop(output_);
        output_ = out->Start(clip, EffectiveVolume(1.0f), pitch, loop);
    }
    // Set whether or not a device took the sound: Tick ends the clip by its length, so code
    // waiting for the end works in silence too.
    playing_ = true;
    paused_ = false;
    position_ = 0;
    lastTick_ = world().clock().unscaledTime;
    sys.Record(*this, *clip, false, EffectiveVolume(1.0f) <= 0.0f);
}

// Adds a sound on top of whatever is playing. Each voice holds its own reference to its clip, so
// changing the source's `clip` doesn't disturb it.
void AudioSource::PlayOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!gameObject()->activeInHierarchy() || !enabled()) {
        Log::Warning("AudioSource on '{}': cannot play a disabled audio source", name());
        return;
    }
    AudioSystem& sys = system();
    Voice v{oneShot, 0.0, world().clock().unscaledTime, volumeScale, -1};
    if (AudioOutput* out = sys.output()) v.output = out->Start(oneShot, EffectiveVolume(volumeScale), pitch, false);
    sys.Record(*this, *oneShot, true, EffectiveVolume(volumeScale) <= 0.0f);
    oneShots_.push_back(std::move(v));
}

// Ends the main clip and all one-shots. The source's own state is reset even when there is no
// audio system or device to tell.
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

// Holds only the main clip; one-shots keep running. Tick skips a paused source, so its position
// stands still.
void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (AudioOutput* out = system().output(); out && output_ >= 0) out->SetPaused(output_, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Moves the last tick up to now, or the next Tick would count the pause as played: paused at 2
    // s and resumed at 5 s, it would jump ahead by 3.
    lastTick_ = world().clock().unscaledTime;
    if (AudioOutput* out = system().output(); out && output_ >= 0) out->SetPaused(output_, false);
}

void AudioSource::Tick(double now) {
    AudioOutput* out = system().output();
    // Matches ToAl: a pitch of -2 uses up the clip at twice the speed, just as the device plays
    // it.
    const double rate = std::abs(pitch);
    if (playing_ && !paused_) {
        position_ += (now - lastTick_) * rate;
        lastTick_ = now;
        const double length = clip ? clip->length : 0.0;
        if (position_ + kTimeTolerance >= length) {
            if (loop && length > 0) {
                // Keeps the overshoot, and a long frame may pass several rounds: with a 2 s clip,
                // position 5 becomes 1. The device voice loops by itself and isn't restarted. The
                // length test above keeps fmod from dividing by zero.
                position_ = std::fmod(position_ + kTimeTolerance, length);
            } else {
                // The clock decides the end, not the device, so the voice is stopped here even if
                // it still has a moment to sound. This also frees its OpenAL source.
                if (out && output_ >= 0) out->Stop(output_);
                output_ = -1;
                playing_ = false;
                position_ = 0;
            }
        }
        // Sent each tick because `volume`, `pitch` and `mute` are plain fields whose changes
        // nothing else passes on. A clip that has just ended has no voice and is skipped.
        if (out && output_ >= 0) {
            out->SetVolume(output_, EffectiveVolume(1.0f));
            out->SetPitch(output_, pitch);
        }
    }
    // Scaled by the voice's own volumeScale but by the source's current pitch, so a pitch change
    // also alters how soon running one-shots end.
    for (Voice& v : oneShots_) {
        v.position += (now - v.lastTick) * rate;
        v.lastTick = now;
        if (out && v.output >= 0) {
            out->SetVolume(v.output, EffectiveVolume(v.volumeScale));
            out->SetPitch(v.output, pitch);
        }
    }
    std::erase_if(oneShots_, [&](Voice& v) {
        // The clip is never null here, since PlayOneShot turns null away. A finished voice is
        // released on the device before its record, and with it the number, is dropped.
        if (v.position + kTimeTolerance < v.clip->length) return false;
        if (out && v.output >= 0) out->Stop(v.output);
        return true;
    });
}

namespace {
// Runs during static initialization, so the type is registered before main. The quoted names are
// the keys that data files use, and renaming one breaks the files that set it.
const auto registration = RegisterComponent<AudioSource>("AudioSource")
                              .Field("clip", &AudioSource::clip)
                              .Field("volume", &AudioSource::volume)
                              .Field("pitch", &AudioSource::pitch)
                              .Field("loop", &AudioSource::loop)
                              .Field("mute", &AudioSource::mute)
                              .Field("playOnAwake", &AudioSource::playOnAwake);
}  // namespace

}  // namespace engine
